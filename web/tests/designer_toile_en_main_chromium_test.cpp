// The canvas in a user's hands: what a new user trips over when the mouse and the keys are real.
// The workbench in headless Chromium with the program's style sheet and the version badge, the
// 40-block template served by the household stand-in; after each input the page and the draft
// are read back once the program has answered, never after a pause.
#include "designer/boites.hpp"
#include "designer/canvas.hpp"
#include "designer/chargement.hpp"
#include "designer/ecran.hpp"
#include "designer/etat.hpp"
#include "essai_designer.hpp"
#include "essai_toile.hpp"
#include "racine.hpp"

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ormelis {
namespace {

using designer::Geometrie;
using essai::Cadre;
using essai::Feuille;

// The designer screen as the root shows it: the workbench, then the version badge over it.
ui::Node EtabliEtVersion(ui::Scope&) {
    return ui::fragment({ui::component(designer::Etabli), ui::component(Version)});
}

class ToileEnMain : public essai::ToileEnPage {
protected:
    std::vector<std::string> polices_de_la_machine();

    // One turn of the mouse wheel at (x, y), downwards by `dy` pixels.
    void molette(double x, double y, double dy) {
        saisie("Input.dispatchMouseEvent", json::Value{{"type", "mouseWheel"},
                                                       {"x", x},
                                                       {"y", y},
                                                       {"deltaX", 0},
                                                       {"deltaY", dy},
                                                       {"pointerType", "mouse"}});
    }
};

constexpr const char* case_guides = "document.getElementById('bascule-guides')";

// The tab of the pages bar whose title starts with that text.
std::string onglet(std::string_view titre) {
    return fmt::format("[...document.querySelectorAll('[data-testid=\"page-onglet\"]')]"
                       ".find(b => b.textContent.startsWith('{}'))",
                       titre);
}

TEST_F(ToileEnMain, UnClicDroitNArmeAucunGlissement) {
    monter(EtabliEtVersion);
    const auto avant = geometries_sauf("");
    const Geometrie e16 = boite("e16");

    // The right press selects the box and opens the menu; a click on the overlay closes it.
    clic_droit_sur("e16");
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    EXPECT_EQ(boite_choisie(), "e16");
    cliquer(4, 4);
    ASSERT_TRUE(tourner_jusqu_a([&] { return !menu_ouvert(); }));
    EXPECT_EQ(page("return document.getElementById('etabli-canvas').className"
                   ".includes('cursor-grabbing');"),
              json::Value(false));
    apres_panneau(true); // e16's panel, beside the sheet that stays as it was

    // The left button pressed on an empty part of the sheet, 50 px of moves, the release.
    const double x = feuille.px_x(46), y = feuille.px_y(40);
    appuyer(x, y);
    for (int i = 1; i <= 5; ++i)
        glisser(x + 10 * i, y);
    relacher(x + 50, y);
    // The press on the background ended the selection: once the page shows it, every move has
    // been answered too.
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite_choisie().empty(); }));
    EXPECT_EQ(geometries_sauf(""), avant);
    EXPECT_EQ(boite("e16"), e16);
    if (const auto brouillon = dans_le_brouillon(0, "e16")) {
        EXPECT_EQ(designer::geometrie_element(*brouillon), e16);
    }
}

TEST_F(ToileEnMain, LaBoiteResteSousLePointeurDeLaPressionAuRelachement) {
    // A block of its own at each width: the draft keeps where the last one went.
    const std::pair<int, const char*> cas[] = {
        {900, "e20"}, {1100, "e21"}, {1280, "e22"}, {1600, "e23"}};
    for (const auto& [largeur, id] : cas) {
        SCOPED_TRACE(largeur);
        fenetre(largeur);
        monter(EtabliEtVersion);
        ASSERT_EQ(boite_choisie(), "");
        // The guides off: a move of whole millimetres lands on whole millimetres.
        cliquer_au_centre(case_guides);
        ASSERT_TRUE(attendre_la_page("return !document.getElementById('bascule-guides').checked;"));

        // The press selects the block and shows its panel beside the sheet, then 20 × 15 mm of
        // moves.
        const Feuille avant = feuille_maintenant();
        const Cadre b0 = cadre_boite(id);
        const double px = b0.x + 0.3 * b0.largeur, py = b0.y + 0.5 * b0.hauteur;
        const Geometrie g0 = boite(id);
        appuyer(px, py);
        const double dx = 20 / 210.0 * avant.largeur, dy = 15 / 297.0 * avant.hauteur;
        for (int i = 1; i <= 10; ++i)
            glisser(px + dx * i / 10, py + dy * i / 10);
        const Geometrie attendu{g0.x + 20, g0.y + 15, g0.w, g0.h};
        ASSERT_TRUE(tourner_jusqu_a([&] { return boite(id) == attendu; }))
            << boite(id).x << " " << boite(id).y;
        EXPECT_EQ(boite_choisie(), id);
        const Cadre b1 = cadre_boite(id);
        EXPECT_NEAR((px + dx) - b1.x, px - b0.x, 1);
        EXPECT_NEAR((py + dy) - b1.y, py - b0.y, 1);
        EXPECT_EQ(feuille_maintenant(), avant);
        relacher(px + dx, py + dy);
        EXPECT_TRUE(brouillon_tient(0, id, attendu));
        // Released, the block is still under the pointer where it was pressed.
        ASSERT_NO_FATAL_FAILURE(apres_panneau(true));
        const Cadre b3 = cadre_boite(id);
        EXPECT_NEAR((px + dx) - b3.x, px - b0.x, 0.5);
        EXPECT_NEAR((py + dy) - b3.y, py - b0.y, 0.5);

        // The menu opens at the pointer: below it when the window has room, above it otherwise.
        const Cadre b2 = cadre_boite("e15");
        clic_droit(b2.x + 5, b2.y + 5);
        ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
        const Cadre menu = cadre("document.querySelector('[data-testid=\"menu-contextuel\"]')");
        EXPECT_NEAR(menu.x, b2.x + 5, 1);
        const bool place_dessous =
            b2.y + 5 + menu.hauteur <= page("return innerHeight;").get<double>();
        EXPECT_NEAR(place_dessous ? menu.y : menu.y + menu.hauteur, b2.y + 5, 1);
        touche("Escape");
        ASSERT_TRUE(tourner_jusqu_a([&] { return !menu_ouvert(); }));
        renderer->unmount();
    }
}

// The preview's element drawn for the editable element at that rank of the page.
std::string apercu_de(std::size_t rang) {
    return fmt::format("document.querySelector('[data-testid=\"apercu-fidele\"]')"
                       ".firstElementChild.children[{}]",
                       rang);
}

void coincident(const Cadre& boite, const Cadre& apercu) {
    EXPECT_NEAR(apercu.x, boite.x, 0.5);
    EXPECT_NEAR(apercu.y, boite.y, 0.5);
    EXPECT_NEAR(apercu.largeur, boite.largeur, 0.5);
    EXPECT_NEAR(apercu.hauteur, boite.hauteur, 0.5);
}

TEST_F(ToileEnMain, LApercuSuitChaqueMouvementEtCoincideAvecLesBoites) {
    monter(EtabliEtVersion);
    cliquer_au_centre(case_guides);
    ASSERT_TRUE(attendre_la_page("return !document.getElementById('bascule-guides').checked;"));

    // The preview layer covers the sheet's padding box exactly, and each block of the page lies
    // on its box.
    const Cadre couche = cadre("document.querySelector('[data-testid=\"apercu-fidele\"]')");
    EXPECT_NEAR(couche.x, feuille.x, 0.5);
    EXPECT_NEAR(couche.y, feuille.y, 0.5);
    EXPECT_NEAR(couche.largeur, feuille.largeur, 0.5);
    EXPECT_NEAR(couche.hauteur, feuille.hauteur, 0.5);
    for (const int rang : {0, 12, 24, 38}) {
        SCOPED_TRACE(rang);
        ASSERT_EQ(page("return " + apercu_de(rang) + ".textContent;"),
                  json::Value(fmt::format("Bloc {}", rang)));
        coincident(cadre_boite(fmt::format("e{:02}", rang)), cadre(apercu_de(rang)));
    }

    // 20 moves of 2 mm: after each answer the block of the preview lies on the box.
    const Geometrie g0 = boite("e12");
    const double x = feuille.px_x(g0.x + 10), y = feuille.px_y(g0.y + 6);
    appuyer(x, y);
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        glisser(x + i * 2 / 210.0 * feuille.largeur, y);
        const Geometrie attendu{g0.x + 2 * i, g0.y, g0.w, g0.h};
        ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e12") == attendu; }));
        coincident(cadre_boite("e12"), cadre(apercu_de(12)));
    }
    relacher(x + 40 / 210.0 * feuille.largeur, y);
}

// The preview takes the printed sheet's text rules: the same page HTML laid in a print sheet of
// this document shows every text in the same colour, font and size.
TEST_F(ToileEnMain, LApercuALesReglesDeLaFeuilleImprimee) {
    monter(EtabliEtVersion);
    const json::Value ecarts = page(R"(
const apercu = document.querySelector('[data-testid="apercu-fidele"]');
const cadre = document.createElement('main');
cadre.className = 'morvelin-rotative';
const feuille = document.createElement('div');
feuille.className = 'morvelin-page page-preview';
feuille.innerHTML = apercu.innerHTML;
cadre.appendChild(feuille);
document.body.appendChild(cadre);
const proprietes = ['color', 'font-family', 'font-size', 'font-weight', 'font-style',
                    'line-height', 'letter-spacing', 'text-align'];
const a = [apercu, ...apercu.querySelectorAll('*')];
const b = [feuille, ...feuille.querySelectorAll('*')];
const ecarts = [];
for (let i = 0; i < a.length; ++i) {
  const sa = getComputedStyle(a[i]), sb = getComputedStyle(b[i]);
  for (const p of proprietes)
    if (sa.getPropertyValue(p) !== sb.getPropertyValue(p))
      ecarts.push(`${i} ${a[i].tagName} ${p}: ${sa.getPropertyValue(p)} / ${sb.getPropertyValue(p)}`);
}
cadre.remove();
return [a.length, ecarts];)");
    ASSERT_TRUE(ecarts.is_array());
    EXPECT_GT(ecarts[0].get<std::size_t>(), 40u);
    EXPECT_EQ(ecarts[1], json::Value::array()) << json::write_compact(ecarts[1]);
}

// The canvas alone, in a column as wide as the test asks, on the workbench's state and load,
// the guides off.
double largeur_colonne = 0;

ui::Node CanvasSeul(ui::Scope& s) {
    designer::EtatEtabli etat(s, {.guides = false}, [&](const designer::EtatEtabli& e) {
        designer::effets_etabli(s, e);
    });
    etat = ui::provide_context(s, etat);
    if (!std::holds_alternative<designer::EtatChargement::Pret>(etat.etat_chargement.get().etat))
        return ui::el("p").text("…");
    return ui::el("div")
        .style(fmt::format("width: {}px;", largeur_colonne))
        .child(ui::component(designer::Canvas, etat));
}

TEST_F(ToileEnMain, UnGlissementDeNMillimetresDeplaceDeNMillimetres) {
    // The sheet's border is drawn around its width. A block of its own at each width: the draft
    // keeps where the last one went.
    const std::pair<double, const char*> cas[] = {{200, "e00"}, {333, "e01"}, {670, "e02"}};
    for (const auto& [largeur, id] : cas) {
        SCOPED_TRACE(largeur);
        largeur_colonne = largeur + 2;
        monter(CanvasSeul);
        EXPECT_NEAR(feuille.largeur, largeur, 0.01);
        const Geometrie g0 = boite(id);
        const double x = feuille.px_x(g0.x + 15), y = feuille.px_y(g0.y + 6);
        appuyer(x, y);
        for (int i = 1; i <= 10; ++i)
            glisser(x + i * 10 / 210.0 * largeur, y + i * 14 / 297.0 * feuille.hauteur);
        relacher(x + 100 / 210.0 * largeur, y + 140 / 297.0 * feuille.hauteur);
        const Geometrie attendu{g0.x + 100, g0.y + 140, g0.w, g0.h};
        EXPECT_TRUE(tourner_jusqu_a([&] { return boite(id) == attendu; }))
            << boite(id).x << " " << boite(id).y;
        EXPECT_TRUE(brouillon_tient(0, id, attendu));
        renderer->unmount();
    }
}

TEST_F(ToileEnMain, LeMenuOuvertGardeLesTouchesPuisRendLeFocusAuCanvas) {
    monter(EtabliEtVersion);
    const Geometrie e03 = boite("e03");

    // Escape closes the menu and keeps the selection.
    clic_droit_sur("e03");
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    touche("Escape");
    ASSERT_TRUE(tourner_jusqu_a([&] { return !menu_ouvert(); }));
    EXPECT_EQ(boite_choisie(), "e03");

    // With the menu open, the arrows and Delete act on nothing; the Escape that follows shows
    // they were answered.
    clic_droit_sur("e03");
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    // The keys do reach the canvas: the press focused it.
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    touche("ArrowDown");
    touche("Delete");
    EXPECT_TRUE(menu_ouvert());
    touche("Escape");
    ASSERT_TRUE(tourner_jusqu_a([&] { return !menu_ouvert(); }));
    EXPECT_EQ(boite("e03"), e03);
    EXPECT_EQ(boite_choisie(), "e03");
    EXPECT_EQ(nombre_de_boites(), 40u);

    // After a menu action the canvas has the keys, on the same element.
    clic_droit_sur("e03");
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    const auto [cx, cy] = centre_du_bouton("Centrer");
    cliquer(cx, cy);
    const Geometrie centree{(210 - e03.w) / 2, e03.y, e03.w, e03.h};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e03") == centree; }));
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    EXPECT_EQ(boite_choisie(), "e03");
    touche("ArrowRight");
    const Geometrie decalee{centree.x + 1, centree.y, centree.w, centree.h};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e03") == decalee; }));
    EXPECT_TRUE(brouillon_tient(0, "e03", decalee));

    // "Dupliquer": the copy is selected and Delete removes it.
    clic_droit_sur("e03");
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    const auto [dx, dy] = centre_du_bouton("Dupliquer");
    cliquer(dx, dy);
    ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == 41; }));
    const std::string copie = boite_choisie();
    EXPECT_NE(copie, "");
    EXPECT_NE(copie, "e03");
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    touche("Delete");
    ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == 40; }));
    EXPECT_TRUE(boite_existe("e03"));
    EXPECT_TRUE(tourner_jusqu_a([&] {
        auto b = designer::charger_brouillon(essai::id_toile);
        return b && b->modele.pages[0].elements.size() == 40;
    }));
}

// In the page: the canvas column scrolled to its top or its bottom, then the point of a box
// nearest the window's corner (1 px inside the box and the window); null when no box shows.
constexpr const char* POINT_PRES_DU_COIN = R"(const droite = {}, bas = {};
const colonne = document.getElementById('etabli-canvas').closest('.overflow-auto');
colonne.scrollTop = bas ? colonne.scrollHeight : 0;
const vue = colonne.getBoundingClientRect();
let meilleur = null;
for (const b of document.querySelectorAll('[data-testid="boite-element"]')) {{
  const r = b.getBoundingClientRect();
  const x0 = Math.max(r.left, vue.left, 0) + 1, x1 = Math.min(r.right, vue.right, innerWidth) - 1;
  const y0 = Math.max(r.top, vue.top, 0) + 1, y1 = Math.min(r.bottom, vue.bottom, innerHeight) - 1;
  if (x0 >= x1 || y0 >= y1) continue;
  const x = droite ? x1 : x0, y = bas ? y1 : y0;
  if (!document.elementFromPoint(x, y)?.closest('[data-testid="boite-element"]')) continue;
  const d = Math.hypot(x - (droite ? innerWidth : 0), y - (bas ? innerHeight : 0));
  if (!meilleur || d < meilleur[2]) meilleur = [x, y, d];
}}
return meilleur && [meilleur[0], meilleur[1]];)";

// In the page: what keeps the open menu from being used where it stands: an action outside the
// window or under something else at its centre, a panel that does not start or end at the
// pointer (px, py), or a panel that needs scrolling. Empty when every action is at hand.
constexpr const char* MENU_A_PORTEE = R"(const px = {}, py = {};
const m = document.querySelector('[data-testid="menu-contextuel"]');
const fautes = [];
const r = m.getBoundingClientRect();
const pres = (a, b) => Math.abs(a - b) < 1;
if (!pres(r.left, px) && !pres(r.right, px)) fautes.push(`panel from ${{r.left}} to ${{r.right}}`);
if (!pres(r.top, py) && !pres(r.bottom, py)) fautes.push(`panel from ${{r.top}} to ${{r.bottom}}`);
if (m.scrollHeight > m.clientHeight) fautes.push('the panel scrolls');
const boutons = [...m.querySelectorAll('button')];
if (boutons.length !== 10) fautes.push(`${{boutons.length}} actions`);
for (const b of boutons) {{
  const c = b.getBoundingClientRect();
  if (c.left < 0 || c.top < 0 || c.right > innerWidth || c.bottom > innerHeight)
    fautes.push(`${{b.textContent}} at ${{c.left}},${{c.top}} - ${{c.right}},${{c.bottom}}`);
  else if (document.elementFromPoint(c.x + c.width / 2, c.y + c.height / 2) !== b)
    fautes.push(`${{b.textContent}} covered`);
}}
return fautes;)";

// A right click near each corner of a 1,024 × 768 window, the canvas scrolled to bring the boxes
// there: every action of the menu shows inside the window and answers at its centre. Near the
// bottom the menu opens upward; its panel starts or ends at the pointer.
TEST_F(ToileEnMain, LeMenuTientDansLaFenetreAChaqueCoin) {
    fenetre(1024, 768);
    monter(EtabliEtVersion);
    const struct Coin {
        const char* nom;
        bool droite, bas;
    } coins[] = {
        {"top left", false, false},
        {"top right", true, false},
        {"bottom left", false, true},
        {"bottom right", true, true},
    };
    for (const Coin& coin : coins) {
        SCOPED_TRACE(coin.nom);
        const json::Value point = page(fmt::format(POINT_PRES_DU_COIN, coin.droite, coin.bas));
        ASSERT_TRUE(point.is_array()) << json::write_compact(point);
        const double x = point[0].get<double>(), y = point[1].get<double>();
        // Near the bottom there is no room for the panel below the pointer.
        if (coin.bas) {
            EXPECT_GT(y, 768 - 339);
        }
        clic_droit(x, y);
        ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
        const json::Value fautes = page(fmt::format(MENU_A_PORTEE, x, y));
        EXPECT_EQ(fautes, json::Value::array())
            << x << "," << y << " " << json::write_compact(fautes);
        if (coin.bas) {
            const Cadre menu = cadre("document.querySelector('[data-testid=\"menu-contextuel\"]')");
            EXPECT_NEAR(menu.y + menu.hauteur, y, 1);
        }
        touche("Escape");
        ASSERT_TRUE(tourner_jusqu_a([&] { return !menu_ouvert(); }));
    }
}

// A window lower than the menu: the panel fills the window's height and scrolls, the wheel brings
// "Supprimer" into view, and it acts.
TEST_F(ToileEnMain, UnMenuPlusHautQueLaFenetreDefileALaMolette) {
    fenetre(1024, 300);
    monter(EtabliEtVersion);
    const json::Value point = page(fmt::format(POINT_PRES_DU_COIN, false, true));
    ASSERT_TRUE(point.is_array());
    const double x = point[0].get<double>(), y = point[1].get<double>();
    const std::string id =
        page(fmt::format("return document.elementFromPoint({}, {})"
                         ".closest('[data-testid=\"boite-element\"]').dataset.elementId;",
                         x, y))
            .get<std::string>();
    clic_droit(x, y);
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    const char* panneau = "document.querySelector('[data-testid=\"menu-contextuel\"]')";
    const Cadre menu = cadre(panneau);
    EXPECT_GE(menu.y, 0);
    EXPECT_LE(menu.y + menu.hauteur, 300.5);
    const char* supprimer = "document.querySelector('[data-testid=\"menu-supprimer\"]')";
    EXPECT_GT(cadre(supprimer).y + cadre(supprimer).hauteur, 300);

    // The wheel turned over the panel until "Supprimer" shows, as a user does: a turn that
    // comes in the very frame the panel became visible can reach Chromium's compositor before it
    // knows the panel as a scroller, and then scrolls nothing.
    const auto [mx, my] = menu.centre();
    const std::string visible = fmt::format(
        "const b = {}.getBoundingClientRect(); return b.bottom <= innerHeight && b.top >= 0;",
        supprimer);
    ASSERT_TRUE(tourner_jusqu_a([&] {
        molette(mx, my, 400);
        return attendre_la_page(visible, std::chrono::milliseconds(500));
    }));
    cliquer_au_centre(supprimer);
    ASSERT_TRUE(tourner_jusqu_a([&] { return !boite_existe(id); }));
    EXPECT_FALSE(menu_ouvert());
}

TEST_F(ToileEnMain, UnElementAjouteEstMontreEtSupprimeAuClavier) {
    // A short window: the sheet is taller than its column, which scrolls.
    fenetre(1280, 640);
    monter(EtabliEtVersion);
    const std::string zone = "document.getElementById('etabli-canvas-bloc').parentElement";

    // The column scrolled to its end, a "Texte" (placed at the top of the page) from the palette.
    ASSERT_TRUE(attendre_la_page("const z = " + zone +
                                 "; z.scrollTop = z.scrollHeight; return z.scrollTop > 100;"));
    cliquer_testid("palette-text");
    ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == 41; }));
    const std::string nouveau = boite_choisie();
    ASSERT_NE(nouveau, "");
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    // Once the box is drawn, the column scrolls to show it.
    EXPECT_TRUE(tourner_jusqu_a([&] {
        const Cadre z = cadre(zone);
        const Cadre b = cadre_boite(nouveau);
        return b.y >= z.y - 1 && b.y + b.hauteur <= z.y + z.hauteur + 1;
    }));
    EXPECT_TRUE(tourner_jusqu_a([&] { return dans_le_brouillon(0, nouveau).has_value(); }));

    // Delete, at once: the new element goes, from the page and from the draft.
    touche("Delete");
    ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == 40; }));
    EXPECT_FALSE(boite_existe(nouveau));
    // Back to the template as loaded: the draft goes, or holds the 40 blocks.
    EXPECT_TRUE(tourner_jusqu_a([&] {
        auto b = designer::charger_brouillon(essai::id_toile);
        return !b || (b->modele.pages[0].elements.size() == 40 && !dans_le_brouillon(0, nouveau));
    }));
}

// Delete with Control held, or Control and Shift, deletes the selected element as Delete alone
// does, with real keys at 1,024 × 768: the canvas takes a named key whatever the modifiers held.
TEST_F(ToileEnMain, ControlEtSupprimerSupprimentAussi) {
    fenetre(1024, 768);
    monter(EtabliEtVersion);
    for (const essai::Modificateurs m :
         {essai::Modificateurs{.ctrl = true}, essai::Modificateurs{.ctrl = true, .shift = true}}) {
        SCOPED_TRACE(m.shift ? "Ctrl+Shift+Delete" : "Ctrl+Delete");
        cliquer_testid("palette-text");
        ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == 41; }));
        const std::string nouveau = boite_choisie();
        ASSERT_NE(nouveau, "");
        ASSERT_EQ(focus(), designer::ID_BLOC_CANVAS);
        touche("Delete", m);
        ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == 40; }))
            << nombre_de_boites();
        EXPECT_FALSE(boite_existe(nouveau));
        EXPECT_EQ(boite_choisie(), "");
        EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    }
    EXPECT_TRUE(tourner_jusqu_a([&] {
        auto b = designer::charger_brouillon(essai::id_toile);
        return !b || b->modele.pages[0].elements.size() == 40;
    }));
}

// The workbench's columns, px: the pages bar, the canvas's and the panel's, the window; and the
// room inside the canvas's column (its padding and scroll bar left out).
struct Colonnes {
    double pages = 0, canvas = 0, panneau = 0, fenetre = 0, interieur = 0;

    // The sheet's padding box: as wide as the column lets it, 672 px at most, its border left out.
    double feuille() const { return std::min(interieur, 672.0) - 2; }
};

// The panel's room is kept while the workbench shows a page, one line saying what it is for
// while nothing is selected: the sheet keeps its size and its place, to the pixel, at the first
// selection, through a drag begun on a box not selected (with something else selected or not) and
// after its release, and when the selection ends, by a click on the sheet's background or by
// Escape. The box dropped lies under the pointer where it was pressed, 20,20 px inside its
// corner; a new selection opens its panel at the top. Regression: the panel's column came with
// the selection and went with it, the sheet was scaled again (672 → 449 px wide at 1,024 px) and
// moved under the pointer.
TEST_F(ToileEnMain, LaFeuilleNeBougePasQuandLaSelectionChange) {
    const auto colonnes = [&] {
        const json::Value v = page(R"(
const l = (e) => e ? e.getBoundingClientRect().width : 0;
const z = document.getElementById('etabli-canvas-bloc').parentElement;
const s = getComputedStyle(z);
return [l(document.querySelector('nav[aria-label="Pages du modèle"]')), l(z),
        l(document.querySelector('[data-testid="colonne-panneau"]')), innerWidth,
        z.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight)];)");
        return Colonnes{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(),
                        v[3].get<double>(), v[4].get<double>()};
    };
    // The line that stands in the panel's room, and the number of lines it takes.
    const auto ligne_d_attente = [&] {
        return page(R"(const p = document.querySelector('[data-testid="panneau-attente"]');
if (!p) return null;
const plage = document.createRange();
plage.selectNodeContents(p);
return [p.textContent, new Set([...plage.getClientRects()].map((r) => Math.round(r.top))).size];)");
    };
    const json::Value attente = json::Value({"Cliquez sur un élément pour le régler ici.", 1});
    const char* panneau = "document.querySelector('[data-testid=\"panneau-element\"]')";
    // The panel scrolled down by the wheel turned over it, as a user does.
    const auto defiler_le_panneau = [&] {
        const auto [x, y] = centre_de(panneau);
        return tourner_jusqu_a([&] {
            molette(x, y, 300);
            return attendre_la_page(fmt::format("return {}.scrollTop > 0;", panneau),
                                    std::chrono::milliseconds(500));
        });
    };
    const auto defilement_du_panneau = [&] {
        return page(fmt::format("return {}.scrollTop;", panneau)).get<double>();
    };
    // A drag of the box of that id, pressed 20,20 px inside its corner, by 20 × 15 mm in ten
    // moves; then its release, and the box selected with its panel: the pointer is 20,20 px
    // inside the box's corner again.
    const auto glisser_depuis_le_coin = [&](const std::string& id) {
        SCOPED_TRACE(id);
        const Cadre b0 = cadre_boite(id);
        const Geometrie g0 = boite(id);
        const double px = b0.x + 20, py = b0.y + 20;
        const double dx = 20 / 210.0 * feuille.largeur, dy = 15 / 297.0 * feuille.hauteur;
        appuyer(px, py);
        for (int i = 1; i <= 10; ++i)
            glisser(px + dx * i / 10, py + dy * i / 10);
        relacher(px + dx, py + dy);
        const Geometrie attendu{g0.x + 20, g0.y + 15, g0.w, g0.h};
        ASSERT_TRUE(tourner_jusqu_a([&] { return boite(id) == attendu; }))
            << boite(id).x << " " << boite(id).y;
        ASSERT_NO_FATAL_FAILURE(apres_panneau(true));
        EXPECT_EQ(boite_choisie(), id);
        const Cadre b1 = cadre_boite(id);
        EXPECT_NEAR(px + dx - b1.x, 20, 0.5);
        EXPECT_NEAR(py + dy - b1.y, 20, 0.5);
        EXPECT_TRUE(brouillon_tient(0, id, attendu));
    };
    for (const auto& [largeur, hauteur] : {std::pair{1024, 768}, std::pair{1280, 800}}) {
        SCOPED_TRACE(largeur);
        fenetre(largeur, hauteur);
        monter(EtabliEtVersion);
        // The guides off: a move of whole millimetres lands on whole millimetres.
        cliquer_au_centre(case_guides);
        ASSERT_TRUE(attendre_la_page("return !document.getElementById('bascule-guides').checked;"));
        const Colonnes c = colonnes();
        EXPECT_EQ(c.panneau, 320);
        EXPECT_EQ(c.canvas, c.fenetre - c.pages - c.panneau);
        EXPECT_NEAR(feuille.largeur, c.feuille(), 0.5);
        EXPECT_EQ(ligne_d_attente(), attente);
        const Feuille fixe = feuille;

        // The first selection, by a click on a box; its panel scrolled down, then a click on the
        // sheet's background.
        cliquer_sur("e12");
        ASSERT_NO_FATAL_FAILURE(apres_panneau(true));
        EXPECT_EQ(ligne_d_attente(), json::Value());
        EXPECT_EQ(defilement_du_panneau(), 0);
        ASSERT_TRUE(defiler_le_panneau());
        cliquer(feuille.px_x(46), feuille.px_y(40));
        ASSERT_NO_FATAL_FAILURE(apres_panneau(false));
        EXPECT_EQ(boite_choisie(), "");
        EXPECT_EQ(ligne_d_attente(), attente);

        // A drag from a box with nothing selected; its panel scrolled down, then a drag from
        // another box while the first is selected: the new panel opens at its top.
        ASSERT_NO_FATAL_FAILURE(glisser_depuis_le_coin("e20"));
        EXPECT_EQ(defilement_du_panneau(), 0);
        ASSERT_TRUE(defiler_le_panneau());
        ASSERT_NO_FATAL_FAILURE(glisser_depuis_le_coin("e22"));
        EXPECT_EQ(defilement_du_panneau(), 0);

        // Escape: the selection goes, the sheet stays.
        touche("Escape");
        ASSERT_NO_FATAL_FAILURE(apres_panneau(false));
        EXPECT_EQ(boite_choisie(), "");
        EXPECT_EQ(feuille, fixe);
        EXPECT_EQ(colonnes().panneau, 320);
        renderer->unmount();
    }
}

// Over the preview, a box's label stands outside the box: above it, or below when the sheet has
// no room above, never over the first line of what the element shows; it shows for the selected
// box, and for another only while the pointer is over it. Regression: the label covered the first
// words of a text or a title ("Votre texte", "Devis").
TEST_F(ToileEnMain, LeLibelleNeCouvreJamaisLeContenu) {
    fenetre(1024, 768);
    monter(EtabliEtVersion);
    // For the element of that id: its label's box, its own box, the first line of what the
    // preview draws for it and that line's text, the sheet's box; the label's opacity.
    const auto mesures = [&](const std::string& id) {
        return page(fmt::format(R"(
const boites = [...document.querySelectorAll('[data-testid="boite-element"]')];
const b = boites.find((x) => x.dataset.elementId === '{}');
const a = b && document.querySelector('[data-testid="apercu-fidele"]').firstElementChild
  .children[boites.indexOf(b)];
if (!a) return null;
const m = document.createTreeWalker(a, NodeFilter.SHOW_TEXT);
let t = m.nextNode();
while (t && !t.data.trim()) t = m.nextNode();
if (!t) return null;
const plage = document.createRange();
plage.selectNodeContents(t);
const c = (r) => [r.left, r.top, r.right, r.bottom];
const l = b.querySelector('[data-testid="libelle-boite"]');
return [c(l.getBoundingClientRect()), c(b.getBoundingClientRect()),
        c(plage.getClientRects()[0]), t.data.trim(),
        c(document.getElementById('etabli-canvas').getBoundingClientRect()),
        getComputedStyle(l).opacity];)",
                                id));
    };
    const auto se_coupent = [](const json::Value& a, const json::Value& b) {
        // Shared edges (the label on the box's border) do not count.
        return a[0].get<double>() < b[2].get<double>() - 1 &&
               b[0].get<double>() < a[2].get<double>() - 1 &&
               a[1].get<double>() < b[3].get<double>() - 1 &&
               b[1].get<double>() < a[3].get<double>() - 1;
    };
    const auto dedans = [](const json::Value& a, const json::Value& f) {
        return a[0].get<double>() >= f[0].get<double>() &&
               a[1].get<double>() >= f[1].get<double>() &&
               a[2].get<double>() <= f[2].get<double>() && a[3].get<double>() <= f[3].get<double>();
    };

    struct Cas {
        const char* nom;
        const char* palette; // the palette's button that adds it; none: e00, moved by the panel
        const char* premiers_mots;
        bool dessus; // the label above the box, else below
    };
    // The block first: the elements added later lie over it.
    const Cas cas[] = {
        {"a block at the top of the sheet", nullptr, "Bloc 0", false},
        {"a text from the palette", "palette-text", "Votre texte", true},
        {"a title from the palette", "palette-documentTitle", "Devis", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::string id = "e00";
        if (c.palette) {
            const std::size_t avant = nombre_de_boites();
            cliquer_testid(c.palette);
            ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == avant + 1; }));
            id = boite_choisie();
        } else {
            cliquer_sur("e00");
            ASSERT_NO_FATAL_FAILURE(apres_panneau(true));
            cliquer_testid("position-y");
            touche("a", {.ctrl = true});
            inserer_texte("2");
            ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e00").y == 2; }));
        }
        ASSERT_NE(id, "");
        ASSERT_NO_FATAL_FAILURE(apres_panneau(true));
        json::Value m;
        ASSERT_TRUE(tourner_jusqu_a([&] {
            m = mesures(id);
            return m.is_array() && m[3].get<std::string>().starts_with(c.premiers_mots);
        })) << m;
        const json::Value &libelle = m[0], &boite_ = m[1], &ligne = m[2], &feuille_ = m[4];
        EXPECT_EQ(m[5], "1");
        EXPECT_FALSE(se_coupent(libelle, ligne)) << m;
        EXPECT_FALSE(se_coupent(libelle, boite_)) << m;
        EXPECT_TRUE(dedans(libelle, feuille_)) << m; // not cut by the sheet's edge
        if (c.dessus) {
            EXPECT_LE(libelle[3].get<double>(), boite_[1].get<double>() + 1) << m;
        } else {
            EXPECT_GE(libelle[1].get<double>(), boite_[3].get<double>() - 1) << m;
        }
    }

    // Another box's label is not drawn, so it lies over no neighbour; the style sheet shows it
    // while its box is pointed at. (Headless, the browser knows of no mouse and matches no hover
    // rule: only the rule's presence can be read.)
    const json::Value e12 = mesures("e12");
    ASSERT_TRUE(e12.is_array());
    EXPECT_EQ(e12[5], "0");
    EXPECT_EQ(page(R"(
const toutes = (l) => [...l].flatMap((r) => r.cssRules ? [r, ...toutes(r.cssRules)] : [r]);
return [...document.styleSheets].flatMap((f) => toutes(f.cssRules)).some((r) =>
  r.selectorText?.includes('group-hover\\:opacity-100') && r.selectorText.includes(':hover') &&
  r.style.opacity === '1');)"),
              json::Value(true));
}

// In the page: every control reachable at its centre (essai::CONTROLES_ATTEIGNABLES), every text
// whole (essai::TEXTES_ENTIERS), then the header: each of its commands' texts on one line (its
// messages may wrap, on their own line), everything inside the header. Returns the faults, as
// text.
const std::string CONTROLES_ET_ENTETE =
    std::string(essai::CONTROLES_ATTEIGNABLES) + essai::TEXTES_ENTIERS + R"(
fautes.push(...textes_coupes);
const entete = document.querySelector('header');
const re = entete.getBoundingClientRect();
const marcheur = document.createTreeWalker(entete, NodeFilter.SHOW_TEXT);
for (let t = marcheur.nextNode(); t; t = marcheur.nextNode()) {
  if (!t.data.trim() || t.parentElement.closest('[data-testid="messages-etabli"]')) continue;
  const plage = document.createRange();
  plage.selectNodeContents(t);
  const lignes = new Set([...plage.getClientRects()].map((r) => Math.round(r.top)));
  if (lignes.size > 1) fautes.push(`header text on ${lignes.size} lines: ${t.data.slice(0, 30)}`);
}
for (const e of entete.querySelectorAll('h1, a, p, label, button, select, input')) {
  const r = e.getBoundingClientRect();
  if (r.left < re.left - 0.5 || r.right > re.right + 0.5 || r.top < re.top - 0.5 ||
      r.bottom > re.bottom + 0.5)
    fautes.push(`${nom(e)} outside the header`);
}
return fautes;)";

TEST_F(ToileEnMain, ChaqueCommandeRepondEnSonCentre) {
    for (const int largeur : {1024, 1280}) {
        fenetre(largeur);
        monter(EtabliEtVersion);
        for (const bool long_statut : {false, true}) {
            SCOPED_TRACE(
                fmt::format("{} px, {}", largeur, long_statut ? "long status" : "no status"));
            if (long_statut) {
                cliquer_testid("exporter");
                ASSERT_TRUE(attendre_la_page(
                    "const p = document.querySelector('[data-testid=\"statut-enregistrement\"]');"
                    "return p.textContent.startsWith('Modèle exporté : ');"));
                // The status whole, without hovering: on the line under the commands, wrapped
                // when it must be, inside the header.
                EXPECT_EQ(
                    page(
                        R"(const p = document.querySelector('[data-testid="statut-enregistrement"]');
const r = p.getBoundingClientRect();
const h = document.querySelector('header').getBoundingClientRect();
const b = document.querySelector('[data-testid="exporter"]').getBoundingClientRect();
return [p.textContent.endsWith('.json'), p.scrollWidth <= p.clientWidth, p.hasAttribute('title'),
        r.top >= b.bottom, r.right <= h.right, r.bottom <= h.bottom];)"),
                    json::Value({true, true, false, true, true, true}))
                    << largeur;
            }
            const auto verifier = [&](const char* ecran) {
                SCOPED_TRACE(ecran);
                const json::Value fautes = page(CONTROLES_ET_ENTETE);
                EXPECT_EQ(fautes, json::Value::array()) << json::write_compact(fautes);
            };
            verifier("nothing selected");
            cliquer_sur("e12");
            ASSERT_TRUE(tourner_jusqu_a([&] { return boite_choisie() == "e12"; }));
            verifier("a text selected");
            // The canvas may have kept the lines table's scroll from the second page.
            page(R"(document.querySelector('[data-element-id="e03"]')
                       .scrollIntoView({block: 'center'}); return null;)");
            clic_droit_sur("e03");
            ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
            verifier("the menu open");
            touche("Escape");
            ASSERT_TRUE(tourner_jusqu_a([&] { return !menu_ouvert(); }));
            // The second page and its lines table, with its column editor.
            cliquer_au_centre(onglet("Page 2"));
            ASSERT_TRUE(tourner_jusqu_a([&] { return boite_existe("t1"); }));
            cliquer_sur("t1");
            ASSERT_TRUE(attendre_la_page(
                "return !!document.querySelector('[data-testid=\"ligne-format\"]');"));
            verifier("a lines table selected");
            cliquer_au_centre(onglet("Page 1"));
            ASSERT_TRUE(tourner_jusqu_a([&] { return boite_existe("e12"); }));
        }
        renderer->unmount();
    }
}

// In the page: the workbench's elements whose own text holds a character beyond ASCII (the
// preview aside, which draws the household's page in its own fonts), marked for DevTools, and
// their number.
constexpr const char* MARQUER_SYMBOLES = R"(
const apercu = document.querySelector('[data-testid="apercu-fidele"]');
let n = 0;
for (const e of document.getElementById('main').querySelectorAll('*')) {
  if (apercu && apercu.contains(e)) continue;
  const propre = [...e.childNodes].filter((t) => t.nodeType === Node.TEXT_NODE)
                   .map((t) => t.data).join('');
  if ([...propre].some((c) => c.codePointAt(0) > 0x7f)) {
    e.setAttribute('data-essai-glyphe', propre);
    ++n;
  }
}
await document.fonts.ready;
return n;)";

// The fonts the browser drew each marked element's text with that are not the program's own (a
// font of the machine), with the text: empty when every glyph came from an embedded font.
std::vector<std::string> ToileEnMain::polices_de_la_machine() {
    auto appeler = [&](const char* methode, json::Value p) {
        auto r = essai::executer(io, navigateur->appeler(methode, std::move(p)));
        EXPECT_TRUE(r) << methode << ": " << (r ? "" : r.error().texte);
        return r ? *r : json::Value();
    };
    (void)appeler("DOM.enable", json::Value::object());
    (void)appeler("CSS.enable", json::Value::object());
    const json::Value racine = appeler("DOM.getDocument", json::Value{{"depth", 0}});
    const json::Value noeuds =
        appeler("DOM.querySelectorAll", json::Value{{"nodeId", racine["root"]["nodeId"]},
                                                    {"selector", "[data-essai-glyphe]"}});
    std::vector<std::string> etrangeres;
    for (const auto& id : noeuds["nodeIds"]) {
        const json::Value attributs = appeler("DOM.getAttributes", json::Value{{"nodeId", id}});
        std::string texte;
        for (std::size_t i = 0; i + 1 < attributs["attributes"].size(); i += 2)
            if (attributs["attributes"][i] == json::Value("data-essai-glyphe"))
                texte = attributs["attributes"][i + 1].get<std::string>();
        const json::Value polices =
            appeler("CSS.getPlatformFontsForNode", json::Value{{"nodeId", id}});
        for (const auto& p : polices["fonts"])
            if (!p["isCustomFont"].get<bool>())
                etrangeres.push_back(texte + ": " + p["familyName"].get<std::string>());
    }
    (void)page("for (const e of document.querySelectorAll('[data-essai-glyphe]'))"
               " e.removeAttribute('data-essai-glyphe'); return true;");
    return etrangeres;
}

TEST_F(ToileEnMain, ChaqueSymboleVientDUnePoliceEmbarquee) {
    monter(EtabliEtVersion);
    // No font of this machine has the pages bar's duplicate symbol: drawn from another font than
    // the program's, it would be the empty box of a missing glyph, as wide as the one drawn here
    // for a character no font has.
    const json::Value dupliquer = page(R"(
const b = document.querySelector('[data-testid="page-dupliquer"]');
const vide = document.createElement('span');
vide.textContent = '\u0378';
vide.style.cssText = 'position: absolute; visibility: hidden';
b.appendChild(vide);
await document.fonts.ready;
const plage = document.createRange();
plage.selectNodeContents(b.firstChild);
const r = [b.firstChild.data, plage.getBoundingClientRect().width,
           vide.getBoundingClientRect().width];
vide.remove();
return r;)");
    ASSERT_TRUE(dupliquer.is_array());
    EXPECT_EQ(dupliquer[0], json::Value("⧉"));
    EXPECT_GT(std::abs(dupliquer[1].get<double>() - dupliquer[2].get<double>()), 0.5)
        << json::write_compact(dupliquer);

    const auto rien_de_la_machine = [&](const char* ecran) {
        SCOPED_TRACE(ecran);
        EXPECT_GT(page(MARQUER_SYMBOLES).get<std::size_t>(), 5u);
        const auto etrangeres = polices_de_la_machine();
        EXPECT_TRUE(etrangeres.empty()) << fmt::format("{}", fmt::join(etrangeres, "\n"));
    };
    // The header's arrow, the pages bar's actions, the anchored and pinned boxes' marks.
    rien_de_la_machine("nothing selected");
    cliquer_sur("e12");
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite_choisie() == "e12"; }));
    rien_de_la_machine("a text selected");
    // The lines table filling its page, its column editor.
    cliquer_au_centre(onglet("Page 2"));
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite_existe("t1"); }));
    cliquer_sur("t1");
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"ligne-format\"]');"));
    rien_de_la_machine("a lines table selected");
}

// After "Annuler" or "Rétablir" in the header, and after a click on the grey area around the
// sheet, the canvas has the keys: Control+Z, Control+Y and the arrows go on from there, the
// selection that the undo cleared staying cleared. They used to stop at the button (or the page's
// body): x 12 → 14 by two arrows, "Annuler" → 13, then Control+Z → 13.
TEST_F(ToileEnMain, ApresAnnulerLesTouchesRestentALaToile) {
    monter(EtabliEtVersion);
    const Geometrie e00 = boite("e00");
    ASSERT_EQ(e00.x, 12);
    const auto a = [&](double x, double y) { return Geometrie{x, y, e00.w, e00.h}; };
    const auto devient = [&](const Geometrie& attendu) {
        return tourner_jusqu_a([&] { return boite("e00") == attendu; });
    };
    cliquer_sur("e00");
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite_choisie() == "e00"; }));
    touche("ArrowRight");
    ASSERT_TRUE(devient(a(13, e00.y)));
    touche("ArrowRight");
    ASSERT_TRUE(devient(a(14, e00.y)));

    cliquer_testid("annuler");
    ASSERT_TRUE(devient(a(13, e00.y)));
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    EXPECT_EQ(boite_choisie(), "");
    touche("z", {.ctrl = true});
    ASSERT_TRUE(devient(e00));
    touche("y", {.ctrl = true});
    ASSERT_TRUE(devient(a(13, e00.y)));

    cliquer_testid("retablir");
    ASSERT_TRUE(devient(a(14, e00.y)));
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    touche("z", {.ctrl = true});
    ASSERT_TRUE(devient(a(13, e00.y)));
    EXPECT_TRUE(brouillon_tient(0, "e00", a(13, e00.y)));

    // The focus taken away by a click on the header's title, then a click on the grey area left
    // of the sheet: the element selected before stays so, and the arrows move it.
    cliquer_sur("e00");
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite_choisie() == "e00"; }));
    cliquer_au_centre("document.querySelector('header h1')");
    ASSERT_NE(focus(), designer::ID_BLOC_CANVAS);
    const Cadre autour = cadre("document.getElementById('" + std::string(designer::ID_BLOC_CANVAS) +
                               "').parentElement");
    ASSERT_LT(autour.x + 8, feuille.x);
    cliquer(autour.x + 4, feuille.y + feuille.hauteur / 4);
    EXPECT_EQ(focus(), designer::ID_BLOC_CANVAS);
    EXPECT_EQ(boite_choisie(), "e00");
    touche("ArrowDown");
    ASSERT_TRUE(devient(a(13, e00.y + 1)));
    EXPECT_TRUE(brouillon_tient(0, "e00", a(13, e00.y + 1)));
}

// A field of the panel typed into, left by Tab, by Enter or by a click on the grey area around the
// sheet, then "Annuler" in the header: the typing is undone at once, on screen and in the draft.
// A position field sends its value again when it is left, and that value, the one the element
// already held, made an undo step of its own: the first "Annuler" undid it alone and nothing
// moved (x 12 → 7, "Annuler", still 7). A field of the settings' form and one of the column
// editor, left and undone the same way.
TEST_F(ToileEnMain, UnChampQuitteSAnnuleDuPremierCoup) {
    monter(EtabliEtVersion);
    cliquer_au_centre(onglet("Page 2"));
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite_existe("t1"); }));
    const Geometrie t1 = boite("t1");
    ASSERT_EQ(t1.x, 12);
    ASSERT_FALSE(designer::charger_brouillon(essai::id_toile));
    using Lecture = json::Value (*)(const kinds::TemplateElement&);
    struct Champ {
        const char* nom;
        std::string expression; // the field in the page
        const char* tape;
        Lecture lire; // what the element holds for it
        json::Value saisi;
        const char* montre; // what the field shows of the household's value
    };
    const Champ champs[] = {
        {"X", "document.getElementById('pos-x')", "7",
         [](const kinds::TemplateElement& e) {
             return json::Value(designer::geometrie_element(e).x);
         },
         json::Value(7.0), "12"},
        {"taille de l'en-tête", "document.getElementById('champ-headerFontSize')", "9",
         [](const kinds::TemplateElement& e) {
             return designer::lire_config(e, "headerFontSize").value_or(json::Value());
         },
         json::Value(9.0), ""},
        {"largeur de la première colonne",
         "document.querySelector('[data-testid=\"ligne-largeur\"]')", "7",
         [](const kinds::TemplateElement& e) {
             const auto colonnes = designer::lire_config(e, "columns");
             return colonnes ? colonnes->at(0).value("width", json::Value()) : json::Value();
         },
         json::Value(7.0), "126"},
    };
    enum class Sortie : unsigned char { Tab, Entree, ZoneGrise };
    constexpr const char* panneau = "document.querySelector('[data-testid=\"panneau-element\"]')";
    for (const Champ& champ : champs) {
        for (const Sortie sortie : {Sortie::Tab, Sortie::Entree, Sortie::ZoneGrise}) {
            SCOPED_TRACE(fmt::format("{}, quitté par {}", champ.nom,
                                     sortie == Sortie::Tab      ? "Tab"
                                     : sortie == Sortie::Entree ? "Entrée"
                                                                : "la zone grise"));
            cliquer_sur("t1");
            ASSERT_TRUE(attendre_la_page(fmt::format("return !!{};", champ.expression)));
            const auto [x, y] = centre_de(champ.expression, essai::Defilement::AuMilieu);
            cliquer(x, y);
            touche("a", {.ctrl = true});
            touche(champ.tape);
            ASSERT_TRUE(tourner_jusqu_a([&] {
                const auto e = dans_le_brouillon(1, "t1");
                return e && champ.lire(*e) == champ.saisi;
            }));
            switch (sortie) {
            case Sortie::Tab:
                touche("Tab");
                break;
            case Sortie::Entree:
                touche("Enter");
                break;
            case Sortie::ZoneGrise: {
                const Cadre autour =
                    cadre("document.getElementById('" + std::string(designer::ID_BLOC_CANVAS) +
                          "').parentElement");
                ASSERT_LT(autour.x + 8, feuille.x);
                cliquer(autour.x + 4, feuille.y + feuille.hauteur / 4);
                break;
            }
            }
            cliquer_testid("annuler");
            // Undone, nothing is selected: the panel goes in the same pass as the change.
            ASSERT_TRUE(attendre_la_page(fmt::format("return !{};", panneau)));
            // What a case leaves undone would be taken for the next case's fault.
            ASSERT_EQ(boite("t1"), t1);
            // Back to what the household holds: no draft is kept.
            ASSERT_TRUE(
                tourner_jusqu_a([&] { return !designer::charger_brouillon(essai::id_toile); }));
            cliquer_sur("t1");
            EXPECT_TRUE(attendre_la_page(
                fmt::format("return {}?.value === '{}';", champ.expression, champ.montre)));
        }
    }
}

} // namespace
} // namespace ormelis
