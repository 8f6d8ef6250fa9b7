// What the canvas makes of a page's elements: the box views with their anchors resolved, the
// editable and shared lists of each view, and which element a box stands for.

#include "designer/actions.hpp"
#include "designer/actions_pages.hpp"
#include "designer/boites.hpp"
#include "designer/canvas.hpp"
#include "designer/editeurs.hpp"
#include "essai_designer.hpp"

#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

using essai::element_de;
using essai::modele_avec_pages;

// Builds a one-page template from the JSON array and returns that page's parsed elements, so each
// case reads as a plain list.
std::vector<kinds::TemplateElement> elements_de(std::string_view tableau) {
    return modele_avec_pages({tableau}).pages[0].elements;
}

// Returns each box's resolved y in list order, so an anchor case is checked as one vector of
// numbers.
std::vector<double> y_resolus(std::string_view tableau) {
    std::vector<double> ys;
    for (const auto& v : vues_des_boites(elements_de(tableau)))
        ys.push_back(v.y_resolu);
    return ys;
}

// Each case names its rule; when anchorGap is absent the gap is 2, as in the first case, where 10
// + 20 + 2 gives 32.
TEST(VuesDesBoitesTest, AncresResolues) {
    struct Cas {
        const char* nom;
        const char* elements;
        std::vector<double> attendu;
    };
    // In the chain, a is resolved first: b = 10 + 20 + 1 = 31, then c = 31 + 10 + 1 = 42, even
    // though c comes first in the list. A self-anchor gives 10 + 20 + 1 = 31, and a missing anchor
    // keeps the stored y.
    const Cas cas[] = {
        {"sans ecart, 2 mm sous l'ancre",
         R"([{"id":"a","type":"text","x":0,"y":10,"w":5,"h":20},
             {"id":"b","type":"text","x":0,"y":99,"w":5,"h":5,"anchorTo":"a"}])",
         {10, 32}},
        {"ecart 0, contre l'ancre",
         R"([{"id":"a","type":"text","x":0,"y":10,"w":5,"h":20},
             {"id":"b","type":"text","x":0,"y":99,"w":5,"h":5,"anchorTo":"a","anchorGap":0}])",
         {10, 30}},
        {"chaine resolue dans l'ordre inverse",
         R"([{"id":"c","type":"text","x":0,"y":0,"w":5,"h":5,"anchorTo":"b","anchorGap":1},
             {"id":"b","type":"text","x":0,"y":0,"w":5,"h":10,"anchorTo":"a","anchorGap":1},
             {"id":"a","type":"text","x":0,"y":10,"w":5,"h":20}])",
         {42, 31, 10}},
        {"ancre a soi-meme",
         R"([{"id":"a","type":"text","x":0,"y":10,"w":5,"h":20,"anchorTo":"a","anchorGap":1}])",
         {31}},
        // A first in the list: B = A's y + A's h + B's gap; A = B + B's h + A's gap.
        {"cycle",
         R"([{"id":"a","type":"text","x":0,"y":10,"w":5,"h":20,"anchorTo":"b","anchorGap":1},
             {"id":"b","type":"text","x":0,"y":50,"w":5,"h":5,"anchorTo":"a","anchorGap":3}])",
         {39, 33}},
        {"ancre absente",
         R"([{"id":"a","type":"text","x":0,"y":10,"w":5,"h":20,"anchorTo":"ailleurs"}])",
         {10}},
        // Both boxes with one id get the later element's resolved y.
        {"ids en double",
         R"([{"id":"a","type":"text","x":0,"y":10,"w":5,"h":20},
             {"id":"a","type":"text","x":0,"y":70,"w":5,"h":20}])",
         {70, 70}},
        {"element brut",
         R"([{"id":"a","type":"mystere","x":0,"y":10,"w":5,"h":20},
             {"id":"b","type":"mystere","y":0,"h":5,"anchorTo":"a","anchorGap":4.5}])",
         {10, 34.5}},
    };
    // The case name goes into the failure message, since the vectors alone do not show which case
    // failed.
    for (const Cas& c : cas)
        EXPECT_EQ(y_resolus(c.elements), c.attendu) << c.nom;
}

// Each element tests a separate flag rule: the exact lowercase "carry", fill-height kept only on
// lines tables, and raw members that do not read as the right JSON type.
TEST(VuesDesBoitesTest, DrapeauxEtLibelles) {
    auto vues = vues_des_boites(elements_de(
        R"([{"id":"t","type":"invoiceLinesTable","x":1,"y":2,"w":3,"h":4,"fillPageHeight":true,
             "overflow":"split","pinToBottom":true,"anchorTo":"rien"},
            {"id":"u","type":"text","x":1,"y":2,"w":3,"h":4,"overflow":"carry","fillPageHeight":true},
            {"id":"v","type":"text","x":1,"y":2,"w":3,"h":4,"overflow":"Carry"},
            {"type":"mystere","x":"12","fillPageHeight":true,"pinToBottom":"true","overflow":"split"},
            {"id":5,"type":"mystere","pinToBottom":true}])"));
    // The expected box lists id, type, label, x, y, w, h, resolved y and four flags; the resolved
    // y stays 2 because the anchor "rien" is absent.
    ASSERT_EQ(vues.size(), 5u);
    EXPECT_EQ(vues[0], (VueBoite{"t", "invoiceLinesTable", "Tableau avancement", 1, 2, 3, 4, 2,
                                 true, true, true, true}));
    EXPECT_TRUE(vues[1].suite);
    EXPECT_FALSE(vues[1].pleine_hauteur); // only the lines tables fill the page
    EXPECT_FALSE(vues[2].suite);          // exact text only
    // A raw element with a string x gets x 0, and its string "true" for pinToBottom does not count
    // as pinned.
    EXPECT_EQ(vues[3].id, "");
    EXPECT_EQ(vues[3].x, 0);
    EXPECT_EQ(vues[3].libelle, "Élément non reconnu · mystere");
    EXPECT_TRUE(vues[3].pleine_hauteur);
    EXPECT_FALSE(vues[3].epingle);
    EXPECT_TRUE(vues[3].suite);
    // A numeric id reads as the empty id.
    EXPECT_EQ(vues[4].id, "");
    EXPECT_TRUE(vues[4].epingle);
}

// Over the preview a box's content shows through it: its label stands outside, above the box,
// below it when the sheet has no room above, inside only for a box as tall as the page.
// Regression: the label lay over the first words of a text or a title ("Votre texte", "Devis").
TEST(PlaceLibelleTest, HorsDeLaBoiteSurLApercu) {
    // Each case gives the box's resolved y, its height, whether it is pinned, and whether the
    // preview is shown.
    struct Cas {
        const char* nom;
        double y_resolu;
        double h;
        bool epingle;
        bool apercu;
        PlaceLibelle place;
    };
    // The thresholds sit between the cases: y 8 still leaves room above and 7.9 does not, and a
    // box at y 2 flips from below to inside when h goes from 287 to 288.
    const Cas cas[] = {
        {"no preview: the label is all it shows", 20, 10, false, false, PlaceLibelle::DedansEnHaut},
        {"room above", 20, 10, false, true, PlaceLibelle::Dessus},
        {"just room above", 8, 10, false, true, PlaceLibelle::Dessus},
        {"no room above", 7.9, 10, false, true, PlaceLibelle::Dessous},
        {"at the top", 0, 20, false, true, PlaceLibelle::Dessous},
        {"just room below", 2, 287, false, true, PlaceLibelle::Dessous},
        {"as tall as the page", 2, 288, false, true, PlaceLibelle::DedansEnBas},
        {"pinned to the bottom", 250, 20, true, true, PlaceLibelle::Dessus},
        {"pinned and as tall as the page", 0, 292, true, true, PlaceLibelle::DedansEnBas},
    };
    for (const Cas& c : cas) {
        VueBoite v;
        v.y = 100; // the stored y does not count: the box is drawn at y_resolu
        v.y_resolu = c.y_resolu;
        v.h = c.h;
        v.epingle = c.epingle;
        EXPECT_EQ(place_libelle(v, c.apercu), c.place) << c.nom;
    }
}

constexpr std::string_view LOGO_FIXE =
    R"({"id":"logo","type":"logo","x":10,"y":10,"w":30,"h":20,"fixedOnAllPages":true})";

// Page 0 holds a shared logo and a text; page 1 holds a text, a shared page number and a shape
// flagged fixedOnAllPages.
TEST(ListesCanvasTest, VueNormaleEtVuePartagee) {
    auto modele = modele_avec_pages({std::string("[") + std::string(LOGO_FIXE) +
                                         R"(,{"id":"a","type":"text","x":1,"y":1,"w":1,"h":1}])",
                                     R"([{"id":"b","type":"text","x":1,"y":1,"w":1,"h":1},
             {"id":"n","type":"pageNumber","x":1,"y":280,"w":20,"h":5,"fixedOnAllPages":true},
             {"id":"s","type":"shape","x":1,"y":1,"w":1,"h":1,"fixedOnAllPages":true}])"});
    // Reduces a list to its ids in order, so both lists of a view compare as plain vectors.
    auto ids = [](const std::vector<kinds::TemplateElement>& l) {
        std::vector<std::string> sortie;
        for (const auto& e : l)
            sortie.push_back(identifiant_element(e));
        return sortie;
    };
    // The shape stays editable on its page despite its flag, while the logo and page number become
    // decor gathered from every page in page order.
    auto normale = listes_canvas(modele, 1, VueCanvas::Page);
    EXPECT_EQ(ids(normale.editables), (std::vector<std::string>{"b", "s"}));
    EXPECT_EQ(ids(normale.decor), (std::vector<std::string>{"logo", "n"}));
    auto partagee = listes_canvas(modele, 1, VueCanvas::ElementsPartages);
    EXPECT_EQ(ids(partagee.editables), (std::vector<std::string>{"logo", "n"}));
    EXPECT_TRUE(partagee.decor.empty());
    // A page past the last one has nothing to edit, but the shared decor is still drawn.
    auto hors = listes_canvas(modele, 7, VueCanvas::Page);
    EXPECT_TRUE(hors.editables.empty());
    EXPECT_EQ(ids(hors.decor), (std::vector<std::string>{"logo", "n"}));
    EXPECT_EQ(listes_canvas(std::nullopt, 0, VueCanvas::Page), ListesCanvas{});

    // A page number counts as shared only with the flag set, and the flag counts for a legal
    // footer too.
    EXPECT_TRUE(est_fixe_sur_toutes_pages(element_de(LOGO_FIXE)));
    EXPECT_FALSE(est_fixe_sur_toutes_pages(
        element_de(R"({"id":"n","type":"pageNumber","x":1,"y":1,"w":1,"h":1})")));
    EXPECT_TRUE(est_fixe_sur_toutes_pages(element_de(
        R"({"id":"n","type":"legalFooter","fixedOnAllPages":true,"x":1,"y":1,"w":1,"h":1})")));
}

// Page 1 holds a shared logo first and an unshared logo third, so the lookup has to choose between
// them.
TEST(SituerElementTest, LaBoiteEcritSonElement) {
    // The same ids on both pages, as a duplicated page or a household's data may hold.
    auto modele =
        modele_avec_pages({std::string(R"([{"id":"a","type":"text","x":1,"y":1,"w":1,"h":1},)") +
                               std::string(LOGO_FIXE) + "]",
                           std::string("[") + std::string(LOGO_FIXE) +
                               R"(,{"id":"a","type":"text","x":2,"y":2,"w":2,"h":2},
                 {"id":"logo","type":"logo","x":1,"y":1,"w":1,"h":1}])"});
    using P = std::optional<PlaceElement>;
    using enum VueCanvas;
    // In the page view an id is searched only on the current page.
    EXPECT_EQ(situer_element(modele, 1, Page, "a"), (P{{1, 1}}));
    EXPECT_EQ(situer_element(modele, 0, Page, "a"), (P{{0, 0}}));
    // The page's own element before a shared one with the same id.
    EXPECT_EQ(situer_element(modele, 1, Page, "logo"), (P{{1, 2}}));
    // Page 0 has no unshared logo, so its shared logo at rank 1 is returned.
    EXPECT_EQ(situer_element(modele, 0, Page, "logo"), (P{{0, 1}}));
    // The shared view: the first shared element, on whichever page, whatever the current one.
    EXPECT_EQ(situer_element(modele, 1, ElementsPartages, "logo"), (P{{0, 1}}));
    // The current page index plays no part in the shared view, even when it is out of range.
    EXPECT_EQ(situer_element(modele, 5, ElementsPartages, "logo"), (P{{0, 1}}));
    // A text id never matches in the shared view, a page past the end gives nothing, and so does a
    // missing template.
    EXPECT_EQ(situer_element(modele, 1, ElementsPartages, "a"), P{});
    EXPECT_EQ(situer_element(modele, 2, Page, "a"), P{});
    EXPECT_EQ(situer_element(std::nullopt, 0, Page, "a"), P{});
}

// The state of a workbench for the edits.
struct Atelier {
    // These fields mirror the ones an Edition borrows; the edits write through it into this state.
    Historique historique;
    std::optional<kinds::TemplateEntree> modele;
    std::size_t page_courante = 0;
    std::optional<std::string> selection;
    VueCanvas vue = VueCanvas::Page;

    // Builds a fresh Edition over the fields each time, so every call sees what earlier calls
    // changed.
    Edition edition() { return {historique, modele, page_courante, selection, vue}; }
    // Indexes without checks, so callers must pass a page and rank that exist.
    const kinds::TemplateElement& element(std::size_t page, std::size_t rang) const {
        return modele->pages[page].elements[rang];
    }
};

// b is anchored to a with a gap of 3 and c to a with the default gap; a also carries html and an
// extra member zz, so copies can be checked for every member.
constexpr std::string_view PAGE_MENU =
    R"([{"id":"a","type":"text","x":50,"y":60,"w":60,"h":10,"html":"<p>a</p>","zz":1},
        {"id":"b","type":"text","x":198,"y":283,"w":200,"h":10,"anchorTo":"a","anchorGap":3},
        {"id":"c","type":"text","x":1,"y":1,"w":1,"h":1,"anchorTo":"a"}])";

// Lists the ids of a page in drawing order, so a stacking change reads as a reordered vector.
std::vector<std::string> ordre(const Atelier& e, std::size_t page = 0) {
    std::vector<std::string> ids;
    for (const auto& element : e.modele->pages[page].elements)
        ids.push_back(identifiant_element(element));
    return ids;
}

// The results place the page margins at 15 and 195 and the centre at 105: full width gives x 15
// and w 180, centring a 60 mm box gives 75, right-aligning b's 200 mm gives x -5, and a reset
// gives 10, 10 with the size kept.
TEST(ActionMenuTest, Geometries) {
    struct Cas {
        ActionMenu action;
        const char* id;
        Geometrie attendu;
    };
    const Cas cas[] = {
        {ActionMenu::PleineLargeur, "a", {15, 60, 180, 10}},
        {ActionMenu::PleineHauteur, "a", {50, 15, 60, 267}},
        {ActionMenu::AlignerGauche, "a", {15, 60, 60, 10}},
        {ActionMenu::Centrer, "a", {75, 60, 60, 10}},
        {ActionMenu::AlignerDroite, "b", {-5, 283, 200, 10}}, // not kept on the page
        {ActionMenu::ReinitialiserPosition, "b", {10, 10, 200, 10}},
    };
    // Each action starts from a fresh page and makes exactly one undo step while keeping the
    // selection.
    for (const Cas& c : cas) {
        Atelier e;
        e.modele = modele_avec_pages({PAGE_MENU});
        e.selection = c.id;
        appliquer_action_menu(e.edition(), c.action);
        // a is at rank 0 and b at rank 1 in PAGE_MENU.
        const auto& element = e.element(0, c.id == std::string("a") ? 0 : 1);
        EXPECT_EQ(geometrie_element(element), c.attendu) << c.id;
        EXPECT_EQ(e.selection, c.id);
        EXPECT_EQ(e.historique.annulations.size(), 1u);
    }
}

TEST(ActionMenuTest, DupliquerPlansEtSupprimer) {
    Atelier e;
    e.modele = modele_avec_pages({PAGE_MENU});
    e.selection = "b";
    // The copy is appended at the end, loses its anchor and gap, and takes a new 36-character id
    // as the selection; b at 198, 283 is copied to 200, 285.
    appliquer_action_menu(e.edition(), ActionMenu::Dupliquer);
    ASSERT_EQ(e.modele->pages[0].elements.size(), 4u);
    const auto& copie = e.element(0, 3);
    EXPECT_EQ(geometrie_element(copie), (Geometrie{200, 285, 200, 10}));
    EXPECT_FALSE(ancre_element(copie).has_value());
    EXPECT_FALSE(lire_config(copie, "anchorGap").has_value());
    EXPECT_EQ(e.selection, identifiant_element(copie));
    EXPECT_EQ(e.selection->size(), 36u);

    e.selection = "a";
    // a at 50, 60 is copied 5 mm right and 5 mm down to 55, 65, and the copy keeps html and the
    // extra zz member.
    appliquer_action_menu(e.edition(), ActionMenu::Dupliquer);
    const auto& autre = e.element(0, 4);
    EXPECT_EQ(geometrie_element(autre), (Geometrie{55, 65, 60, 10}));
    EXPECT_EQ(lire_config_texte(autre, "html"), "<p>a</p>");
    EXPECT_EQ(lire_config_texte(autre, "zz"), "1");

    e.modele = modele_avec_pages({PAGE_MENU});
    e.selection = "c";
    // c is already last, so bringing it forward leaves the order as it is; sending it back moves
    // it to the front.
    appliquer_action_menu(e.edition(), ActionMenu::MettreDevant);
    EXPECT_EQ(ordre(e), (std::vector<std::string>{"a", "b", "c"}));
    appliquer_action_menu(e.edition(), ActionMenu::MettreDerriere);
    EXPECT_EQ(ordre(e), (std::vector<std::string>{"c", "a", "b"}));
    e.selection = "b";
    appliquer_action_menu(e.edition(), ActionMenu::MettreDerriere);
    EXPECT_EQ(ordre(e), (std::vector<std::string>{"b", "c", "a"}));

    // The delete detaches what was anchored to the element.
    e.selection = "a";
    // The menu delete detaches b and c, which were anchored to a, and clears the selection.
    appliquer_action_menu(e.edition(), ActionMenu::Supprimer);
    EXPECT_EQ(ordre(e), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(ancre_element(e.element(0, 0)).has_value());
    EXPECT_FALSE(ancre_element(e.element(0, 1)).has_value());
    EXPECT_FALSE(e.selection.has_value());

    // Nothing selected: no step, no change.
    const auto avant = e.historique.annulations.size();
    // With no selection the action does nothing and records no step.
    appliquer_action_menu(e.edition(), ActionMenu::Centrer);
    EXPECT_EQ(e.historique.annulations.size(), avant);

    // A selected id that is not on the current page: a step, no change; a copy selects nothing.
    const auto modele = e.modele;
    e.selection = "ailleurs";
    // A copy of an id that is not found still records a step, clears the selection, and leaves the
    // template unchanged.
    appliquer_action_menu(e.edition(), ActionMenu::Dupliquer);
    EXPECT_EQ(e.modele, modele);
    EXPECT_EQ(e.historique.annulations.size(), avant + 1);
    EXPECT_FALSE(e.selection.has_value());
}

// The selected element as situer_element finds it; null when there is none.
const kinds::TemplateElement* element_selectionne(const Edition& edition) {
    // Without a selection, or with an id that situer_element does not find, the result is null
    // instead of a dangling index.
    if (!edition.selection)
        return nullptr;
    auto place =
        situer_element(edition.modele, edition.page_courante, edition.vue, *edition.selection);
    if (!place)
        return nullptr;
    return &edition.modele->pages[place->page].elements[place->rang];
}

// The shared logo is on page 1 while the current page is 0; in the shared view the centring (x 90
// for a 30 mm box), the width edit and the delete all reach that element.
TEST(ActionMenuTest, VuePartageeEcritLElementPartage) {
    Atelier e;
    e.modele = modele_avec_pages({"[]", std::string("[") + std::string(LOGO_FIXE) + "]"});
    e.vue = VueCanvas::ElementsPartages;
    e.selection = "logo";
    appliquer_action_menu(e.edition(), ActionMenu::Centrer);
    EXPECT_EQ(geometrie_element(e.element(1, 0)).x, 90);
    modifier_element(e.edition(), "w", json::Value(40));
    EXPECT_EQ(geometrie_element(e.element(1, 0)).w, 40);
    ASSERT_NE(element_selectionne(e.edition()), nullptr);
    EXPECT_EQ(element_selectionne(e.edition()), &e.element(1, 0));
    supprimer_element_selectionne(e.edition());
    EXPECT_TRUE(e.modele->pages[1].elements.empty());
}

// Builds a keydown event with the given key and modifier flags, leaving the other Event fields at
// their defaults.
ui::Event touche(std::string cle, bool ctrl = false, bool shift = false, bool meta = false) {
    ui::Event e;
    e.type = "keydown";
    e.key = std::move(cle);
    e.ctrl = ctrl;
    e.shift = shift;
    e.meta = meta;
    return e;
}

// Both pages hold PAGE_MENU, and the edits aim at page 1 only; page 0's copy of a must stay at 50,
// 60.
TEST(ToucheCanvasTest, FlechesAnnulerRetablirSupprimer) {
    Atelier e;
    e.modele = modele_avec_pages({PAGE_MENU, PAGE_MENU});
    e.page_courante = 1;

    // Undo with an empty history: nothing, the selection kept.
    e.selection = "a";
    // Ctrl+z with an empty history leaves the selection and the history as they were.
    touche_canvas(e.edition(), Guides::Actifs, touche("z", true));
    EXPECT_EQ(e.selection, "a");
    EXPECT_TRUE(e.historique.annulations.empty());

    const struct {
        ui::Event touche;
        Geometrie attendu;
    } fleches[] = {
        {touche("ArrowRight"), {51, 60, 60, 10}},
        {touche("ArrowRight", true), {52, 60, 60, 10}},
        {touche("ArrowDown", false, true), {52, 61, 60, 10}},
        {touche("ArrowUp"), {52, 60, 60, 10}},
        {touche("ArrowLeft", false, false, true), {51, 60, 60, 10}},
    };
    // Each arrow moves the box by 1 mm whatever the modifiers, and each press records one step,
    // five in all.
    for (const auto& f : fleches) {
        touche_canvas(e.edition(), Guides::Actifs, f.touche);
        EXPECT_EQ(geometrie_element(e.element(1, 0)), f.attendu) << f.touche.key;
        EXPECT_EQ(geometrie_element(e.element(0, 0)), (Geometrie{50, 60, 60, 10}));
    }
    EXPECT_EQ(e.historique.annulations.size(), 5u);

    // An arrow on an id that no page holds is still a step.
    e.selection = "ailleurs";
    // Backspace and Ctrl+a record no step here.
    touche_canvas(e.edition(), Guides::Actifs, touche("ArrowLeft"));
    EXPECT_EQ(e.historique.annulations.size(), 6u);
    touche_canvas(e.edition(), Guides::Actifs, touche("Backspace"));
    touche_canvas(e.edition(), Guides::Actifs, touche("a", true));
    EXPECT_EQ(e.historique.annulations.size(), 6u);

    // Undo twice, then each redo form.
    touche_canvas(e.edition(), Guides::Actifs, touche("z", true));
    // The first undo takes back the empty step made on "ailleurs" and clears the selection; the
    // Meta+Z press then acts as an undo, bringing x back from 51 to 52.
    EXPECT_FALSE(e.selection.has_value());
    touche_canvas(e.edition(), Guides::Actifs, touche("Z", false, false, true));
    EXPECT_EQ(geometrie_element(e.element(1, 0)), (Geometrie{52, 60, 60, 10}));
    // Ctrl+Shift+Z redoes the last arrow (x 51), Ctrl+y redoes the empty step, and Ctrl+Shift+Y
    // finds nothing left, so the redo stack ends empty.
    for (const auto& redo : {touche("Z", true, true), touche("y", true), touche("Y", true, true)}) {
        touche_canvas(e.edition(), Guides::Actifs, redo);
    }
    EXPECT_EQ(geometrie_element(e.element(1, 0)), (Geometrie{51, 60, 60, 10}));
    EXPECT_EQ(e.historique.retablissements.size(), 0u);

    e.selection = "a";
    touche_canvas(e.edition(), Guides::Actifs, touche("Escape"));
    EXPECT_FALSE(e.selection.has_value());

    e.selection = "a";
    // Delete removes a only from the current page and detaches b there, while page 0 keeps all
    // three elements.
    touche_canvas(e.edition(), Guides::Actifs, touche("Delete"));
    EXPECT_EQ(ordre(e, 1), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(ordre(e, 0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(ancre_element(e.element(1, 0)).has_value());
    EXPECT_FALSE(e.selection.has_value());

    // Delete of an id the current page does not hold: a step, only the anchors to it go.
    e.modele = modele_avec_pages({PAGE_MENU, PAGE_MENU});
    e.page_courante = 0;
    // Removes a from page 0 so that the selected id no longer exists on the current page.
    e.modele->pages[0].elements.erase(e.modele->pages[0].elements.begin());
    const auto pas = e.historique.annulations.size();
    e.selection = "a";
    // The keyboard delete still records a step and detaches the anchors pointing to a on the
    // current page; page 1 is left untouched.
    touche_canvas(e.edition(), Guides::Actifs, touche("Delete"));
    EXPECT_EQ(ordre(e, 0), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(ancre_element(e.element(0, 0)).has_value());
    EXPECT_EQ(ordre(e, 1), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(e.historique.annulations.size(), pas + 1);
}

} // namespace
} // namespace ormelis::designer
