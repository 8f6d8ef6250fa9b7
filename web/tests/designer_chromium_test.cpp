// The workbench as the program shows it: the root in headless Chromium with the program's style
// sheet, the household stand-in behind it, a stored pass; the clicks go through the page, the
// drafts are read back from the data folder.
#include "designer/actions.hpp"
#include "designer/brouillons.hpp"
#include "designer/editeurs.hpp"
#include "essai_chromium.hpp"
#include "essai_designer.hpp"
#include "essai_foyer.hpp"
#include "kinds/element.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/ecrans.hpp"
#include "racine.hpp"

#include "json/sink.hpp"
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern char** environ;

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* atelier = "Modèle d'atelier";
// What the library opens the workshop template with, and so the name of its draft.
constexpr const char* id_atelier = "mdl-atelier";
// Set in the environment of the child that the crash test kills.
constexpr const char* variable_enfant = "ORMELIS_ESSAI_ETABLI_ENFANT";

// What both fixtures below do in the page.
template <class Base>
class EtabliEnPage : public essai::ChromiumSansTete<Base> {
protected:
    using essai::ChromiumSansTete<Base>::attendre_la_page;
    using essai::ChromiumSansTete<Base>::page;
    using essai::ChromiumSansTete<Base>::renderer;

    // The root under the services, on the library once its shelves are filled.
    void monter() {
        renderer->mount(
            ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services, Racine}));
        ASSERT_TRUE(attendre_la_page(ligne(atelier) + "return !!l;"));
    }

    // "Ouvrir" on the library's row of that name, then the workbench ready.
    void ouvrir(const std::string& nom) {
        ASSERT_TRUE(attendre_la_page(
            ligne(nom) +
            "if (!l) return false; [...l.querySelectorAll('button')].find(b => b.textContent "
            "=== 'Ouvrir').click(); return true;"));
        ASSERT_TRUE(attendre_la_page("return !!document.querySelector('header h1');"))
            << page("return document.body.textContent;");
    }

    // A click on the element of that test id; whether it was there.
    bool cliquer(const std::string& testid) {
        return page("const e = document.querySelector('[data-testid=\"" + testid +
                    "\"]'); if (!e) return false; e.click(); return true;") == json::Value(true);
    }

    // The elements of the stored draft of `id` with that kind name, over all pages.
    static std::size_t nombre_dans_le_brouillon(const std::string& id, std::string_view genre) {
        const auto brouillon = essai::brouillon_stocke(id);
        if (!brouillon)
            return 0;
        std::size_t n = 0;
        for (const auto& p : brouillon->pages)
            n += static_cast<std::size_t>(
                std::ranges::count_if(p.elements, [&](const kinds::TemplateElement& e) {
                    return kinds::element_type_name(e) == genre;
                }));
        return n;
    }

    plateforme::Services services = essai::services_essai();

private:
    static std::string ligne(const std::string& nom) {
        return "const l = [...document.querySelectorAll('li')].find(e => "
               "e.textContent.startsWith(" +
               json::write_compact(json::Value(nom)) + "));";
    }
};

class EtabliChromium : public EtabliEnPage<essai::FoyerApparie> {
protected:
    void SetUp() override {
        EtabliEnPage::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        plateforme::compteur_accueil.set(0);
    }

    std::vector<std::string> fichiers_etat() const {
        std::vector<std::string> noms;
        std::error_code e;
        for (const auto& f : fs::directory_iterator(domicile.dossier_donnees() / "etat", e))
            noms.push_back(f.path().filename().string());
        return noms;
    }
};

TEST_F(EtabliChromium, OuvrirMontreLaPieceEtNEcritAucunBrouillon) {
    monter();
    ouvrir(atelier);
    EXPECT_EQ(page(R"(
        const p = document.querySelector('[data-testid="piece-ouverte"]');
        const e = document.querySelector('[data-testid="enregistrer"]');
        return [p.textContent, p.title, p.getAttribute('aria-current'), !!e,
                !!document.querySelector('select'),
                document.querySelector('[data-testid="annuler"]').disabled];)"),
              json::Value({"atelier", "atelier", "page", true, false, true}));
    // The palette drawn with the program's style sheet: a toolbar, buttons in a row.
    EXPECT_EQ(page(R"(
        const p = document.querySelector('[data-testid="palette"]');
        return [p.getAttribute('role'), getComputedStyle(p).display,
                p.querySelector('[data-testid="palette-text"]').textContent];)"),
              json::Value({"toolbar", "flex", "Texte"}));
    // Opened, its lines table migrated in memory, nothing changed by the user: no draft.
    EXPECT_TRUE(fichiers_etat().empty());
}

TEST_F(EtabliChromium, LeBrouillonSuitLaPaletteEtLAnnulation) {
    monter();
    ouvrir(atelier);
    ASSERT_TRUE(cliquer("palette-text"));
    ASSERT_TRUE(tourner_jusqu_a([] { return essai::brouillon_stocke(id_atelier).has_value(); }));
    EXPECT_EQ(fichiers_etat(), std::vector<std::string>{"morvelin:brouillon:mdl-atelier.json"});

    const auto brouillon = essai::brouillon_stocke(id_atelier);
    ASSERT_TRUE(brouillon);
    EXPECT_EQ(brouillon->extra.at("id"), id_atelier);
    // The new text on the current (first) page, the obsolete lines table saved as its successor,
    // the element of an unknown kind as it was read.
    const auto& couverture = brouillon->pages.at(0).elements;
    EXPECT_EQ(kinds::element_type_name(couverture.back()), "text");
    EXPECT_EQ(nombre_dans_le_brouillon(id_atelier, "text"), 1u);
    EXPECT_EQ(nombre_dans_le_brouillon(id_atelier, "invoiceLinesTable"), 1u);
    EXPECT_EQ(nombre_dans_le_brouillon(id_atelier, "linesTable"), 0u);
    const auto source = essai::modele_de(essai::fichier_maison("modeles/atelier.json"));
    const auto inconnu = std::ranges::find_if(
        couverture, [](const kinds::TemplateElement& e) { return !e.is_known(); });
    ASSERT_NE(inconnu, couverture.end());
    EXPECT_EQ(inconnu->raw(), source.pages.at(0).elements.at(5).raw());

    // The workbench follows: undo is offered, and undoing to the template as opened deletes the
    // draft.
    ASSERT_TRUE(
        attendre_la_page("return !document.querySelector('[data-testid=\"annuler\"]').disabled;"));
    ASSERT_TRUE(cliquer("annuler"));
    ASSERT_TRUE(tourner_jusqu_a([this] { return fichiers_etat().empty(); }));
    EXPECT_EQ(page("return [document.querySelector('[data-testid=\"annuler\"]').disabled, "
                   "document.querySelector('[data-testid=\"retablir\"]').disabled];"),
              json::Value({true, false}));
}

TEST_F(EtabliChromium, LaPieceOuvreQuandLeCatalogueRepond500) {
    maison().regle("chemin=/api/contenu/base-templates.json&statut=500");
    monter();
    ouvrir("Devis DEV-2025-0142");
    EXPECT_EQ(page("return document.querySelector('[data-testid=\"piece-ouverte\"]').textContent;"),
              json::Value("devis-renovation"));
    // A document's data never reaches its draft.
    ASSERT_TRUE(cliquer("palette-logo"));
    ASSERT_TRUE(
        tourner_jusqu_a([] { return essai::brouillon_stocke("DEV-2025-0142").has_value(); }));
    EXPECT_FALSE(essai::brouillon_stocke("DEV-2025-0142")->extra.contains("data"));

    // "← Accueil" goes back to the library and leaves the draft.
    ASSERT_TRUE(cliquer("retour-bibliotheque"));
    ASSERT_TRUE(attendre_la_page("return !document.querySelector('[data-testid=\"palette\"]') "
                                 "&& document.querySelectorAll('li').length > 0;"));
    EXPECT_TRUE(essai::brouillon_stocke("DEV-2025-0142").has_value());
}

// A load that fails keeps a way back: "← Accueil", clicked with the mouse, leads back to the
// library. The failure screen used to hold its sentence alone, a dead end but for closing the
// window.
TEST_F(EtabliChromium, UnChargementEnEchecRameneALaBibliotheque) {
    maison().regle("chemin=/api/modele/" + std::string(id_atelier) + "&statut=500");
    monter();
    const auto [ox, oy] =
        centre_de("[...document.querySelectorAll('li')].find(e => e.textContent.startsWith(" +
                  json::write_compact(json::Value(atelier)) + "))?.querySelector('button')");
    appuyer(ox, oy);
    relacher(ox, oy);
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector('main p.text-destructive');"))
        << page("return document.body.textContent;");
    EXPECT_EQ(page("return document.querySelector('main p.text-destructive').textContent;"),
              json::Value("L'établi ne répond pas : HTTP 500 Internal Server Error"));
    EXPECT_EQ(page("return document.querySelector('[data-testid=\"retour-bibliotheque\"]')"
                   ".textContent;"),
              json::Value("← Accueil"));

    const auto [ax, ay] = centre("retour-bibliotheque");
    appuyer(ax, ay);
    relacher(ax, ay);
    ASSERT_TRUE(attendre_la_page(
        "return [...document.querySelectorAll('li')].some(e => e.textContent.startsWith(" +
        json::write_compact(json::Value(atelier)) + "));"));
    EXPECT_EQ(page("return !!document.querySelector('main p.text-destructive');"),
              json::Value(false));
}

// The crash: a child runs the same workbench, adds a text and is killed the moment its draft is
// on disk. The draft must read whole, and the next opening must edit it.
TEST_F(EtabliChromium, UnArretBrutalApresUneModificationLaisseUnBrouillonEntierQuiGagne) {
    std::vector<std::string> environnement;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("TMPDIR="))
            environnement.emplace_back(v);
    }
    // Its browser's profile goes with this test's home.
    environnement.push_back("TMPDIR=" + domicile.temporaires().string());
    environnement.push_back(std::string(variable_enfant) + "=1");
    essai::Programme enfant(domicile.racine(), fs::read_symlink("/proc/self/exe").string(),
                            {"--gtest_filter=EtabliEnfant.AjouteUnTextePuisAttend"}, environnement);
    ASSERT_TRUE(essai::attendre_que(
        [&] {
            return enfant.sortie().find("[enfant] modifié") != std::string::npos || enfant.fini();
        },
        90s))
        << enfant.erreur();
    ASSERT_NE(enfant.sortie().find("[enfant] modifié"), std::string::npos)
        << enfant.sortie() << enfant.erreur();
    EXPECT_EQ(enfant.arreter(SIGKILL).code, 128 + SIGKILL);

    // Whole, and alone: no temporary file left beside it.
    EXPECT_EQ(fichiers_etat(), std::vector<std::string>{"morvelin:brouillon:mdl-atelier.json"});
    const auto avant = essai::brouillon_stocke(id_atelier);
    ASSERT_TRUE(avant);
    EXPECT_EQ(nombre_dans_le_brouillon(id_atelier, "text"), 1u);

    // The next opening edits the draft: a logo added now joins the text added before the crash.
    monter();
    ouvrir(atelier);
    ASSERT_TRUE(cliquer("palette-logo"));
    ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_dans_le_brouillon(id_atelier, "logo") == 2; }));
    EXPECT_EQ(nombre_dans_le_brouillon(id_atelier, "text"), 1u);
}

// The panel of the text the palette added, typed into with the keyboard: a width is bounded only
// once the field is left, and a numeric choice is stored as a number.
TEST_F(EtabliChromium, LePanneauEcritCeQuOnTapeDansLeBrouillon) {
    monter();
    ouvrir(atelier);
    ASSERT_TRUE(cliquer("palette-text"));
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"position-w\"]');"));
    // The text the palette added, as the last draft holds it.
    auto texte_du_brouillon = [] {
        const auto brouillon = essai::brouillon_stocke(id_atelier);
        std::optional<kinds::TemplateElement> e;
        if (brouillon && !brouillon->pages.empty() && !brouillon->pages[0].elements.empty())
            e = brouillon->pages[0].elements.back();
        return e;
    };
    auto largeur_du_brouillon = [&] {
        auto e = texte_du_brouillon();
        return e ? designer::geometrie_element(*e).w : -1.0;
    };

    auto taper_largeur = [&](std::string_view chiffres) {
        const auto [x, y] = centre("position-w");
        appuyer(x, y);
        relacher(x, y);
        // Emptied from the end: an empty field sends nothing.
        touche("End");
        for (int i = 0; i < 4; ++i)
            touche("Backspace");
        for (char c : chiffres)
            touche(std::string(1, c));
    };
    // What the field and the focus show and what the draft holds, for a failure.
    auto etat = [&] {
        return fmt::format("field and focus {}, draft's width {}",
                           page(R"(const a = document.activeElement;
                    return [document.querySelector('[data-testid="position-w"]').value,
                            a ? (a.dataset.testid || a.id || a.tagName) : null];)")
                               .dump(),
                           largeur_du_brouillon());
    };
    taper_largeur("25");
    // "2" is below the minimum of 5 and held back; "25" goes out whole.
    ASSERT_TRUE(tourner_jusqu_a([&] { return largeur_du_brouillon() == 25; })) << etat();
    EXPECT_EQ(page("return document.querySelector('[data-testid=\"position-w\"]').value;"),
              json::Value("25"));
    touche("Tab");
    taper_largeur("1");
    touche("Tab");
    ASSERT_TRUE(tourner_jusqu_a([&] { return largeur_du_brouillon() == 5; })) << etat();
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('[data-testid=\"position-w\"]').value === '5';"))
        << etat();

    // The size select shows the stored 9 as its option "9"; two steps down choose "12".
    auto taille_du_brouillon = [&] {
        auto e = texte_du_brouillon();
        return e ? designer::lire_config(*e, "fontSize") : std::nullopt;
    };
    auto etat_taille = [&] {
        const auto taille = taille_du_brouillon();
        return fmt::format("select and focus {}, draft's size {}",
                           page(R"(const a = document.activeElement;
                    return [document.querySelector('[data-testid="champ-fontSize"]')?.value ?? null,
                            a ? (a.dataset.testid || a.id || a.tagName) : null];)")
                               .dump(),
                           taille ? taille->dump() : std::string("(none)"));
    };
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('[data-testid=\"champ-fontSize\"]')?.value === '9';"))
        << etat_taille();
    page("document.querySelector('[data-testid=\"champ-fontSize\"]').focus(); return true;");
    touche("ArrowDown");
    touche("ArrowDown");
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto taille = taille_du_brouillon();
        return taille && taille->is_number() && taille->get<double>() == 12;
    })) << etat_taille();
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('[data-testid=\"champ-fontSize\"]').value === '12';"))
        << etat_taille();
}

// A text field cleared with the keyboard and the variables' "Réinitialiser aux défauts" clicked:
// the draft loses the key, and keeps the mapping present and empty.
TEST_F(EtabliChromium, LePanneauRetireUneCleVideeEtRemetLesVariablesAZero) {
    monter();
    ouvrir(atelier);
    // The element of that id on the cover page, as the last draft holds it.
    auto du_brouillon = [](std::string_view id) {
        const auto brouillon = essai::brouillon_stocke(id_atelier);
        std::optional<kinds::TemplateElement> e;
        if (brouillon && !brouillon->pages.empty())
            for (const auto& x : brouillon->pages[0].elements)
                if (designer::lire_config_texte(x, "id") == id)
                    e = x;
        return e;
    };
    // A click in the middle of what the selector names, brought into view first.
    auto cliquer_sur = [&](const std::string& selecteur) {
        const auto [x, y] =
            centre_de("document.querySelector(" + json::write_compact(json::Value(selecteur)) + ")",
                      essai::Defilement::AuMilieu);
        appuyer(x, y);
        relacher(x, y);
    };

    // The title's prefix, emptied from the keyboard: the key leaves the element.
    cliquer_sur("[data-element-id=\"titre-atelier\"]");
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('[data-testid=\"champ-prefix\"]')?.value === 'Facture';"));
    cliquer_sur("[data-testid=\"champ-prefix\"]");
    touche("a", {.ctrl = true});
    touche("Backspace");
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e = du_brouillon("titre-atelier");
        return e && !designer::lire_config(*e, "prefix") && designer::geometrie_element(*e).w == 94;
    }));
    // The rest of the element as it was, and the field left empty.
    EXPECT_EQ(designer::lire_config(*du_brouillon("titre-atelier"), "showCode"), json::Value(true));
    EXPECT_EQ(page("return document.querySelector('[data-testid=\"champ-prefix\"]').value;"),
              json::Value(""));
    touche("Tab");

    // The company block: its reset waits for a mapping to undo; a variable hidden gives one.
    cliquer_sur("[data-element-id=\"entreprise-atelier\"]");
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('[data-testid=\"variables-reset\"]')?.disabled === true;"));
    cliquer_sur("[data-testid=\"variable-phone\"]");
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e = du_brouillon("entreprise-atelier");
        auto m = e ? designer::lire_config(*e, "variableMappings") : std::nullopt;
        return m == json::Value::parse(R"({"phone": {"visible": false}})");
    }));
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('[data-testid=\"variables-reset\"]').disabled === false;"));
    cliquer_sur("[data-testid=\"variables-reset\"]");
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e = du_brouillon("entreprise-atelier");
        auto m = e ? designer::lire_config(*e, "variableMappings") : std::nullopt;
        return m && m->is_object() && m->empty();
    }));
    // Every row visible again, the reset spent.
    ASSERT_TRUE(attendre_la_page(R"(
        return document.querySelector('[data-testid="variables-reset"]').disabled &&
               document.querySelector('[data-testid="variable-phone"]').checked;)"));
}

// Control+Z pressed three times from a prefix field of the client's panel, with real keys at
// 1,024 × 768: three keystrokes undone. The first closes the panel, as an undo clears the
// selection, and the canvas takes the focus its field had, so that the next presses go on
// undoing there; Control+Y then redoes. Regression: the focus fell on the page's body and the
// next presses reached nothing.
TEST_F(EtabliChromium, TroisCtrlZDepuisUnChampDuPanneauDefontTroisEtapes) {
    fenetre(1024, 768);
    monter();
    ouvrir(atelier);
    // The city's prefix in the client block of the last draft; "(aucun)" when it has none.
    auto prefixe_ville = [] {
        const auto brouillon = essai::brouillon_stocke(id_atelier);
        if (brouillon && !brouillon->pages.empty())
            for (const auto& e : brouillon->pages[0].elements)
                if (designer::lire_config_texte(e, "id") == "client-atelier") {
                    auto m = designer::lire_config(e, "variableMappings");
                    const auto* ville = m ? json::member(*m, "city") : nullptr;
                    const auto* libelle = ville ? json::member(*ville, "label") : nullptr;
                    if (libelle && libelle->is_string())
                        return libelle->get<std::string>();
                }
        return std::string("(aucun)");
    };
    auto cliquer_sur = [&](const std::string& selecteur) {
        const auto [x, y] =
            centre_de("document.querySelector(" + json::write_compact(json::Value(selecteur)) + ")",
                      essai::Defilement::AuMilieu);
        appuyer(x, y);
        relacher(x, y);
    };
    // Where the focus is, and whether the panel is shown, for the failures.
    const std::string ou = R"(const a = document.activeElement;
        return [a ? (a.id || a.dataset.testid || a.tagName) : null,
                !!document.querySelector('[data-testid="panneau-element"]')];)";
    const std::string sur_la_toile =
        "return document.activeElement?.id === 'etabli-canvas-bloc' && "
        "!document.querySelector('[data-testid=\"panneau-element\"]');";

    const std::string client = R"([data-testid="boite-element"][data-element-id="client-atelier"])";
    cliquer_sur(client);
    ASSERT_TRUE(attendre_la_page(
        "return !!document.querySelector('[data-testid=\"variable-label-city\"]');"));
    cliquer_sur("[data-testid=\"variable-label-city\"]");
    for (const char* c : {"V", "i", "l", "l", "e"})
        touche(c);
    ASSERT_TRUE(tourner_jusqu_a([&] { return prefixe_ville() == "Ville"; })) << prefixe_ville();

    touche("z", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return prefixe_ville() == "Vill"; })) << prefixe_ville();
    ASSERT_TRUE(attendre_la_page(sur_la_toile)) << page(ou).dump();
    touche("z", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return prefixe_ville() == "Vil"; })) << prefixe_ville();
    touche("z", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return prefixe_ville() == "Vi"; })) << prefixe_ville();
    EXPECT_TRUE(attendre_la_page(sur_la_toile)) << page(ou).dump();
    // Two keystrokes left to undo, three to redo: "Annuler" and "Rétablir" both offered.
    const std::string boutons = "[document.querySelector('[data-testid=\"annuler\"]').disabled, "
                                "document.querySelector('[data-testid=\"retablir\"]').disabled]";
    EXPECT_TRUE(attendre_la_page("const [a, r] = " + boutons + "; return !a && !r;"))
        << page("return " + boutons + ";").dump();
    // Redo goes on from the canvas as well.
    touche("y", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return prefixe_ville() == "Vil"; })) << prefixe_ville();
    // Three more presses undo the three keystrokes left, the first "V" included: back to the
    // template as opened, whose draft goes.
    for (const char* attendu : {"Vi", "V", "(aucun)"}) {
        touche("z", {.ctrl = true});
        ASSERT_TRUE(tourner_jusqu_a([&] { return prefixe_ville() == attendu; }))
            << attendu << " / " << prefixe_ville();
    }
    // The press that selected the block left a step of its own, as any press on a box does:
    // "Annuler" is still offered, and one more Control+Z undoes it; then it no longer is.
    EXPECT_TRUE(attendre_la_page("const [a, r] = " + boutons + "; return !a && !r;"))
        << page("return " + boutons + ";").dump();
    touche("z", {.ctrl = true});
    EXPECT_TRUE(attendre_la_page("const [a, r] = " + boutons + "; return a && !r;"))
        << page("return " + boutons + ";").dump();
    EXPECT_EQ(prefixe_ville(), "(aucun)");
}

// Every prefix field of the variables' list lies inside its bordered box, short of its right
// padding, at the window's two widths. Regression: each ran 1 px past it (998 vs 997 px at
// 1,024), its own width of 20 characters stopping it from shrinking into its row.
TEST_F(EtabliChromium, LesChampsDesVariablesTiennentDansLeurCadre) {
    monter();
    ouvrir(atelier);
    // The fields that go past the content edge of their box, with their edges and the box's.
    const std::string debordes = R"(
const f = [];
for (const c of document.querySelectorAll('[data-testid="panneau-element"] input[data-testid^="variable-label-"]')) {
  const cadre = c.closest('[data-testid^="champ-"]');
  const s = getComputedStyle(cadre);
  const b = cadre.getBoundingClientRect();
  const r = c.getBoundingClientRect();
  const gauche = b.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
  const droite = b.right - parseFloat(s.borderRightWidth) - parseFloat(s.paddingRight);
  if (r.left < gauche - 0.01 || r.right > droite + 0.01)
    f.push(`${c.dataset.testid}: ${r.left}..${r.right} in ${gauche}..${droite}`);
}
return [document.querySelectorAll('[data-testid^="variable-label-"]').length, f];)";
    for (const int largeur : {1024, 1280}) {
        SCOPED_TRACE(largeur);
        fenetre(largeur, 768);
        for (const char* element : {"client-atelier", "entreprise-atelier"}) {
            const auto [x, y] = centre_de(fmt::format(R"(document.querySelector(
                    '[data-testid="boite-element"][data-element-id="{}"]'))",
                                                      element),
                                          essai::Defilement::AuMilieu);
            appuyer(x, y);
            relacher(x, y);
            ASSERT_TRUE(attendre_la_page(fmt::format(
                R"(return document.querySelector('[data-testid="panneau-element"]')
                       ?.querySelector('[data-testid="champ-variableMappings"]') !== null &&
                   document.querySelector(
                       '[data-element-id="{}"] [data-testid="poignee-se"]') !== null;)",
                element)));
            const json::Value vu = page(debordes);
            ASSERT_TRUE(vu.is_array() && vu.size() == 2) << vu.dump();
            EXPECT_GT(vu[0].get<int>(), 0) << element;
            EXPECT_EQ(vu[1], json::Value::array()) << element << ": " << vu.dump();
        }
    }
}

// In the page: every field key of the element's panel (the names of a block's variables, a
// stored colour) read whole: each of its lines inside its own box and drawn there, under nothing
// else. Declares `cles_coupees`, the faults, as text.
constexpr const char* CLES_ENTIERES = R"(
const cles_coupees = (() => {
  const f = [];
  for (const e of document.querySelectorAll('[data-testid="panneau-element"] .font-mono')) {
    if (!e.textContent.trim()) continue;
    e.scrollIntoView({block: 'nearest'});
    const b = e.getBoundingClientRect();
    const plage = document.createRange();
    plage.selectNodeContents(e);
    for (const r of [...plage.getClientRects()].filter((r) => r.width > 0)) {
      const dessus = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (r.left < b.left - 0.5 || r.right > b.right + 0.5 || r.top < b.top - 0.5 ||
          r.bottom > b.bottom + 0.5 || !dessus || !e.contains(dessus)) {
        f.push(`key ${e.textContent} beyond its box or under ${dessus ? dessus.tagName : 'nothing'}`);
        break;
      }
    }
  }
  return f;
})();
)";

// Every screen of the workbench at 1,024 × 768, by real clicks: each household template and
// piece, each of its pages, each of its boxes with its panel, the shared elements; then the
// catalogue, with a site block added from the palette. Nowhere a name of the document model (a
// page type, a kind), nowhere a text cut, nowhere a field key cut (regression:
// "directPaymentsB…", "warrantyRetenti…" ran under their label fields). Each box selected while
// the panel of the one before is scrolled down opens its own panel at the top.
TEST_F(EtabliChromium, AucunNomDuModeleNiTexteCoupeA1024) {
    fenetre(1024, 768);
    const std::string controle = std::string(essai::TEXTES_ENTIERS) +
                                 essai::noms_du_modele_en_vue() + CLES_ENTIERES +
                                 "return [textes_coupes, noms_vus, cles_coupees];";
    const json::Value rien =
        json::Value({json::Value::array(), json::Value::array(), json::Value::array()});
    auto verifier = [&](const std::string& ou) {
        const json::Value fautes = page(controle);
        EXPECT_EQ(fautes, rien) << ou << ": " << json::write_compact(fautes);
    };
    auto cliquer_sur = [&](const std::string& expression) {
        const auto [x, y] = centre_de(expression, essai::Defilement::AuMilieu);
        appuyer(x, y);
        relacher(x, y);
    };
    auto nombre = [&](const char* selecteur) {
        return page(fmt::format("return document.querySelectorAll('{}').length;", selecteur))
            .get<std::size_t>();
    };
    // Each page of the open template, each box of the page with its panel, the shared view.
    auto parcourir = [&](const std::string& nom) {
        const std::size_t pages = nombre("[data-testid=\"page-onglet\"]");
        ASSERT_GT(pages, 0u) << nom;
        for (std::size_t p = 0; p < pages; ++p) {
            cliquer_sur(
                fmt::format("document.querySelectorAll('[data-testid=\"page-onglet\"]')[{}]", p));
            ASSERT_TRUE(attendre_la_page(
                fmt::format("return document.querySelectorAll('[data-testid=\"page-onglet\"]')[{}]"
                            ".getAttribute('aria-current') === 'true';",
                            p)));
            verifier(fmt::format("{}, page {}", nom, p + 1));
            const std::size_t boites = nombre("[data-testid=\"boite-element\"]");
            for (std::size_t b = 0; b < boites; ++b) {
                const std::string boite = fmt::format(
                    "document.querySelectorAll('[data-testid=\"boite-element\"]')[{}]", b);
                // The panel shown, scrolled to its end: whether it went down.
                const bool defile = page(R"(
const p = document.querySelector('[data-testid="panneau-element"]');
if (!p) return false;
p.scrollTop = p.scrollHeight;
return p.scrollTop > 0;)") == json::Value(true);
                cliquer_sur(boite);
                // Selected, its handles drawn: its panel came in the same pass.
                ASSERT_TRUE(attendre_la_page(
                    "return !!" + boite +
                    ".querySelector('[data-testid=\"poignee-se\"]') && "
                    "!!document.querySelector('[data-testid=\"panneau-element\"]');"));
                if (defile) {
                    EXPECT_EQ(page("return document.querySelector("
                                   "'[data-testid=\"panneau-element\"]').scrollTop;"),
                              json::Value(0))
                        << nom << ", page " << p + 1 << ", box " << b + 1;
                }
                verifier(fmt::format("{}, page {}, box {} ({})", nom, p + 1, b + 1,
                                     page("return " + boite + ".dataset.elementType;").dump()));
            }
        }
        cliquer_sur("document.querySelector('[data-testid=\"vue-masque\"]')");
        ASSERT_TRUE(attendre_la_page("return document.querySelector('[data-testid=\"vue-masque\"]')"
                                     ".getAttribute('aria-current') === 'true';"));
        verifier(nom + ", shared elements");
    };

    monter();
    verifier("library");
    // The workshop's own kind reads as what it is, its name given beside it.
    for (const char* nom : {atelier, "Cahier en quatre pages",
                            "Devis DEV-2025-0142 — Rénovation appartement Vasseur"}) {
        SCOPED_TRACE(nom);
        ouvrir(nom);
        ASSERT_NO_FATAL_FAILURE(parcourir(nom));
        if (std::string_view(nom) == atelier) {
            cliquer_sur("document.querySelectorAll('[data-testid=\"page-onglet\"]')[0]");
            ASSERT_TRUE(attendre_la_page(
                "return document.querySelectorAll('[data-testid=\"page-onglet\"]')[0]"
                ".getAttribute('aria-current') === 'true';"));
            const std::string tampon =
                R"(document.querySelector('[data-testid="boite-element"][data-element-type="tamponAtelier"]'))";
            cliquer_sur(tampon);
            ASSERT_TRUE(attendre_la_page(
                "return !!document.querySelector('[data-testid=\"panneau-genre\"]');"));
            EXPECT_EQ(page(R"(return [
                document.querySelector('[data-testid="panneau-element"] h2').textContent,
                document.querySelector('[data-testid="panneau-genre"]').textContent,
                )" + tampon +
                           ".querySelector('[data-testid=\"libelle-boite\"]').textContent];"),
                      json::Value({"Élément non reconnu", "Type propre au foyer : tamponAtelier",
                                   "Élément non reconnu · tamponAtelier"}));
        }
        EXPECT_EQ(page("return document.querySelector('[role=\"application\"]')"
                       ".getAttribute('aria-label');"),
                  json::Value("Mise en page du document"));
        ASSERT_TRUE(cliquer("retour-bibliotheque"));
        ASSERT_TRUE(attendre_la_page("return !document.querySelector('header nav');"));
    }
    // The demonstration catalogue, by its button.
    ASSERT_TRUE(attendre_la_page(
        "const b = [...document.querySelectorAll('button')].find(b => b.textContent === "
        "'Ouvrir le catalogue de démonstration'); if (!b) return false; b.click(); return true;"));
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector('header h1');"));
    cliquer_sur("document.querySelector('[data-testid=\"palette-siteInfo\"]')");
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-element-type=\"siteInfo\"]');"));
    ASSERT_NO_FATAL_FAILURE(parcourir("catalogue"));
}

class SansFoyer : public ::testing::Test {};

// The child of the crash test, run only by it: the home, the stand-in and the pass are the
// parent's, through the environment it inherits.
class EtabliEnfant : public EtabliEnPage<SansFoyer> {
protected:
    void SetUp() override {
        if (std::getenv(variable_enfant) == nullptr)
            GTEST_SKIP() << "run by EtabliChromium.UnArretBrutal… as its child";
        EtabliEnPage::SetUp();
    }
};

TEST_F(EtabliEnfant, AjouteUnTextePuisAttend) {
    monter();
    ouvrir(atelier);
    ASSERT_TRUE(cliquer("palette-text"));
    ASSERT_TRUE(tourner_jusqu_a([] { return nombre_dans_le_brouillon(id_atelier, "text") == 1; }));
    std::fputs("[enfant] modifié\n", stdout);
    std::fflush(stdout);
    // Working on until the parent kills it.
    (void)tourner_jusqu_a([] { return false; }, 120s);
}

} // namespace
} // namespace ormelis
