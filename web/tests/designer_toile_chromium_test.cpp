// The page canvas as the user drives it: the workbench in headless Chromium with the program's
// style sheet, a 40-element template served by the household stand-in, and real mouse and key
// events. What the template holds is read back from the draft on disk.
#include "designer/actions.hpp"
#include "designer/canvas.hpp"
#include "designer/chargement.hpp"
#include "designer/ecran.hpp"
#include "designer/etat.hpp"
#include "designer/glisser.hpp"
#include "essai_toile.hpp"
#include "render/html.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ormelis {
namespace {

using namespace std::chrono_literals;
using designer::Geometrie;
using essai::id_toile;

using ToileChromium = essai::ToileEnPage;

TEST_F(ToileChromium, GlisserRedimensionnerToucherEtMenu) {
    monter(designer::Etabli);
    ASSERT_EQ(page("return document.querySelectorAll('[data-testid=\"boite-element\"]').length;"),
              json::Value(40));

    // A drag of e12 by ten moves of 3 px right and 2 px down, then the release.
    const Geometrie e12 = boite("e12");
    ASSERT_EQ(e12, (Geometrie{88, 86, 30, 12}));
    const auto autres_que_e12 = geometries_sauf("e12");
    ASSERT_EQ(autres_que_e12.size(), 39u);
    const double x0 = feuille.px_x(e12.x + 15), y0 = feuille.px_y(e12.y + 6);
    appuyer(x0, y0);
    for (int i = 1; i <= 10; ++i)
        glisser(x0 + 3 * i, y0 + 2 * i);
    relacher(x0 + 30, y0 + 20);
    const designer::GlissementBoite glissement{"e12", std::nullopt, x0, y0, e12};
    const auto attendu =
        designer::calculer_glissement(glissement, 30 / feuille.largeur * 210,
                                      20 / feuille.hauteur * 297, designer::Guides::Actifs,
                                      designer::Redimension::UnBord, autres_que_e12)
            .geometrie;
    EXPECT_NEAR(attendu.x, e12.x + 30 / feuille.largeur * 210, 3);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e12") == attendu; }))
        << boite("e12").x << " " << boite("e12").y;
    EXPECT_TRUE(brouillon_tient(0, "e12", attendu));
    EXPECT_EQ(
        page("return document.querySelectorAll('[data-testid=\"guide-magnetique\"]').length;"),
        json::Value(0));

    // Released outside the sheet: the drag ends there, a later hover moves nothing. The panel of
    // e12 shows in the room kept for it, and the sheet has not moved.
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"panneau-fermer\"]');"));
    apres_panneau(true);
    const Geometrie e13 = boite("e13");
    appuyer(feuille.px_x(e13.x + 15), feuille.px_y(e13.y + 6));
    glisser(feuille.px_x(e13.x + 20), feuille.px_y(e13.y + 6));
    glisser(feuille.x + feuille.largeur + 60, feuille.px_y(e13.y + 6));
    relacher(feuille.x + feuille.largeur + 60, feuille.px_y(e13.y + 6));
    ASSERT_TRUE(attendre_la_page(
        "return !document.getElementById('etabli-canvas').className.includes('cursor-grabbing');"));
    const Geometrie relachee = boite("e13");
    survoler(feuille.px_x(100), feuille.px_y(100));
    survoler(feuille.px_x(60), feuille.px_y(150));
    laisser_passer();
    EXPECT_EQ(boite("e13"), relachee);
    EXPECT_EQ(relachee.x, 205); // the drag went past the right edge: kept on the page

    // The press focused the canvas: the arrow moves the selected e13, Control+Z undoes it.
    touche("ArrowLeft");
    const Geometrie decalee{relachee.x - 1, relachee.y, relachee.w, relachee.h};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e13") == decalee; }));
    EXPECT_TRUE(brouillon_tient(0, "e13", decalee));
    touche("z", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e13") == relachee; }));
    EXPECT_TRUE(brouillon_tient(0, "e13", relachee));

    // A click on e00, then Delete: it goes, and e05 is no longer anchored to it. (The undo ended
    // the selection, and the panel with it; the sheet stays where it was.)
    apres_panneau(false);
    const Geometrie e00 = boite("e00");
    cliquer(feuille.px_x(e00.x + 15), feuille.px_y(e00.y + 6));
    touche("Delete");
    ASSERT_TRUE(tourner_jusqu_a([&] { return !boite_existe("e00"); }));
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e05 = dans_le_brouillon(0, "e05");
        return e05 && !dans_le_brouillon(0, "e00") && !designer::ancre_element(*e05);
    }));

    // A right click on e03, then "Centrer": x = (210 − w) / 2. The right press selects the box
    // without capturing the pointer, so the page's contextmenu reaches the box. (Nothing was
    // selected any more.)
    apres_panneau(false);
    const Geometrie e03 = boite("e03");
    clic_droit(feuille.px_x(e03.x + 15), feuille.px_y(e03.y + 6));
    ASSERT_TRUE(tourner_jusqu_a([&] { return menu_ouvert(); }));
    const auto [cx, cy] = centre_du_bouton("Centrer");
    cliquer(cx, cy);
    const Geometrie centree{(210 - e03.w) / 2, e03.y, e03.w, e03.h};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e03") == centree; }));
    EXPECT_TRUE(brouillon_tient(0, "e03", centree));
    EXPECT_EQ(page("return !!document.querySelector('[data-testid=\"menu-contextuel\"]');"),
              json::Value(false));

    // e07 selected, its east handle pulled 20 px right: the width grows, snapped and rounded.
    apres_panneau(true);
    const Geometrie e07 = boite("e07");
    const auto autres = geometries_sauf("e07");
    cliquer(feuille.px_x(e07.x + 15), feuille.px_y(e07.y + 6));
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"poignee-e\"]');"));
    const auto [hx, hy] = centre("poignee-e");
    appuyer(hx, hy);
    glisser(hx + 10, hy);
    glisser(hx + 20, hy);
    relacher(hx + 20, hy);
    const auto redim = designer::calculer_glissement(
        designer::GlissementBoite{"e07", "e", hx, hy, e07}, 20 / feuille.largeur * 210, 0,
        designer::Guides::Actifs, designer::Redimension::UnBord, autres);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e07") == redim.geometrie; })) << boite("e07").w;
    EXPECT_GT(redim.geometrie.w, e07.w);
    EXPECT_TRUE(brouillon_tient(0, "e07", redim.geometrie));

    // The preview settles on the final template: the resized block at its new width.
    EXPECT_TRUE(attendre_la_page(fmt::format(
        "const h = document.querySelector('[data-testid=\"apercu-fidele\"]').innerHTML; "
        "return h.includes('Bloc 7<') && h.includes('width:{}');",
        render::pct_of_page(redim.geometrie.w, 210))));
}

std::optional<designer::EtatEtabli>& etat_deuxieme_page() {
    static std::optional<designer::EtatEtabli> e;
    return e;
}

// The canvas alone on the template's second page, over the workbench's state and load: the
// pages bar that would choose the page is not part of this bench.
ui::Node SurLaDeuxiemePage(ui::Scope& s) {
    designer::EtatEtabli etat(s, {.page_courante = 1}, [&](const designer::EtatEtabli& e) {
        designer::effets_etabli(s, e);
    });
    etat = ui::provide_context(s, etat);
    etat_deuxieme_page() = etat;
    if (!std::holds_alternative<designer::EtatChargement::Pret>(etat.etat_chargement.get().etat))
        return ui::el("p").text("…");
    return ui::el("div").cls("w-[640px]").child(ui::component(designer::Canvas, etat));
}

TEST_F(ToileChromium, UnIdentifiantDeuxPagesLaDeuxiemeSeuleBouge) {
    monter(SurLaDeuxiemePage);
    ASSERT_EQ(boite("e00"), (Geometrie{40, 40, 50, 20}));
    appuyer(feuille.px_x(65), feuille.px_y(50));
    for (int i = 1; i <= 10; ++i)
        glisser(feuille.px_x(65) + 4 * i, feuille.px_y(50) + 4 * i);
    relacher(feuille.px_x(65) + 40, feuille.px_y(50) + 40);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e00").x != 40; }));
    const Geometrie deplacee = boite("e00");
    EXPECT_TRUE(brouillon_tient(1, "e00", deplacee));
    // The first page's e00 is where it was.
    auto premiere = dans_le_brouillon(0, "e00");
    ASSERT_TRUE(premiere);
    EXPECT_EQ(designer::geometrie_element(*premiere), (Geometrie{12, 20, 30, 12}));
}

// What changed in the preview's page since `SUIVRE_APERCU`: for each changed node, the element
// type of the box it lies in (or "cadre" for the frame), what changed ("style", "childList"…),
// and whether that box is still the node it was.
constexpr const char* SUIVRE_APERCU = R"(
const cadre = document.querySelector('[data-testid="apercu-fidele"]').firstElementChild;
for (const b of cadre.children) b.__deja = true;
window.__changes = [];
window.__suivi = new MutationObserver((records) => {
  for (const r of records) {
    const n = r.target.nodeType === 1 ? r.target : r.target.parentElement;
    const boite = n === cadre ? null : [...cadre.children].find((b) => b.contains(n));
    window.__changes.push([boite ? boite.dataset.elementType : 'cadre',
                           r.type === 'attributes' ? r.attributeName : r.type,
                           boite ? boite === n : false]);
  }
});
window.__suivi.observe(cadre, {attributes: true, childList: true, subtree: true,
                               characterData: true});
return true;)";

// The lines table dragged with the real mouse over its page, a text block with the household's
// rich text beside it: each move changes the table's place in the preview and nothing else; the
// text keeps its content; a change of the block's text draws that block alone again, its rich
// text applied.
TEST_F(ToileChromium, GlisserLeTableauNeDeplaceQueSaBoiteDansLApercu) {
    monter(SurLaDeuxiemePage);
    // The preview's box of e00, the page's first text block.
    const std::string e00 = "[...document.querySelector('[data-testid=\"apercu-fidele\"]')"
                            ".firstElementChild.children].find((b) => b.dataset.elementType === "
                            "'text')";
    const std::string texte_e00 = "return " + e00 + "?.textContent;";
    ASSERT_TRUE(attendre_la_page("return " + e00 + "?.textContent === 'Page 2';"));
    ASSERT_EQ(page(SUIVRE_APERCU), json::Value(true));

    const Geometrie t0 = boite("t1");
    const double x = feuille.px_x(t0.x + 40), y = feuille.px_y(t0.y + 20);
    appuyer(x, y);
    for (int i = 1; i <= 10; ++i)
        glisser(x + i * 2 / 210.0 * feuille.largeur, y);
    relacher(x + 20 / 210.0 * feuille.largeur, y);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("t1").x != t0.x; }));
    const Geometrie t1 = boite("t1");
    // The preview's table has reached the box's last place.
    ASSERT_TRUE(attendre_la_page(fmt::format(
        "return [...document.querySelector('[data-testid=\"apercu-fidele\"]').firstElementChild"
        ".children].find((b) => b.dataset.elementType === 'quoteLinesTable')"
        ".getAttribute('style').startsWith('left:{};');",
        render::pct_of_page(t1.x, 210))));

    const json::Value changes = page("return window.__changes;");
    ASSERT_TRUE(changes.is_array());
    EXPECT_GE(changes.size(), 1u);
    for (const auto& c : changes)
        EXPECT_EQ(c, json::Value({"quoteLinesTable", "style", true})) << c;
    EXPECT_EQ(page("return [...document.querySelector('[data-testid=\"apercu-fidele\"]')"
                   ".firstElementChild.children].every((b) => b.__deja);"),
              json::Value(true));
    EXPECT_EQ(page(texte_e00), json::Value("Page 2"));
    EXPECT_EQ(page("return document.querySelectorAll('[data-testid=\"apercu-fidele\"] "
                   "[data-html-foyer]').length;"),
              json::Value(0));

    // The block's own text changed: that box alone is drawn again, its rich text parsed.
    ASSERT_EQ(page(SUIVRE_APERCU), json::Value(true));
    etat_deuxieme_page()->modele.update([](std::optional<kinds::TemplateEntree>& m) {
        (void)designer::poser_config(m->pages[1].elements[0], "html",
                                     json::Value("<p>Page <b>deux</b></p>"));
    });
    ASSERT_TRUE(
        attendre_la_page("return " + e00 + "?.querySelector('b')?.textContent === 'deux';"));
    for (const auto& c : page("return window.__changes;"))
        EXPECT_EQ(c[0], json::Value("text")) << c;
    EXPECT_EQ(page("return document.querySelectorAll('[data-testid=\"apercu-fidele\"] "
                   "[data-html-foyer]').length;"),
              json::Value(0));
    renderer->unmount();
    etat_deuxieme_page().reset();
}

} // namespace
} // namespace ormelis
