// Direct manipulation in headless Chromium, driven by real input (DevTools Input.*): a box
// dragged on a sheet, keys on a focusable block, number and text fields typed into, and an
// element that tells its size.
#include "essai_chromium.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"
#include "vue/pont.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <thread>

namespace ormelis::ui::manipulation_chromium {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// What the handlers saw, kept by the test.
struct Journal {
    int downs = 0;
    int moves = 0;
    int ups = 0;
    int losts = 0;
    Event last_move;
    std::vector<std::string> keys;
    std::vector<Rect> rects;
    // How long the move handler takes: a slow handler, as a page preview rendered on each move.
    std::chrono::milliseconds move_cost{0};
};

struct Drag {
    double x0, y0;    // pointer at the press
    double left, top; // box at the press
    bool operator==(const Drag&) const = default;
};

struct PlanProps {
    Journal* journal;
    bool operator==(const PlanProps&) const = default;
};

// The designer's canvas in small: a focusable block taking arrows, Delete and Control+Z; in it a
// 400 × 300 sheet where a 50 × 40 box is dragged, the press capturing the pointer on the sheet
// and focusing the block; then a button, room outside the sheet, and two fields.
Node Plan(Scope& s, const PlanProps& p) {
    auto pos = use_signal(s, std::pair<double, double>{20, 20});
    auto drag = use_signal(s, std::optional<Drag>{});
    auto number = use_signal(s, 12.0);
    auto text = use_signal(s, std::string());
    // The edits typed into the panel's field, which its Control+Z undoes as the designer's undo
    // does, taking the panel away with its field; none once it is gone.
    auto edits = use_signal(s, std::optional<int>(0));
    auto* j = p.journal;

    auto down = [j, pos, drag](const Event& e) {
        ++j->downs;
        drag.set(Drag{e.client_x, e.client_y, pos.peek().first, pos.peek().second});
    };
    auto move = [j, pos, drag](const Event& e) {
        ++j->moves;
        j->last_move = e;
        std::this_thread::sleep_for(j->move_cost);
        if (auto d = drag.peek()) {
            pos.set({d->left + e.client_x - d->x0, d->top + e.client_y - d->y0});
        }
    };
    auto up = [j, drag](const Event&) {
        ++j->ups;
        drag.set(std::nullopt);
    };
    auto key = [j](const Event& e) { j->keys.push_back(e.key); };
    auto number_input = [number](const Event& e) {
        const auto& t = e.value.value_or("");
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (!t.empty() && end == t.c_str() + t.size()) {
            number.set(std::clamp(v, 5.0, 210.0));
        }
    };

    return el("div").children(
        el("div")
            .id("bloc")
            .testid("bloc")
            .attr("tabindex", "0")
            .style("padding: 10px;")
            .on("keydown", key,
                {.key_rules = {{"ArrowLeft", KeyRule::Held::Any, KeyRule::Default::Prevent},
                               {"ArrowDown", KeyRule::Held::Any, KeyRule::Default::Prevent},
                               {"Delete"},
                               {"z", KeyRule::Held::ControlOrMeta, KeyRule::Default::Prevent}}})
            .child(el("div")
                       .id("feuille")
                       .testid("feuille")
                       .style("position: relative; width: 400px; height: 300px;")
                       .on("pointermove", move)
                       .on("pointerup", up)
                       .on("lostpointercapture", [j](const Event&) { ++j->losts; })
                       .child(el("div")
                                  .testid("boite")
                                  .style(fmt::format("position: absolute; left: {}px; top: {}px; "
                                                     "width: 50px; height: 40px;",
                                                     pos.get().first, pos.get().second))
                                  .on("pointerdown", down,
                                      {.prevent_default = true,
                                       .stop_propagation = true,
                                       .capture_pointer = "feuille",
                                       .focus = "bloc"}))),
        el("button").testid("apres").attr("type", "button").text("Après"),
        el("div")
            .testid("large")
            .style("width: 50vw; height: 20px;")
            .on("resize", [j](const Event& e) { j->rects.push_back(e.rect.value_or(Rect{})); }),
        el("div").testid("dehors").style("height: 200px;"),
        el("input")
            .testid("nombre")
            .attr("type", "number")
            .attr("value", fmt::format("{}", number.get()))
            .on("input", number_input),
        el("p").testid("modele-nombre").text(fmt::format("{}", number.get())),
        el("input")
            .testid("texte")
            .attr("type", "text")
            .attr("value", text.get())
            .on("input", [text](const Event& e) { text.set(e.value.value_or("")); }),
        el("p").testid("modele-texte").text(text.get()),
        edits.get() ? el("div")
                          .testid("panneau")
                          .on("keydown",
                              [edits](const Event&) {
                                  if (edits.peek().value_or(0) > 0) {
                                      edits.set(std::nullopt);
                                  }
                              },
                              {.key_rules = {{"z", KeyRule::Held::ControlOrMeta,
                                              KeyRule::Default::Prevent}},
                               .focus_if_lost = "bloc"})
                          .child(el("input")
                                     .testid("champ-panneau")
                                     .attr("type", "text")
                                     .on("input",
                                         [edits](const Event&) {
                                             edits.update([](std::optional<int>& n) { ++*n; });
                                         }))
                    : fragment({}));
}

class ManipulationChromium : public essai::ChromiumSansTete<> {
protected:
    void SetUp() override {
        essai::ChromiumSansTete<>::SetUp();
        if (HasFatalFailure())
            return;
        renderer->mount(component(Plan, PlanProps{&journal}));
        laisser_passer();
        // The keys as the document sees them once every listener had its say.
        page(R"(
window.touches = [];
document.addEventListener('keydown', (e) => window.touches.push([e.key, e.defaultPrevented]));
window.mouvements = 0;
document.addEventListener('pointermove', () => ++window.mouvements, true);
return null;)");
    }

    std::string active() {
        auto v = page("return document.activeElement?.dataset?.testid ?? null;");
        return v.is_string() ? v.get<std::string>() : "";
    }

    std::string value_of(std::string_view testid) {
        return page(fmt::format(R"(return document.querySelector('[data-testid="{}"]').value;)",
                                testid))
            .get<std::string>();
    }

    std::string text_of(std::string_view testid) {
        return page(fmt::format(
                        R"(return document.querySelector('[data-testid="{}"]').textContent;)",
                        testid))
            .get<std::string>();
    }

    // Turns the loop until the program has handled what the page sent and its answer is in the
    // page: an evaluation goes after the batches sent before it.
    void round_trip() {
        laisser_passer();
        page("return null;");
        laisser_passer();
    }

    Journal journal;
};

TEST_F(ManipulationChromium, AReleaseOutsideTheSheetStillReachesItAndLaterHoversDragNothing) {
    auto [x, y] = centre("boite");
    auto [ox, oy] = centre("dehors");
    appuyer(x, y);
    glisser(x + 30, y + 10);
    glisser(ox, oy); // out of the sheet
    relacher(ox, oy);
    ASSERT_TRUE(tourner_jusqu_a([&] { return journal.ups == 1 && journal.losts == 1; }))
        << "ups " << journal.ups << ", lost captures " << journal.losts;
    EXPECT_EQ(journal.downs, 1);
    round_trip();
    auto [bx, by] = centre("boite");

    // A hover over the sheet afterwards: no button held, and the box stays where it was left.
    auto [fx, fy] = centre("feuille");
    survoler(fx + 100, fy + 50);
    ASSERT_TRUE(tourner_jusqu_a([&] { return journal.last_move.client_x == fx + 100; }));
    EXPECT_EQ(journal.last_move.buttons, 0);
    round_trip();
    EXPECT_EQ(centre("boite"), std::make_pair(bx, by));
    EXPECT_EQ(journal.ups, 1);
}

TEST_F(ManipulationChromium, ASlowMoveHandlerSeesFewerMovesAndEndsOnTheLast) {
    journal.move_cost = 30ms;
    auto [x, y] = centre("boite");
    appuyer(x, y);
    // 200 moves over a second, while the program is busy: its loop does not turn until the
    // last one is sent. The browser gives the page about one move a frame.
    for (int i = 1; i <= 200; ++i) {
        glisser(x + i, y + i % 2, essai::Envoi::EnRafale);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(tourner_jusqu_a([&] { return journal.last_move.client_x == x + 200; }));
    round_trip();
    const auto seen_in_page = page("return window.mouvements;").get<int>();
    SCOPED_TRACE(fmt::format("{} moves in the page, {} handled", seen_in_page, journal.moves));
    EXPECT_EQ(journal.last_move.client_y, y);
    EXPECT_EQ(journal.last_move.buttons, 1);
    // The handler ran for a few of the page's moves: the first, then the newest held.
    EXPECT_LT(journal.moves, seen_in_page);
    EXPECT_LE(journal.moves, 20);
    // The box followed the pointer to its last place.
    EXPECT_EQ(centre("boite"), std::make_pair(x + 200, y));
    relacher(x + 200, y);
}

TEST_F(ManipulationChromium, PressingABoxFocusesItsBlock) {
    EXPECT_NE(active(), "bloc");
    auto [x, y] = centre("boite");
    cliquer(x, y);
    EXPECT_EQ(active(), "bloc");
}

TEST_F(ManipulationChromium, KeyRulesPreventTheArrowsLetTabLeaveAndDeleteThrough) {
    auto [x, y] = centre("boite");
    cliquer(x, y);
    ASSERT_EQ(active(), "bloc");
    touche("ArrowLeft");
    touche("ArrowDown");
    touche("Delete");
    touche("Backspace");
    touche("z", {.ctrl = true});
    touche("y", {.ctrl = true});
    round_trip();
    EXPECT_THAT(journal.keys, ElementsAre("ArrowLeft", "ArrowDown", "Delete", "z"));
    EXPECT_EQ(page("return window.touches;"),
              json::Value::parse(R"([["ArrowLeft", true], ["ArrowDown", true], ["Delete", false],
                                     ["Backspace", false], ["z", true], ["y", false]])"));
    touche("Tab");
    EXPECT_EQ(active(), "apres");
}

// Control+Z in a field that the program's answer takes away, within a panel that names the block
// to take a lost focus: the block takes it, and the keys that follow reach it rather than the
// page's body. A press the program answers with nothing leaves the focus in the field.
TEST_F(ManipulationChromium, AFocusLostWithItsFieldGoesWhereTheListenerSaid) {
    auto [x, y] = centre("champ-panneau");
    cliquer(x, y);
    ASSERT_EQ(active(), "champ-panneau");
    touche("z", {.ctrl = true});
    touche("a");
    round_trip();
    EXPECT_EQ(active(), "champ-panneau");
    EXPECT_EQ(value_of("champ-panneau"), "a");

    touche("z", {.ctrl = true});
    ASSERT_TRUE(attendre_la_page("return !document.querySelector('[data-testid=\"panneau\"]');"));
    EXPECT_EQ(active(), "bloc");
    touche("z", {.ctrl = true});
    round_trip();
    EXPECT_THAT(journal.keys, ElementsAre("z"));
}

TEST_F(ManipulationChromium, AFocusedNumberFieldCanBeEmptiedAndShowsTheModelOnceLeft) {
    auto [x, y] = centre("nombre");
    cliquer(x, y);
    ASSERT_EQ(active(), "nombre");
    touche("a", {.ctrl = true});
    touche("Backspace");
    round_trip();
    // The program kept 12 and said so; the field the user is in stays empty.
    EXPECT_EQ(text_of("modele-nombre"), "12");
    EXPECT_EQ(value_of("nombre"), "");
    touche("Tab");
    EXPECT_TRUE(attendre_la_page(R"(return document.querySelector('[data-testid="nombre"]').value
                                       === '12';)"));

    // Typed past the limit: the clamp shows only once the field is left.
    cliquer(x, y);
    touche("a", {.ctrl = true});
    inserer_texte("2");
    inserer_texte("5");
    inserer_texte("0");
    round_trip();
    EXPECT_EQ(text_of("modele-nombre"), "210");
    EXPECT_EQ(value_of("nombre"), "250");
    touche("Tab");
    EXPECT_TRUE(attendre_la_page(R"(return document.querySelector('[data-testid="nombre"]').value
                                       === '210';)"));
}

TEST_F(ManipulationChromium, FastTypingKeepsEveryCharacter) {
    auto [x, y] = centre("texte");
    cliquer(x, y);
    ASSERT_EQ(active(), "texte");
    const std::string phrase = "Le devis n°42 part chez Mme Lefèvre à 9h30";
    // One character at a time, in a burst: the program's answers land between later ones.
    for (std::size_t i = 0; i < phrase.size();) {
        auto n = static_cast<unsigned char>(phrase[i]) < 0x80 ? 1U : 2U;
        inserer_texte(phrase.substr(i, n), essai::Envoi::EnRafale);
        i += n;
    }
    ASSERT_TRUE(tourner_jusqu_a([&] { return text_of("modele-texte") == phrase; }));
    EXPECT_EQ(value_of("texte"), phrase);
    touche("Tab");
    round_trip();
    EXPECT_EQ(value_of("texte"), phrase);
}

TEST_F(ManipulationChromium, ResizeTellsTheSizeWhenObservedAndWhenItChanges) {
    ASSERT_TRUE(tourner_jusqu_a([&] { return !journal.rects.empty(); }));
    const auto width = page("return innerWidth;").get<double>();
    EXPECT_EQ(journal.rects.front().width, width / 2);
    EXPECT_EQ(journal.rects.front().height, 20);
    auto r = essai::executer(io, navigateur->appeler("Emulation.setDeviceMetricsOverride",
                                                     json::Value{{"width", 1000},
                                                                 {"height", 700},
                                                                 {"deviceScaleFactor", 1},
                                                                 {"mobile", false}}));
    ASSERT_TRUE(r) << r.error().texte;
    ASSERT_TRUE(tourner_jusqu_a([&] { return journal.rects.back().width == 500; }))
        << "last width " << journal.rects.back().width;
    EXPECT_EQ(journal.rects.back().height, 20);
}

struct WriterProps {
    vue::Pont* pont;
    bool operator==(const WriterProps&) const = default;
};

// Writes, then has the page read what it wrote, without waiting for the page's answer.
asio::awaitable<void> write_then_read(Signal<std::string> text, vue::Pont* pont) {
    text.set("écrit");
    co_await after_render();
    pont->executer(R"(document.body.dataset.lu =
  document.querySelector('[data-testid="ecrit"]').textContent;)");
}

Node Writer(Scope& s, const WriterProps& p) {
    auto text = use_signal(s, std::string("vide"));
    use_effect(s, [&s, text, pont = p.pont] { spawn(s, write_then_read(text, pont)); });
    return el("p").testid("ecrit").text(text.get());
}

TEST_F(ManipulationChromium, AScriptRunAfterRenderSeesTheWritesBeforeIt) {
    renderer->mount(component(Writer, WriterProps{pont.get()}));
    EXPECT_TRUE(attendre_la_page("return document.body.dataset.lu === 'écrit';"));
}

// The page's applier alone, fed batches written by hand in the order a loaded machine may give
// them: nothing of the program is mounted, its events go nowhere.
class ApplierChromium : public essai::ChromiumSansTete<> {
protected:
    // A number field (node 1) in the page showing "25", the sequence numbers of the events it
    // sends kept in `sent`, and `A` the applier.
    static constexpr std::string_view field = R"(
const A = window.__ormelisApplier;
const sent = [];
const binding = window.ormelisEvenement;
window.ormelisEvenement = (text) => { sent.push(JSON.parse(text).s); binding(text); };
A.appliquer([0, [['e', 1, 'input'], ['a', 1, 'type', 'number'], ['i', 0, 1, 0],
                 ['l', 1, 'input', 1, 0], ['l', 1, 'change', 2, 0], ['p', 1, 'value', '25']]]);
const n = document.querySelector('#main > input');
const typed = (text) => {
  n.value = text;
  n.dispatchEvent(new Event('input', {bubbles: true}));
};
const later = () => new Promise((r) => setTimeout(r, 0));
)";
};

// The answer to a field's last typing lands while it is still typed into and waits; the field
// is left, and the program's newer value lands before the end of the typing is seen to: the
// newer value stays.
TEST_F(ApplierChromium, AValueHeldWhileTypingNeverCoversANewerOne) {
    EXPECT_EQ(page(std::string(field) + R"(
n.focus();
typed('1');
A.appliquer([sent[0], [['p', 1, 'value', '25']]]);
const during = n.value;
n.dispatchEvent(new Event('change', {bubbles: true}));
n.blur();
A.appliquer([sent[1], [['p', 1, 'value', '5']]]);
const answered = n.value;
await later();
await later();
return [during, answered, n.value];)"),
              json::Value({"1", "5", "5"}));
}

// A field left and typed into again at once, before the page has seen to the end of its first
// typing (a loaded machine runs the keys before that task): the value the program wrote for the
// first typing never replaces the new one. It did, and the change of the new typing was then
// never sent (the field held what the program had written): "1" typed into a width of 25 and
// Tab left the width at 25.
TEST_F(ApplierChromium, ALateEndOfTypingNeverCoversTheNextTyping) {
    EXPECT_EQ(page(std::string(field) + R"(
n.focus();
typed('2');
typed('25');
A.appliquer([sent[1], [['p', 1, 'value', '25']]]);
n.dispatchEvent(new Event('change', {bubbles: true}));
n.blur();
n.focus();
typed('2');
A.appliquer([sent[3], [['p', 1, 'value', '25']]]);
typed('');
typed('1');
A.appliquer([sent[5], [['p', 1, 'value', '25']]]);
await later();
await later();
const typing = n.value;
n.dispatchEvent(new Event('change', {bubbles: true}));
n.blur();
A.appliquer([sent[6], [['p', 1, 'value', '5']]]);
await later();
await later();
return [typing, n.value];)"),
              json::Value({"1", "5"}));
}

// A value the program wrote before it saw the typing shows once that typing is answered, even by
// a batch that does not write it again: the program's value has not changed since.
TEST_F(ApplierChromium, AValueWrittenBeforeTheTypingWasSeenShowsOnceItIsAnswered) {
    EXPECT_EQ(page(std::string(field) + R"(
typed('12');
A.appliquer([0, [['p', 1, 'value', '30']]]);
const unanswered = n.value;
A.appliquer([sent[0], [['a', 1, 'title', 'vu']]]);
return [unanswered, n.value];)"),
              json::Value({"12", "30"}));
}

} // namespace
} // namespace ormelis::ui::manipulation_chromium
