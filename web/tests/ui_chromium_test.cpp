// The UI layer end to end: components rendered into headless Chromium through the applier,
// events dispatched in the page and the DOM read back.
#include "essai_chromium.hpp"
#include "render/html.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include <asio/executor_work_guard.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::ui {
namespace {

using namespace std::chrono_literals;
using essai::executer;

// Runs page scripts (the body of an async function) and gives their JSON result. While a script
// awaits in the page, the loop here keeps handling the page's events and sending batches, as the
// program's loop does.
class UiChromium : public essai::ChromiumSansTete<> {
protected:
    // Lets pending passes go out; an evaluation sent afterwards sees their edits.
    void settle() { laisser_passer(); }
};

// In the page: resolves once `cond()` holds; fails after twenty seconds, the page's own limit
// for a test that would otherwise hang.
constexpr std::string_view until = R"(
const until = (cond) => new Promise((resolve, reject) => {
  const start = performance.now();
  const check = () => {
    if (cond()) { resolve(); return; }
    if (performance.now() - start > 20000) { reject(new Error('still waiting')); return; }
    setTimeout(check, 1);
  };
  check();
});
const q = (id) => document.querySelector(`[data-testid="${id}"]`);
)";

Node PageCounter(Scope& s) {
    auto count = use_signal(s, 0);
    return el("button")
        .testid("compteur")
        .attr("type", "button")
        .on("click", [count](const Event&) { count.set(count.peek() + 1); })
        .text("Clics : " + std::to_string(count.get()));
}

TEST_F(UiChromium, CounterClickRendersInThePage) {
    renderer->mount(component(PageCounter));
    auto seen = page(std::string(until) + R"(
const b = q('compteur');
const before = b.textContent;
for (let i = 1; i <= 3; ++i) {
  b.click();
  await until(() => b.textContent === 'Clics : ' + i);
}
return [before, b.textContent];
)");
    EXPECT_EQ(seen, json::Value({"Clics : 0", "Clics : 3"}));
}

struct PageRowsProps {
    Signal<std::vector<std::string>> rows;
    bool operator==(const PageRowsProps&) const = default;
};

Node PageRows(Scope&, const PageRowsProps& p) {
    std::vector<Node> items;
    for (const auto& k : p.rows.get()) {
        items.push_back(el("li").key(k).text(k));
    }
    return el("ul").testid("liste").children(std::move(items));
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

struct PageTextsProps {
    std::vector<std::string> texts;
    bool operator==(const PageTextsProps&) const = default;
};

Node PageTexts(Scope&, const PageTextsProps& p) {
    std::vector<Node> items;
    for (const auto& t : p.texts)
        items.push_back(el("li").text(t).attr("title", t));
    return el("ul").testid("textes").children(std::move(items));
}

// A batch travels as JSON text inside a quoted string of a script: whatever its texts hold,
// quotes, backslashes, what would close a script or a string, line separators, they arrive as
// written, in text and in attributes alike.
TEST_F(UiChromium, TextsArriveAsWritten) {
    const std::vector<std::string> texts = {
        "l'apostrophe d’une « pièce »",
        R"(\ \\ \' \" \u0041 \n)",
        "'); alert(1); ('",
        R"(</script><script>x='"</script>)",
        "ligne\u2028paragraphe\u2029fin",
        "\ttab\nligne\r",
        "\x01\x1f\x7f",
        "😀 €",
        "",
    };
    renderer->mount(component(PageTexts, PageTextsProps{texts}));
    settle();
    auto seen = page(std::string(until) + R"(
await until(() => q('textes') !== null);
return Array.from(q('textes').children).map((li) => [li.textContent, li.getAttribute('title')]);
)");
    json::Value attendu = json::Value::array();
    for (const auto& t : texts)
        attendu.push_back(json::Value({t, t}));
    EXPECT_EQ(seen, attendu);
}

TEST_F(UiChromium, KeyedUpdatesKeepThePagesNodes) {
    struct Case {
        std::string before, after;
    };
    const std::vector<Case> cases{
        {"a b c d e", "e b c d a"}, {"a b c", "c a b"}, {"a b c", "a x b y c"},
        {"a b c d", "a d"},         {"a a b", "b a a"}, {"a b a", "a a b a"},
    };
    Signal<std::vector<std::string>> rows{std::vector<std::string>{}};
    renderer->mount(component(PageRows, PageRowsProps{rows}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " -> " + c.after);
        rows.set(words(c.before));
        settle();
        // Mark every node in the page; marks survive only on nodes that were kept.
        page(R"(
document.querySelectorAll('[data-testid="liste"] li').forEach((li, i) => {
  li.dataset.marque = li.textContent + i;
});
return null;)");
        rows.set(words(c.after));
        settle();
        auto after = page(R"(
return [...document.querySelectorAll('[data-testid="liste"] li')].map(
  (li) => [li.textContent, li.dataset.marque ?? null]);)");
        // Each surviving row kept the node of the same key; new keys have fresh nodes.
        auto before = words(c.before);
        auto expected = words(c.after);
        ASSERT_EQ(after.size(), expected.size());
        std::map<std::string, int> used;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(after[i][0], expected[i]);
            const auto& k = expected[i];
            // The n-th occurrence of a key in the new list keeps the n-th old node of that key.
            int n = used[k]++;
            int seen = 0;
            std::optional<std::string> mark;
            for (std::size_t j = 0; j < before.size(); ++j) {
                if (before[j] == k && seen++ == n) {
                    mark = k + std::to_string(j);
                }
            }
            if (mark) {
                EXPECT_EQ(after[i][1], *mark) << "row " << i;
            } else {
                EXPECT_TRUE(after[i][1].is_null()) << "row " << i;
            }
        }
    }
}

struct PageFieldProps {
    Signal<std::string> text;
    bool operator==(const PageFieldProps&) const = default;
};

Node PageField(Scope&, const PageFieldProps& p) {
    return el("div").children(
        el("input")
            .testid("saisie")
            .attr("type", "text")
            .attr("value", p.text.get())
            .on("input", [p](const Event& e) { p.text.set(e.value.value_or("")); }),
        el("p").testid("miroir").text(p.text.get()));
}

TEST_F(UiChromium, FastTypingKeepsEveryCharacter) {
    Signal<std::string> text{std::string()};
    renderer->mount(component(PageField, PageFieldProps{text}));
    auto typed = page(std::string(until) + R"(
const input = q('saisie');
const phrase = 'Le devis n°42 est parti chez Mme Lefèvre à 9h30';
// Keystrokes in bursts: within a burst no answer can land; between bursts some do, while
// later keystrokes are still unanswered.
for (let i = 0; i < phrase.length; ++i) {
  input.value += phrase[i];
  input.dispatchEvent(new InputEvent('input', {bubbles: true, data: phrase[i]}));
  if (i % 3 === 2) await new Promise((r) => setTimeout(r, 0));
}
await until(() => q('miroir').textContent === phrase);
await new Promise((r) => setTimeout(r, 50));
return [input.value, q('miroir').textContent];
)");
    const std::string phrase = "Le devis n°42 est parti chez Mme Lefèvre à 9h30";
    EXPECT_EQ(typed, json::Value({phrase, phrase}));
    EXPECT_EQ(text.peek(), phrase);
}

struct LinkProps {
    Signal<int> clicks;
    bool operator==(const LinkProps&) const = default;
};

Node Link(Scope&, const LinkProps& p) {
    return el("a")
        .testid("lien")
        .attr("href", "https://example.invalid/ailleurs")
        .on("click", [c = p.clicks](const Event&) { c.set(c.peek() + 1); })
        .text("Ouvrir " + std::to_string(p.clicks.get()));
}

TEST_F(UiChromium, AnchorClicksRunTheirHandlerAndNeverNavigate) {
    Signal<int> clicks(0);
    renderer->mount(component(Link, LinkProps{clicks}));
    auto seen = page(std::string(until) + R"(
const before = location.href;
q('lien').click();
await until(() => q('lien').textContent === 'Ouvrir 1');
await new Promise((r) => setTimeout(r, 50));
return location.href === before && q('lien') !== null;
)");
    EXPECT_EQ(seen, json::Value(true));
    EXPECT_EQ(clicks.peek(), 1);
}

TEST_F(UiChromium, AReloadedPageIsLaidAgain) {
    renderer->mount(component(PageCounter));
    page(std::string(until) + R"(
q('compteur').click();
await until(() => q('compteur').textContent === 'Clics : 1');
window.avantRechargement = true;
return null;)");
    // Reloaded as the user's F5 does it, from the browser: the page's own location.reload()
    // may not navigate to its data: start document.
    ASSERT_TRUE(executer(io, navigateur->appeler("Page.reload")));
    // The reload clears the document; the web view lays the shell and the applier again and the
    // renderer replays its tree, handlers included.
    std::expected<json::Value, std::string> after;
    for (int i = 0; i < 100; ++i) {
        io.restart();
        io.run_for(20ms);
        after = executer(io, vue::evaluer(*navigateur, std::string(until) + R"(
const b = q('compteur');
if (window.avantRechargement || b === null) return null;
b.click();
await until(() => b.textContent === 'Clics : 2');
return b.textContent;)"));
        if (after && !after->is_null()) {
            break;
        }
    }
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ(*after, json::Value("Clics : 2"));
}

struct BrutProps {
    std::string html;
    bool operator==(const BrutProps&) const = default;
};

Node Brut(Scope&, const BrutProps& p) {
    return el("div").testid("brut").inner_html(p.html);
}

// Household HTML cannot take the page elsewhere: a refresh tag in a text element navigated the
// window away (the policy forbids scripts, not refreshes), and a form could be sent. They are
// left out when the HTML is inserted; what surrounds them stays.
TEST_F(UiChromium, RawHtmlLeavesOutWhatWouldLeaveThePage) {
    const std::string html =
        R"(<p>Avant</p><meta http-equiv="refresh" content="0;url=about:blank">)"
        R"(<form action="about:blank"><input type="submit" value="Envoyer"></form>)"
        R"(<base href="https://example.invalid/"><link rel="stylesheet" href="https://example.invalid/x.css">)"
        R"(<iframe src="about:blank"></iframe><object data="about:blank"></object>)"
        R"(<embed src="about:blank"><div><meta http-equiv="refresh" content="0;url=about:blank">)"
        R"(<p>Après</p></div>)";
    renderer->mount(component(Brut, BrutProps{html}));
    settle();
    auto seen = page(std::string(until) + R"(
const before = location.href;
await until(() => q('brut') !== null);
await new Promise((r) => setTimeout(r, 300));
return [location.href === before, q('brut').innerHTML,
        document.querySelectorAll('meta[http-equiv=refresh], form, base, iframe').length];
)");
    EXPECT_EQ(seen, json::Value({true, "<p>Avant</p><div><p>Après</p></div>", 0}));
}

// Ordinary rich text comes in exactly as written: paragraphs, lists, bold and italics, colours,
// tables and images.
TEST_F(UiChromium, RawHtmlKeepsOrdinaryRichTextAsWritten) {
    const std::string html =
        R"(<h3>Conditions</h3><p>Un <strong>devis</strong> <em>clair</em>, )"
        R"(<span style="color: rgb(220, 38, 38);">en rouge</span> et <u>souligné</u>.<br>)"
        R"(Suite.</p><ul><li>un</li><li>deux<ol><li>trois</li></ol></li></ul>)"
        R"(<table style="border-collapse: collapse;"><thead><tr><th>Lot</th><th>Montant</th></tr>)"
        R"(</thead><tbody><tr><td style="text-align: right;">1</td><td>12,00 €</td></tr></tbody>)"
        R"(</table><p><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" alt="logo" )"
        R"(width="40"></p><blockquote>Cité</blockquote>)";
    renderer->mount(component(Brut, BrutProps{html}));
    settle();
    auto seen = page(std::string(until) + R"(
await until(() => q('brut') !== null);
return q('brut').innerHTML;
)");
    EXPECT_EQ(seen, json::Value(html));
}

// Household rich text held in its box's attribute is parsed alone as that box's content (a div's
// or a table cell's): what a fragment leaves open, or closes without having opened, stays in its
// box, and what follows the box is still there, in its place. Ordinary rich text comes in as
// written; the household's own markup naming the attribute stays content; what the cleaner leaves
// out goes, links' targets included.
TEST_F(UiChromium, HeldRichTextStaysInItsOwnBox) {
    constexpr std::string_view fragments[] = {
        "Note <!-- ",
        "<textarea>Note",
        "<title>Note",
        "<xmp>Note",
        "<plaintext>Note",
        "<noscript>Note",
        "<select><option>Note",
        "Note <script",
        "<script>Note",
        "Note <style",
        "<iframe>Note",
        "<noembed>Note",
        "<noframes>Note",
        "<template>Note",
        "<form>Note",
        "<object>Note",
        "<table><tr><td>Note",
        "<tr><td>Note",
        "<caption>Note",
        "Note</p></div></div></td></tr></tbody></table></section></body></html>",
        "<b title=\"Note",
        "Note <b",
        "Note <![CDATA[",
        "Note <?xml",
        "<svg><foreignObject>Note",
        "<math><mi>Note",
        "<a href=\"https://example.invalid/\" target=\"_blank\">Note",
        "<i data-html-foyer=\"&lt;plaintext&gt;\">Note</i>",
    };
    const auto tenu = [](std::string_view html) {
        return " data-html-foyer=\"" + render::escape_html(html) + "\"";
    };
    std::string html;
    for (std::string_view f : fragments)
        html += "<section><div" + tenu(f) + "></div><table><tbody><tr><td" + tenu(f) +
                "></td><td>Cellule</td></tr></tbody></table><p>Après</p></section>";
    const std::string ordinaire =
        R"(<p>Un <strong>devis</strong> <em>clair</em>, <span style="color: rgb(220, 38, 38);">)"
        R"(en rouge</span>.</p><ul><li>un</li></ul><table><tbody><tr><td>1</td></tr></tbody>)"
        R"(</table>)";
    html += "<div id=\"ordinaire\"" + tenu(ordinaire) + "></div>";
    renderer->mount(component(Brut, BrutProps{html}));
    settle();
    auto seen = page(std::string(until) + R"(
await until(() => q('brut') !== null);
const sections = [...q('brut').querySelectorAll(':scope > section')];
const fautes = sections.map((s, i) => {
  const [boite, table, apres] = s.children;
  const cellules = table?.querySelectorAll(':scope > tbody > tr > td') ?? [];
  const f = [];
  if (s.children.length !== 3 || boite.tagName !== 'DIV' || table.tagName !== 'TABLE' ||
      apres.tagName !== 'P') f.push('structure');
  if (apres?.textContent !== 'Après') f.push('après');
  if (cellules.length !== 2 || cellules[1].textContent !== 'Cellule') f.push('cellules');
  if (boite?.hasAttribute('data-html-foyer') || cellules[0]?.hasAttribute('data-html-foyer'))
    f.push('attribut');
  return f.length === 0 ? '' : i + ': ' + f.join(', ');
}).filter((f) => f !== '');
const d = document.getElementById('ordinaire');
return [sections.length, fautes, d.innerHTML, d.hasAttribute('data-html-foyer'),
        q('brut').querySelectorAll('style, iframe, object, form, template, [target]').length,
        q('brut').querySelector('i[data-html-foyer]')?.textContent ?? null];
)");
    EXPECT_EQ(seen, json::Value(
                        {std::size(fragments), json::Value::array(), ordinaire, false, 0, "Note"}));
}

// Household rich text carries no address a browser could follow and takes no focus: a link
// that kept its address was opened in a new tab from the browser's own menu, and an autofocused
// field took the keys typed for the designer's canvas. Its links keep their text and their
// style; the Tab key goes from the program's control before it to the one after it.
TEST_F(UiChromium, HeldRichTextHasNoAddressAndTakesNoFocus) {
    const std::string html =
        R"(<a href="https://example.invalid/a" style="color: rgb(0, 0, 238);">Lien</a>)"
        R"(<svg><a xlink:href="https://example.invalid/b"><text>SVG</text></a>)"
        R"(<a href="https://example.invalid/c"><text>SVG2</text></a><a>)"
        R"(<set attributeName="href" to="https://example.invalid/d"></set>)"
        R"(<animate attributeName="xlink:href" values="https://example.invalid/e">)"
        R"(</animate><text>Animé</text></a></svg><img usemap="#carte" )"
        R"(src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" width="10" height="10">)"
        R"(<map name="carte"><area href="https://example.invalid/f" shape="default">)"
        R"(</map><math><mi href="https://example.invalid/g">x</mi></math>)"
        R"(<input autofocus value="champ"><textarea autofocus></textarea>)"
        R"(<select autofocus><option>Choix</option></select><button autofocus>B</button>)"
        R"(<div contenteditable="true" autofocus>Éditable</div>)"
        R"(<div tabindex="0" autofocus>Arrêt</div><details><summary>Résumé</summary></details>)"
        R"(<div style="overflow: auto; height: 8px;">Une<br>boîte<br>qui<br>défile</div>)"
        R"(<a href="https://example.invalid/h">Prose</a>)";
    // In the first-page content's typography, which styles links.
    const std::string page_html = "<button data-testid=\"avant\">Avant</button><div"
                                  " class=\"prose\" data-html-foyer=\"" +
                                  render::escape_html(html) +
                                  "\"></div><button data-testid=\"apres\">Après</button>";
    renderer->mount(component(Brut, BrutProps{page_html}));
    settle();
    ASSERT_EQ(page(std::string(until) + R"(
await until(() => q('apres') !== null);
// Autofocus acts at the next frames, and an SVG animation from its start.
for (let i = 0; i < 5; ++i) await new Promise((r) => requestAnimationFrame(r));
return true;)"),
              json::Value(true));
    const json::Value vu = page(R"(
const texte = document.querySelector('[data-testid="brut"] > div');
const lien = texte.querySelector(':scope > a');
// A link with its address, in the same typography: the household's looks the same.
const prose = document.createElement('div');
prose.className = 'prose';
const adresse = prose.appendChild(document.createElement('a'));
adresse.href = 'https://example.invalid/';
document.body.append(prose);
const allure = (a) => ['color', 'textDecorationLine', 'fontWeight'].map((p) => getComputedStyle(a)[p]);
const memes = JSON.stringify(allure(texte.querySelector(':scope > a:last-of-type'))) ===
              JSON.stringify(allure(adresse));
prose.remove();
// An image with a map counts as a link of its own, its areas carry the addresses.
return [texte.querySelectorAll(':any-link:not(img)').length,
        texte.querySelectorAll('[*|href], [autofocus]').length,
        document.activeElement === document.body,
        lien.textContent, getComputedStyle(lien).color, memes, texte.textContent];)");
    EXPECT_EQ(vu,
              json::Value({0, 0, true, "Lien", "rgb(0, 0, 238)", true,
                           "LienSVGSVG2AniméxChoixBÉditableArrêtRésuméUneboîtequidéfileProse"}));

    // The keyboard: from the control before the text, Tab reaches the one after it.
    const auto [x, y] = centre("avant");
    cliquer(x, y);
    ASSERT_TRUE(attendre_la_page("return document.activeElement?.dataset.testid === 'avant';"));
    touche("Tab");
    EXPECT_EQ(page("return document.activeElement?.dataset.testid ?? "
                   "document.activeElement?.tagName;"),
              json::Value("apres"));
}

} // namespace
} // namespace ormelis::ui
