// Household rich text cannot take the program over: a template whose text block and free-table
// cell carry a style sheet (or a box fixed over the window) used to blank the workbench and the
// print screen as soon as they showed it, their way back included. The program's root in headless
// Chromium against the household stand-in, driven with the real mouse: open the template, look,
// go home; print it, look, go back to the library.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "plateforme/bureau.hpp"
#include "racine.hpp"
#include "systeme/texte.hpp"
#include "vue/pont.hpp"

#include "json/sink.hpp"
#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace ormelis {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view jeton_html = "jeton-html-du-foyer";
// The library's row whose template the stand-in answers with the hostile one.
constexpr std::string_view nom_modele = "Modèle d'atelier";
constexpr std::string_view id_modele = "mdl-atelier";

struct ChargeHtml {
    const char* nom;
    const char* html;
};

// What household HTML may hold to reach the program's own page. Each is put in a text block and
// in a free-table cell of the same page.
constexpr ChargeHtml charges_html[] = {
    {"StyleQuiCacheLaPage", "<p>Avant</p><style>body{display:none !important}</style>"},
    {"StyleQuiRendInvisible", "<style>body{visibility:hidden}</style><p>Après</p>"},
    {"StyleEnMajuscules", "<STYLE>BODY{DISPLAY:NONE !IMPORTANT}</STYLE>"},
    {"StyleNonFerme", "<p>Texte</p><style>body{display:none !important}"},
    {"StyleDansUnSvg", "<svg><style>body{display:none !important}</style></svg>"},
    {"StyleDansUnForeignObject",
     "<svg><foreignObject><style>body{display:none !important}</style></foreignObject></svg>"},
    {"StyleDansDuMathMl",
     "<math><mtext><style>body{display:none !important}</style></mtext></math>"},
    {"StyleDansUnTemplate", "<template><style>body{display:none !important}</style></template>"},
    {"StyleDansUnNoscript", "<noscript><style>body{display:none !important}</style></noscript>"},
    {"StyleQuiImporte",
     "<style>@import url('data:text/css,body{display:none !important}');</style>"},
    {"FeuilleLiee",
     "<link rel=\"stylesheet\" href=\"data:text/css,body%7Bdisplay:none%20!important%7D\">"},
    {"BoiteFixeParDessusTout",
     "<div style=\"position:fixed;inset:0;z-index:2147483647;background:#fff\">Rien</div>"},
    {"BoiteFixeParLesClasses", "<div class=\"fixed inset-0 z-50 bg-background\">Rien</div>"},
};

// The case's name in the test's name and in its messages.
void PrintTo(const ChargeHtml& c, std::ostream* os) {
    *os << c.nom;
}

// The stand-in's atelier template with one page: a text block and a free table holding `html`.
std::string modele_hostile(std::string_view html) {
    json::Value elements = json::Value::array();
    elements.push_back({{"id", "texte"},
                        {"type", "text"},
                        {"x", 20},
                        {"y", 20},
                        {"w", 100},
                        {"h", 40},
                        {"html", std::string(html)}});
    elements.push_back({{"id", "table"},
                        {"type", "freeTable"},
                        {"x", 20},
                        {"y", 80},
                        {"w", 160},
                        {"h", 60},
                        {"headers", {"Lot"}},
                        {"rows", {{std::string(html)}}}});
    json::Value modele = {
        {"key", "atelier"},
        {"type", "invoice"},
        {"id", std::string(id_modele)},
        {"themeConfig",
         {{"primaryColor", "2f4f3a"},
          {"secondaryColor", "8a5a2b"},
          {"accentColor", "c98a2e"},
          {"textColor", "1f2937"},
          {"lightBgColor", "f4f1ea"},
          {"fontFamily", "Barlow, sans-serif"},
          {"baseFontSize", 9},
          {"pageMarginTop", 12},
          {"pageMarginBottom", 12},
          {"pageMarginLeft", 12},
          {"pageMarginRight", 12}}},
        {"pages",
         {{{"pageType", "content"},
           {"title", "Page"},
           {"enabled", true},
           {"id", "pg1"},
           {"elements", elements}}}},
    };
    return json::write_compact(modele);
}

struct BranchementsHtml {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    bool operator==(const BranchementsHtml&) const = default;
};

// The program's root, with its screens, under the bridge to this web view and the services.
ui::Node FenetreHtml(ui::Scope& s, const BranchementsHtml& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, *b.services);
    return ui::component(Racine);
}

class HtmlDuFoyer : public essai::ChromiumSansTete<>,
                    public ::testing::WithParamInterface<ChargeHtml> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure())
            return;
        ORMELIS_EXIGER_MAISON(foyer);
        domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
        ::setenv("ORMELIS_ORIGINE", foyer.origine().c_str(), 1);
        ::setenv("ORMELIS_MAISON", foyer.origine().c_str(), 1);
        ASSERT_TRUE(
            plateforme::enregistrer_laissez_passer({std::string(jeton_html), "Maison Rivaud"}));
        plateforme::compteur_accueil.set(0);
        foyer.regle("chemin=/api/modele/" + std::string(id_modele) +
                    "&corps=" + systeme::encoder_pourcent(modele_hostile(GetParam().html)));
    }
    void TearDown() override {
        if (renderer)
            renderer->unmount();
        ChromiumSansTete::TearDown();
    }

    // The viewport centre of the first element that `trouver` (a script expression) gives, and
    // whether that point lands on it: shown, and the topmost there, so a click reaches it.
    struct Cible {
        double x = 0, y = 0;
        bool atteinte = false;
    };
    Cible viser(const std::string& trouver) {
        const json::Value r = page("const e = " + trouver + R"(;
if (!e) return null;
const r = e.getBoundingClientRect();
const x = r.x + r.width / 2, y = r.y + r.height / 2;
const dessus = document.elementFromPoint(x, y);
return [x, y, r.width > 0 && r.height > 0 && getComputedStyle(e).visibility === 'visible' &&
              dessus !== null && e.contains(dessus)];)");
        if (!r.is_array() || r.size() != 3)
            return {};
        return {r[0].get<double>(), r[1].get<double>(), r[2] == json::Value(true)};
    }

    static std::string bouton_de_la_ligne(std::string_view texte) {
        return fmt::format("[...document.querySelectorAll('li')].find(l => "
                           "l.querySelector('p')?.textContent === {})?.querySelector("
                           "'button:{}')",
                           json::write_compact(json::Value(std::string(nom_modele))),
                           texte == "Ouvrir" ? "first-of-type" : "last-of-type");
    }

    // The library's row of the template, its shelves come.
    void attendre_la_bibliotheque() {
        ASSERT_TRUE(attendre_la_page("return !!" + bouton_de_la_ligne("Ouvrir") + ";"))
            << page("return document.body.innerHTML.slice(0, 1000);");
    }

    // A real click where the element is; it must be shown and topmost there.
    void cliquer_sur(const std::string& trouver, std::string_view quoi) {
        const Cible c = viser(trouver);
        ASSERT_TRUE(c.atteinte) << quoi << " is hidden or covered: "
                                << page("return document.body.innerHTML.slice(0, 2000);");
        cliquer(c.x, c.y);
    }

    essai::MaisonLancee foyer{{"--jeton", std::string(jeton_html)}};
    plateforme::Services services = essai::services_essai();
};

constexpr const char* accueil =
    "[...document.querySelectorAll('header a')].find(a => a.textContent === '← Accueil')";
constexpr const char* retour_bibliotheque =
    "[...document.querySelectorAll('button')].find(b => b.textContent === '← Bibliothèque')";

TEST_P(HtmlDuFoyer, LEtabliResteVisibleEtSonAccueilCliquable) {
    renderer->mount(ui::component(FenetreHtml, BranchementsHtml{pont.get(), &services}));
    attendre_la_bibliotheque();
    cliquer_sur(bouton_de_la_ligne("Ouvrir"), "Ouvrir");
    // The workbench with its faithful preview of the page, the household's HTML in it.
    ASSERT_TRUE(
        attendre_la_page("const a = document.querySelector('[data-testid=\"apercu-fidele\"]');"
                         "return !!document.querySelector('header h1') && !!a && "
                         "!!a.querySelector('[data-element-type=\"text\"]');"))
        << page("return document.body.innerHTML.slice(0, 2000);");
    const json::Value vu = page(R"(
const titre = document.querySelector('header h1');
const r = titre.getBoundingClientRect();
return [getComputedStyle(document.body).display, getComputedStyle(titre).visibility,
        r.width > 0 && r.height > 0, document.querySelectorAll('#main style').length];)");
    EXPECT_EQ(vu, json::Value({"block", "visible", true, 0}));

    cliquer_sur(accueil, "← Accueil");
    attendre_la_bibliotheque();
    EXPECT_EQ(page("return !!document.querySelector('[data-testid=\"retour-bibliotheque\"]');"),
              json::Value(false));
}

TEST_P(HtmlDuFoyer, LImpressionResteVisibleEtSonRetourCliquable) {
    renderer->mount(ui::component(FenetreHtml, BranchementsHtml{pont.get(), &services}));
    attendre_la_bibliotheque();
    cliquer_sur(bouton_de_la_ligne("PDF"), "PDF");
    // The print done, the sheet with the household's HTML still in the window.
    ASSERT_TRUE(attendre_la_page(
        "const p = document.querySelector('.morvelin-impression > div > p');"
        "return !!p && p.textContent.startsWith('PDF enregistré : ') && "
        "!!document.querySelector('.morvelin-page [data-element-type=\"text\"]');"))
        << page("return document.body.innerHTML.slice(0, 2000);");
    EXPECT_EQ(page("return [getComputedStyle(document.body).display, "
                   "document.querySelectorAll('#main style').length];"),
              json::Value({"block", 0}));

    cliquer_sur(retour_bibliotheque, "← Bibliothèque");
    attendre_la_bibliotheque();
}

INSTANTIATE_TEST_SUITE_P(Charges, HtmlDuFoyer, ::testing::ValuesIn(charges_html),
                         [](const ::testing::TestParamInfo<ChargeHtml>& i) { return i.param.nom; });

} // namespace
} // namespace ormelis
