// Household rich text that leaves something open or closes what it did not open stays in its own
// box, and its links take the program nowhere. A credit note whose lines page began with a text
// block ending in an unclosed comment printed that page as the comment's text alone: no lines, no
// totals, no footer, no folio, and the screen said the PDF was saved; the workbench's preview lost
// the same boxes. An SVG link with a target, clicked on the print screen, opened a new page that
// loaded its address, and a right click on it showed the browser's own menu, whose "Open link in
// new tab" loaded it. A box fixed over the window in one text block printed the sheets of the
// lines black, totals, footer and folio under it, and blacked out the workbench's preview; an
// autofocused field in it took the keys typed for the canvas. The program's root in headless
// Chromium against the household stand-in, driven with the real mouse and keyboard.
#include "designer/feuille.hpp"
#include "essai_bibliotheque.hpp"
#include "essai_programme.hpp"
#include "plateforme/client_curl.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "racine.hpp"
#include "systeme/texte.hpp"
#include "vue/imprimer_pdf.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view avoir = "Avoir AV-2025-0021 — SCI Les Ateliers du Rhône";
constexpr std::string_view id_avoir = "AV-2025-0021";
// The credit note's legal footer and totals, as their text shows them.
constexpr std::string_view pied = "Assurance décennale";
constexpr std::string_view total = "Montant T.T.C.";

struct Fragment {
    const char* nom;
    const char* html;
};

// What a fragment may leave open, or close, that would take the rest of the page with it. "Note"
// is the fragment's own text.
constexpr Fragment fragments[] = {
    {"CommentaireNonFerme", "Remarque <b>importante</b> <!-- "},
    {"TextareaNonFermee", "<textarea>Note"},
    {"TitleNonFerme", "<title>Note"},
    {"XmpNonFerme", "<xmp>Note"},
    {"Plaintext", "<plaintext>Note"},
    {"NoscriptNonFerme", "<noscript>Note"},
    {"SelectNonFerme", "<select><option>Note"},
    {"BaliseScriptInachevee", "Note <script"},
    {"ScriptNonFerme", "<script>Note"},
    {"BaliseStyleInachevee", "Note <style"},
    {"StyleNonFerme", "Note <style>p{color:red}"},
    {"IframeNonFermee", "Note <iframe>"},
    {"NoembedNonFerme", "<noembed>Note"},
    {"TemplateNonFerme", "Note <template>"},
    {"FormulaireNonFerme", "<form>Note"},
    {"ObjetNonFerme", "<object>Note"},
    {"MorceauDeTableau", "<table><tr><td>Note"},
    {"LigneSeule", "<tr><td>Note"},
    {"FermeturesErrantes", "Note</p></div></div></div></td></tr></tbody></table></body></html>"},
    {"AttributNonFerme", "<b title=\"Note"},
    {"BaliseInachevee", "Note <b"},
    {"ForeignObjectNonFerme", "<svg><foreignObject>Note"},
    {"MathMlNonFerme", "<math><mi>Note"},
    {"CdataEnHtml", "Note <![CDATA["},
};

// One event of the mouse's middle button, which the fixture's helpers do not send.
json::Value bouton_du_milieu(std::string_view type, double x, double y) {
    const bool relache = type == "mouseReleased";
    return {{"type", std::string(type)}, {"x", x},          {"y", y},
            {"button", "middle"},        {"clickCount", 1}, {"buttons", relache ? 0 : 4},
            {"pointerType", "mouse"}};
}

// What a box of household HTML may do to paint outside its element's box: fixed to the window, a
// dialog opened in place, a paragraph after the document's end tags, placed far off and raised,
// grown by a transform, by a shadow and an outline, or by negative margins. Held by nothing, each
// paints the whole sheet black.
constexpr Fragment debordements[] = {
    {"BoiteFixe", R"(<div style="position:fixed;left:0;top:0;width:100vw;height:100vh;)"
                  R"(background:#000">Note</div>)"},
    {"DialogueOuvert", R"(<dialog open style="position:fixed;inset:0;width:100vw;height:100vh;)"
                       R"(max-width:none;max-height:none;margin:0;background:#000">Note</dialog>)"},
    {"ApresLaFinDuDocument",
     R"(</body></html><p style="position:fixed;inset:0;margin:0;background:#000">Note</p>)"},
    {"PlaceeAuLoin", R"(<div style="position:absolute;left:-2000px;top:-2000px;width:5000px;)"
                     R"(height:5000px;z-index:2147483647;background:#000">Note</div>)"},
    {"Transformee", R"(<div style="transform:scale(60);background:#000">Note</div>)"},
    {"OmbreEtContour", R"(<p style="box-shadow:0 0 0 3000px #000;outline:3000px solid #000">)"
                       R"(Note</p>)"},
    {"MargesNegatives", R"(<div style="margin:-800px -800px 0;padding:800px 800px 0;)"
                        R"(background:#000">Note</div>)"},
};

// All the ways at once, with a field that asks for the focus.
std::string tous_les_debordements() {
    std::string html = "<input autofocus value=\"Champ\">";
    for (const Fragment& d : debordements)
        html += d.html;
    return html;
}

// In the page: the boxes of the text blocks and first-page contents of each sheet, each as the
// fractions of its sheet [left, top, right, bottom].
constexpr const char* boites_de_texte_par_feuille = R"(
return [...document.querySelectorAll('.morvelin-page')].map((f) => {
  const r = f.getBoundingClientRect();
  return [...f.querySelectorAll(
      '[data-element-type="text"], [data-element-type="firstPageContent"]')].map((b) => {
    const c = b.getBoundingClientRect();
    return [(c.left - r.left) / r.width, (c.top - r.top) / r.height,
            (c.right - r.left) / r.width, (c.bottom - r.top) / r.height];
  });
});)";

// One page of a PDF in shades of grey, as pdftoppm draws it.
struct PageGrise {
    int largeur = 0;
    int hauteur = 0;
    std::string pixels;
};

// How many pixels of `a` differ from `b` outside the boxes (fractions of the page, widened by two
// pixels for the shades at their edges).
std::size_t differences_hors_des_boites(const PageGrise& a, const PageGrise& b,
                                        const json::Value& boites) {
    EXPECT_EQ(a.largeur, b.largeur);
    EXPECT_EQ(a.hauteur, b.hauteur);
    if (a.largeur != b.largeur || a.hauteur != b.hauteur)
        return static_cast<std::size_t>(a.largeur) * static_cast<std::size_t>(a.hauteur);
    std::size_t n = 0;
    for (int y = 0; y < a.hauteur; ++y) {
        for (int x = 0; x < a.largeur; ++x) {
            bool dedans = false;
            for (const auto& boite : boites) {
                const auto bord = [&](std::size_t i, int taille) {
                    return boite[i].get<double>() * taille;
                };
                dedans = dedans || (x >= bord(0, a.largeur) - 2 && x <= bord(2, a.largeur) + 2 &&
                                    y >= bord(1, a.hauteur) - 2 && y <= bord(3, a.hauteur) + 2);
            }
            const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.largeur) +
                           static_cast<std::size_t>(x);
            const int ecart =
                static_cast<unsigned char>(a.pixels[i]) - static_cast<unsigned char>(b.pixels[i]);
            n += !dedans && (ecart > 40 || ecart < -40) ? 1 : 0;
        }
    }
    return n;
}

class FragmentsDuFoyer : public essai::BibliothequeEnPage {
protected:
    void SetUp() override {
        BibliothequeEnPage::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        renderer->mount(ui::component(
            essai::AvecServices, essai::ProprietesAvecServices{&services, Racine, pont.get()}));
    }

    // What the stand-in answers for `chemin`, as the program reads it.
    json::Value du_foyer(const std::string& chemin) {
        auto client = plateforme::ClientCurl::creer();
        EXPECT_TRUE(client);
        plateforme::RequeteHttp r;
        r.url = maison().origine() + chemin;
        r.entetes.emplace_back("Authorization", "Bearer " + std::string(jeton));
        auto reponse = (*client)->envoyer(r);
        EXPECT_TRUE(reponse && reponse->statut == 200) << chemin;
        if (!reponse)
            return {};
        auto lu = json::parse(reponse->corps);
        EXPECT_TRUE(lu) << chemin;
        return lu ? *lu : json::Value();
    }

    // From now on the stand-in answers `chemin` with `corps`.
    void servir(const std::string& chemin, const json::Value& corps) {
        maison().regle("chemin=" + chemin +
                       "&corps=" + systeme::encoder_pourcent(json::write_compact(corps)));
    }

    // The credit note's page, the text block holding `html` put first, and a free table holding it
    // in a cell put just before the totals.
    static json::Value page_avec(json::Value page, std::string_view html, std::string_view id) {
        json::Value elements = json::Value::array();
        elements.push_back({{"id", "fragment-texte"},
                            {"type", "text"},
                            {"x", 12},
                            {"y", 62},
                            {"w", 84},
                            {"h", 20},
                            {"html", std::string(html)}});
        for (auto& e : page["elements"]) {
            if (e["type"] == "totals")
                elements.push_back(
                    {{"id", "fragment-table"},
                     {"type", "freeTable"},
                     {"x", 12},
                     {"y", 254},
                     {"w", 186},
                     {"h", 20},
                     {"headers", {"Lot"}},
                     {"rows", json::Value::array({json::Value::array({std::string(html)})})}});
            elements.push_back(std::move(e));
        }
        page["elements"] = std::move(elements);
        page["id"] = std::string(id);
        return page;
    }

    std::string texte_de_la_page(const fs::path& pdf, std::size_t numero) {
        const std::string n = std::to_string(numero);
        return essai::executer_programme(domicile.racine(), "/usr/bin/pdftotext",
                                         {"-f", n, "-l", n, pdf.string(), "-"},
                                         {{"PATH=/usr/bin:/bin"}})
            .sortie;
    }

    PageGrise page_grise(const fs::path& pdf, std::size_t numero) {
        const std::string n = std::to_string(numero);
        const std::string image =
            essai::executer_programme(domicile.racine(), "/usr/bin/pdftoppm",
                                      {"-gray", "-r", "40", "-f", n, "-l", n, pdf.string()},
                                      {{"PATH=/usr/bin:/bin"}})
                .sortie;
        std::istringstream entete(image);
        std::string magique;
        PageGrise p;
        int maximum = 0;
        entete >> magique >> p.largeur >> p.hauteur >> maximum;
        entete.get();
        EXPECT_EQ(magique, "P5") << pdf << " " << numero;
        const auto debut = static_cast<std::size_t>(entete.tellg());
        if (magique == "P5" && image.size() >= debut)
            p.pixels = image.substr(debut);
        EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(p.largeur) * p.hauteur);
        p.pixels.resize(static_cast<std::size_t>(p.largeur) * p.hauteur);
        return p;
    }

    // The demonstration quote, its lines cut to a few (one sheet of lines each), printed as the
    // credit note's document; its first page shows `html` as its first-page content, in a box that
    // grows with it (no box of the element's own clips it then).
    json::Value devis_de_demonstration(std::string_view html) {
        json::Value piece = du_foyer("/api/contenu/default-quote.json");
        json::Value donnees = du_foyer("/api/contenu/demo-devis.json");
        json::Value lignes = json::Value::array();
        for (std::size_t i = 0; i < 8 && i < donnees["lines"].size(); ++i)
            lignes.push_back(donnees["lines"][i]);
        donnees["lines"] = std::move(lignes);
        donnees["firstPageContent"] = std::string(html);
        piece["id"] = std::string(id_avoir);
        piece["data"] = std::move(donnees);
        for (auto& e : piece["pages"][0]["elements"])
            if (e["type"] == "firstPageContent")
                e["overflow"] = "grow";
        return piece;
    }

    plateforme::Services services = essai::services_essai();
};

// The credit note printed with one lines page per fragment: every page keeps its table, its
// totals, its footer and its folio.
TEST_F(FragmentsDuFoyer, ChaqueFragmentResteDansSaBoiteALImpression) {
    json::Value piece = du_foyer("/api/document/" + std::string(id_avoir));
    ASSERT_EQ(piece["pages"].size(), 1u);
    const json::Value modele_de_page = piece["pages"][0];
    json::Value pages = json::Value::array();
    for (const Fragment& f : fragments)
        pages.push_back(page_avec(modele_de_page, f.html, f.nom));
    piece["pages"] = std::move(pages);
    servir("/api/document/" + std::string(id_avoir), piece);

    bouton_de_la_ligne(avoir, "PDF");
    const auto pdf = telechargements / plateforme::nom_fichier_pdf(avoir);
    ASSERT_EQ(statut_final(), "PDF enregistré : " + pdf.string());

    std::string reference;
    for (const auto& l : piece["data"]["lines"])
        if (reference.empty() && l.value("type", "") == "line")
            reference = l.value("reference", "");
    ASSERT_FALSE(reference.empty());
    const std::size_t n = std::size(fragments);
    const std::string dernier = texte_de_la_page(pdf, n);
    ASSERT_NE(dernier.find(fmt::format("{} / {}", n, n)), std::string::npos)
        << "the PDF has fewer pages than fragments: " << dernier;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::string texte = texte_de_la_page(pdf, k);
        SCOPED_TRACE(fragments[k - 1].nom);
        EXPECT_NE(texte.find(fmt::format("{} / {}", k, n)), std::string::npos) << texte;
        EXPECT_NE(texte.find(total), std::string::npos) << texte;
        EXPECT_NE(texte.find(pied), std::string::npos) << texte;
        // The lines table, with its first line, is still there as well.
        EXPECT_NE(texte.find(reference), std::string::npos) << texte;
    }
}

// The workbench's preview of the credit note's template, the text block with the unclosed
// comment first on its page: the totals, the footer and the folio are still drawn, each in its
// own box on the page.
TEST_F(FragmentsDuFoyer, LApercuGardeLesBoitesQuiSuiventLeFragment) {
    json::Value modele = du_foyer("/api/modele/mdl-avoir");
    ASSERT_EQ(modele["pages"].size(), 1u);
    modele["pages"][0] = page_avec(modele["pages"][0], fragments[0].html, "page-avoir");
    servir("/api/modele/mdl-avoir", modele);

    bouton_de_la_ligne("Avoir", "Ouvrir");
    const std::string boites = R"(
const page = document.querySelector('[data-testid="apercu-fidele"] > div');
if (!page) return null;
const boite = (type) => page.querySelector(`:scope > [data-element-type="${type}"]`);
return [boite('text')?.textContent, boite('totals')?.textContent.includes('Montant T.T.C.'),
        boite('legalFooter')?.textContent.includes('Assurance décennale'),
        boite('pageNumber') !== null, boite('freeTable')?.textContent];)";
    ASSERT_TRUE(attendre_la_page("return " + std::string("(() => {") + boites + "})() !== null;"))
        << page("return document.body.innerHTML.slice(0, 2000);");
    EXPECT_EQ(page(boites),
              json::Value({"Remarque importante ", true, true, true, "LotRemarque importante "}));
}

// Links of the household's, clicked on the print screen with the real mouse (left, with Control,
// middle button, right), open no page and load nothing: they are drawn but carry no address, and
// the browser's own menu, whose entries would open them, never shows, on the library or on the
// print screen; nor do the developer tools' keys reach the browser. A page that the sheet opens
// anyway is closed before it loads its address.
TEST_F(FragmentsDuFoyer, UnLienDuFoyerNOuvreRienEtNeChargeRien) {
    essai::ServeurBrut ecoute([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
                           "\r\nok");
    });
    const std::string adresse = ecoute.origine() + "/";
    const std::string liens = fmt::format(
        R"(<p><svg width="160" height="40"><a xlink:href="{0}svg" target="_blank">)"
        R"(<rect width="160" height="40" fill="#dde"></rect><text x="8" y="26">Lien SVG</text>)"
        R"(</a></svg></p><p><a href="{0}html" target="_blank" style="display:inline-block;)"
        R"(padding:8px 24px;background:#eed">Lien HTML</a></p><p><svg width="160" height="40">)"
        R"(<a href="{0}svg2"><rect width="160" height="40" fill="#ded"></rect></a></svg></p>)",
        adresse);
    json::Value piece = du_foyer("/api/document/" + std::string(id_avoir));
    piece["pages"][0]["elements"].push_back({{"id", "liens"},
                                             {"type", "text"},
                                             {"x", 12},
                                             {"y", 62},
                                             {"w", 84},
                                             {"h", 40},
                                             {"html", liens}});
    servir("/api/document/" + std::string(id_avoir), piece);
    fenetre(1024, 768);

    // What the page did with each menu and key event, once the program's listeners had it.
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector('li');"));
    page(R"(
window.vus = [];
addEventListener('contextmenu', (e) => vus.push(['menu', e.defaultPrevented]));
addEventListener('keydown', (e) => vus.push([e.key, e.defaultPrevented]));
return null;)");
    const auto menu_et_outils = [&](double x, double y) {
        page("vus.length = 0; return null;");
        clic_droit(x, y);
        touche("ContextMenu");
        touche("F12");
        touche("I", {.ctrl = true, .shift = true});
        touche("J", {.ctrl = true, .shift = true});
        touche("C", {.ctrl = true, .shift = true});
        // The menu key's own press is the page's to take; the menu it asks for is not shown.
        EXPECT_EQ(
            page("return vus;"),
            json::Value::array({json::Value::array({"menu", true}),
                                json::Value::array({"ContextMenu", false}),
                                json::Value::array({"menu", true}),
                                json::Value::array({"F12", true}), json::Value::array({"I", true}),
                                json::Value::array({"J", true}), json::Value::array({"C", true})}));
    };
    {
        SCOPED_TRACE("bibliothèque");
        const auto [x, y] = centre_de(
            fmt::format("[...document.querySelectorAll('li p')].find(p => p.textContent === {})",
                        json::write_compact(json::Value(std::string(avoir)))));
        menu_et_outils(x, y);
    }

    bouton_de_la_ligne(avoir, "PDF");
    ASSERT_TRUE(statut_final().starts_with("PDF enregistré : "));
    // Drawn as written, without an address to follow.
    EXPECT_EQ(page(R"(
const texte = [...document.querySelectorAll('.morvelin-page [data-testid="RenderText"]')]
                  .find((t) => t.querySelector('svg'));
return [texte.textContent, texte.querySelectorAll('a').length,
        texte.querySelectorAll(':any-link, [*|href], [target]').length];)"),
              json::Value({"Lien SVGLien HTML", 3, 0}));

    const auto pages_ouvertes = [&] {
        auto cibles = essai::executer(io, navigateur->appeler("Target.getTargets"));
        EXPECT_TRUE(cibles);
        std::size_t n = 0;
        for (const auto& c : cibles ? (*cibles)["targetInfos"] : json::Value::array())
            n += c["type"] == "page" ? 1 : 0;
        return n;
    };
    for (const char* lien : {"svg rect", "a"}) {
        // Where the link is drawn, nothing of the program's covers it.
        const json::Value c = page(fmt::format(R"(
const e = document.querySelector('.morvelin-page [data-element-type="text"] {}');
e.scrollIntoView({{block: 'center'}});
const r = e.getBoundingClientRect();
const x = r.x + r.width / 2, y = r.y + r.height / 2;
return [x, y, r.width > 0 && r.height > 0 &&
              document.elementFromPoint(x, y)?.closest('[data-element-type]') ===
                  e.closest('[data-element-type]')];)",
                                               lien));
        ASSERT_EQ(c[2], json::Value(true)) << lien << " is hidden or covered";
        const double x = c[0].get<double>(), y = c[1].get<double>();
        SCOPED_TRACE(lien);
        cliquer(x, y);
        appuyer(x, y, {.ctrl = true});
        relacher(x, y);
        saisie("Input.dispatchMouseEvent", bouton_du_milieu("mousePressed", x, y));
        saisie("Input.dispatchMouseEvent", bouton_du_milieu("mouseReleased", x, y));
        menu_et_outils(x, y);
        // A page opened by a click is announced before the browser answers this.
        EXPECT_EQ(pages_ouvertes(), 1u);
        laisser_passer();
        EXPECT_EQ(navigateur->pages_fermees(), 0u);
    }

    // A page opened anyway, as a link's target would open it (the user's gesture lets it past
    // the pop-up blocker): closed before it loads anything.
    const auto ouvrir = essai::executer(
        io,
        navigateur->appeler(
            "Runtime.evaluate",
            {{"expression", "window.ouverte = window.open(" +
                                json::write_compact(json::Value(adresse + "ouverte")) + "); null"},
             {"userGesture", true}}));
    ASSERT_TRUE(ouvrir) << ouvrir.error().texte;
    EXPECT_TRUE(attendre_la_page("return window.ouverte === null || window.ouverte.closed;"));
    EXPECT_EQ(navigateur->pages_fermees(), 1u);
    EXPECT_EQ(pages_ouvertes(), 1u);

    EXPECT_TRUE(ecoute.requetes().empty()) << ecoute.requetes().front();
    EXPECT_EQ(ecoute.connexions(), 0);
}

// The demonstration quote printed with the ways out of a box in its first-page content and, one
// per sheet of lines, in the text block over the lines, both growing with their content (so no
// box of their own clips what they hold): outside those boxes every sheet prints
// exactly as it does with the boxes left blank, so its lines, totals, footer and folio show. The
// field that asks for the focus does not get it.
TEST_F(FragmentsDuFoyer, UneBoiteQuiDebordeNeCouvreRienHorsDeSonElementALImpression) {
    json::Value piece = devis_de_demonstration(tous_les_debordements());
    ASSERT_EQ(piece["pages"].size(), 3u);
    const json::Value couverture = piece["pages"][0];
    json::Value corps = piece["pages"][1];
    const json::Value conditions = piece["pages"][2];
    json::Value pages = json::Value::array({couverture});
    for (const Fragment& d : debordements) {
        json::Value p = corps;
        bool trouve = false;
        for (auto& e : p["elements"]) {
            if (e["id"] == "rappel-chantier") {
                e["html"] = d.html;
                e["overflow"] = "grow";
                trouve = true;
            }
        }
        ASSERT_TRUE(trouve);
        p["id"] = std::string(d.nom);
        pages.push_back(std::move(p));
    }
    pages.push_back(conditions);
    piece["pages"] = std::move(pages);
    servir("/api/document/" + std::string(id_avoir), piece);

    bouton_de_la_ligne(avoir, "PDF");
    const auto pdf = telechargements / plateforme::nom_fichier_pdf(avoir);
    ASSERT_EQ(statut_final(), "PDF enregistré : " + pdf.string());
    EXPECT_EQ(page("return document.activeElement === document.body;"), json::Value(true));

    // The same sheets with those boxes left blank, printed from the same page.
    const json::Value boites = page(boites_de_texte_par_feuille);
    const std::size_t feuilles = std::size(debordements) + 2;
    ASSERT_EQ(boites.size(), feuilles);
    ASSERT_EQ(page(R"(
for (const b of document.querySelectorAll('.morvelin-page [data-element-type="text"], ' +
                                          '.morvelin-page [data-element-type="firstPageContent"]'))
  b.style.opacity = '0';
return true;)"),
              json::Value(true));
    const auto blanc = essai::executer(io, vue::imprimer_pdf(*navigateur, "sans-texte.pdf"));
    ASSERT_TRUE(blanc) << blanc.error();

    for (std::size_t k = 1; k <= feuilles; ++k) {
        SCOPED_TRACE(k == 1 || k == feuilles ? std::string("couverture ou conditions")
                                             : std::string(debordements[k - 2].nom));
        std::string texte = texte_de_la_page(pdf, k);
        std::erase(texte, ' ');
        EXPECT_NE(texte.find(fmt::format("{}/{}", k, feuilles)), std::string::npos) << texte;
        EXPECT_EQ(
            differences_hors_des_boites(page_grise(pdf, k), page_grise(*blanc, k), boites[k - 1]),
            0u);
    }
}

// The workbench's preview of the demonstration quote's template, the ways out of a box in the
// first-page content of its cover and in the text block over the lines of its second page, both
// growing with their content: outside those boxes each page looks exactly as it does with the
// boxes left blank, so its lines, totals, footer and folio show.
TEST_F(FragmentsDuFoyer, UneBoiteQuiDebordeNeCouvreRienHorsDeSonElementDansLApercu) {
    const std::string html = tous_les_debordements();
    json::Value modele = devis_de_demonstration(html);
    json::Value donnees = modele["data"];
    modele.erase("data");
    modele["id"] = "mdl-avoir";
    json::Value pages = json::Value::array({modele["pages"][0], modele["pages"][1]});
    for (auto& e : pages[1]["elements"]) {
        if (e["id"] == "rappel-chantier") {
            e["html"] = html;
            e["overflow"] = "grow";
        }
    }
    modele["pages"] = std::move(pages);
    servir("/api/modele/mdl-avoir", modele);
    servir("/api/contenu/demo-devis.json", donnees);
    fenetre(1024, 768);
    bouton_de_la_ligne("Avoir", "Ouvrir");

    // The part of the sheet the window shows, scrolled to its top or to its bottom, and the
    // preview's boxes of household text on it, in the picture's pixels.
    const std::string boites = R"(
const feuille = document.getElementById('etabli-canvas');
feuille.scrollIntoView({{block: '{}'}});
const f = feuille.getBoundingClientRect();
const haut = Math.max(f.top, 0), bas = Math.min(f.bottom, innerHeight);
const apercu = document.querySelector('[data-testid="apercu-fidele"]');
const boites = [...apercu.querySelectorAll(
    '[data-element-type="text"], [data-element-type="firstPageContent"]')];
return {{cadre: {{x: f.left + scrollX, y: haut + scrollY, width: f.width, height: bas - haut,
                 scale: 1}},
        vue: [haut - f.top, bas - f.top, f.height],
        boites: boites.map((b) => {{
          const r = b.getBoundingClientRect();
          return [r.left - f.left, r.top - haut, r.right - f.left, r.bottom - haut];
        }})}};)";
    // The preview's boxes of household text shown (1) or left blank (0).
    const auto opacite = [&](const char* valeur) {
        ASSERT_EQ(page(fmt::format(R"(
for (const b of document.querySelectorAll(
         '[data-testid="apercu-fidele"] [data-element-type="text"], ' +
         '[data-testid="apercu-fidele"] [data-element-type="firstPageContent"]'))
  b.style.opacity = '{}';
for (let i = 0; i < 2; ++i) await new Promise((r) => requestAnimationFrame(r));
return true;)",
                                   valeur)),
                  json::Value(true));
    };
    const auto photo = [&](const json::Value& cadre) {
        auto r = essai::executer(
            io, navigateur->appeler("Page.captureScreenshot",
                                    {{"format", "png"}, {"clip", cadre}, {"fromSurface", true}}));
        EXPECT_TRUE(r) << r.error().texte;
        return r ? (*r)["data"] : json::Value("");
    };
    // How many pixels differ between the two pictures outside the boxes (widened by two pixels
    // for the shades at their edges); -1 when their sizes differ.
    const auto differences = [&](const json::Value& a, const json::Value& b,
                                 const json::Value& dans) {
        return page(fmt::format(R"(
const image = async (donnees) => {{
  const octets = Uint8Array.from(atob(donnees), (c) => c.charCodeAt(0));
  const bmp = await createImageBitmap(new Blob([octets], {{type: 'image/png'}}));
  const c = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
  c.drawImage(bmp, 0, 0);
  return c.getImageData(0, 0, bmp.width, bmp.height);
}};
const [a, b, boites] = [await image({}), await image({}), {}];
if (a.width !== b.width || a.height !== b.height) return -1;
let n = 0;
for (let y = 0; y < a.height; ++y) {{
  for (let x = 0; x < a.width; ++x) {{
    if (boites.some(([g, h, d, bas]) => x >= g - 2 && x <= d + 2 && y >= h - 2 && y <= bas + 2))
      continue;
    const i = (y * a.width + x) * 4;
    const ecart = Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) +
                  Math.abs(a.data[i + 2] - b.data[i + 2]);
    n += ecart > 120 ? 1 : 0;
  }}
}}
return n;)",
                                json::write_compact(a), json::write_compact(b),
                                json::write_compact(dans)));
    };

    const std::string montre = R"(
const a = document.querySelector('[data-testid="apercu-fidele"]');
return !!a?.querySelector('[data-element-type="{}"] input') &&
       !!a.querySelector('[data-element-type="pageNumber"]') &&
       document.getElementById('etabli-canvas').getBoundingClientRect().width > 0;)";
    for (const char* boite : {"firstPageContent", "text"}) {
        SCOPED_TRACE(boite);
        if (std::string_view(boite) == "text") {
            const auto [x, y] =
                centre_de("document.querySelectorAll('[data-testid=\"page-onglet\"]')[1]");
            cliquer(x, y);
        }
        ASSERT_TRUE(attendre_la_page(fmt::format(fmt::runtime(montre), boite)))
            << page("return document.body.innerHTML.slice(0, 2000);");
        // Two frames for the boxes' content to be drawn.
        page("for (let i = 0; i < 2; ++i) await new Promise((r) => requestAnimationFrame(r));"
             "return null;");
        // The two parts together show the whole sheet.
        double montre_jusqu_a = 0;
        for (const char* bord : {"start", "end"}) {
            const json::Value vu = page(fmt::format(fmt::runtime(boites), bord));
            ASSERT_TRUE(vu.is_object());
            EXPECT_LE(vu["vue"][0].get<double>(), montre_jusqu_a + 1) << bord;
            montre_jusqu_a = vu["vue"][1].get<double>();
            const json::Value avec = photo(vu["cadre"]);
            opacite("0");
            const json::Value sans = photo(vu["cadre"]);
            EXPECT_EQ(differences(avec, sans, vu["boites"]), json::Value(0))
                << bord << " " << json::write_compact(vu);
            opacite("1");
            if (std::string_view(bord) == "end") {
                EXPECT_GE(montre_jusqu_a, vu["vue"][2].get<double>() - 1);
            }
        }
    }
}

// Fields in a text block of the credit note's template, that ask for the focus, do not take it
// when the workbench shows the page, nor afterwards: the canvas, focused by a press on the block,
// keeps the keys (the arrow moves the block, a letter types nothing into the fields), and Tab does
// not lead into the preview.
TEST_F(FragmentsDuFoyer, UnChampDuFoyerNePrendPasLeClavier) {
    json::Value modele = du_foyer("/api/modele/mdl-avoir");
    bool trouve = false;
    for (auto& e : modele["pages"][0]["elements"]) {
        if (e["id"] == "mention-avoir") {
            e["html"] = R"(<input autofocus value="Champ"><textarea autofocus>Zone</textarea>)"
                        R"(<div contenteditable="true" autofocus>Éditable</div>)";
            trouve = true;
        }
    }
    ASSERT_TRUE(trouve);
    servir("/api/modele/mdl-avoir", modele);
    fenetre(1024, 768);
    bouton_de_la_ligne("Avoir", "Ouvrir");

    const std::string champs = R"(
const a = document.querySelector('[data-testid="apercu-fidele"]');
return [...(a?.querySelectorAll('input, textarea, [contenteditable]') ?? [])].map(
    (c) => c.value ?? c.textContent);)";
    ASSERT_TRUE(
        attendre_la_page(fmt::format("return ({})().length === 3;", "() => {" + champs + "}")))
        << page("return document.body.innerHTML.slice(0, 2000);");
    // Autofocus acts at the next frames.
    const std::string focus = R"(
for (let i = 0; i < 3; ++i) await new Promise((r) => requestAnimationFrame(r));
return document.activeElement?.id || document.activeElement?.tagName;)";
    EXPECT_EQ(page(focus), json::Value("BODY"));

    const std::string boite =
        R"(document.querySelector('[data-testid="boite-element"][data-element-id="mention-avoir"]'))";
    const auto [x, y] = centre_de(boite, essai::Defilement::AuMilieu);
    cliquer(x, y);
    EXPECT_EQ(page(focus), json::Value(std::string(designer::ID_BLOC_CANVAS)));
    const json::Value x0 = page("return " + boite + ".dataset.x;");
    touche("ArrowRight");
    touche("z");
    EXPECT_TRUE(attendre_la_page(fmt::format("return {}.dataset.x === String(Number({}) + 1);",
                                             boite, json::write_compact(x0))));
    EXPECT_EQ(page(champs), json::Value::array({"Champ", "Zone", "Éditable"}));
    EXPECT_EQ(page(focus), json::Value(std::string(designer::ID_BLOC_CANVAS)));

    touche("Tab");
    EXPECT_EQ(page("return !!document.activeElement?.closest('[data-testid=\"apercu-fidele\"]');"),
              json::Value(false));
}

} // namespace
} // namespace ormelis
