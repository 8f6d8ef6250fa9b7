// The page actions of the pages bar on the edited template: the pages' order, the current page,
// the undo steps (withdrawn for a move that moves nothing), the copy a duplicate makes, and the
// rule of the elements shared by all pages.

#include "designer/actions.hpp"
#include "designer/actions_pages.hpp"
#include "designer/editeurs.hpp"
#include "essai_designer.hpp"

#include <gtest/gtest.h>
#include <set>

namespace ormelis::designer {
namespace {

using essai::element_de;
using essai::modele_de;

// The workbench's values, held by the test.
struct EtabliPages {
    // These fields hold exactly what action_page edits. The selection starts as "sel" so that each
    // case can check whether the action cleared it.
    Historique historique;
    std::optional<kinds::TemplateEntree> modele;
    std::size_t page_courante = 0;
    std::optional<std::string> selection = "sel";

    // Bundles the four fields into an EditionPages, so the action's changes land on these fields,
    // where the tests then read them back.
    void agir(std::size_t i, ActionPage action) {
        action_page(EditionPages{historique, modele, page_courante, selection}, i, action);
    }
};

// A template whose pages are titled by the letters given, with an "id" each.
kinds::TemplateEntree pages_titrees(std::string_view titres) {
    // Builds the JSON text and parses it with modele_de: one page per character, titled by that
    // letter, with id "p-" plus the letter. For example, "AB" gives pages p-A and p-B, and ""
    // gives an empty page list.
    std::string texte = R"({"key":"k","type":"quote","pages":[)";
    for (std::size_t i = 0; i < titres.size(); ++i) {
        if (i > 0)
            texte += ',';
        texte += R"({"pageType":"content","enabled":true,"elements":[],"title":")";
        texte += titres[i];
        texte += R"(","id":"p-)";
        texte += titres[i];
        texte += R"("})";
    }
    texte += "]}";
    return modele_de(texte);
}

// Gives the titles in page order, the form in which each case states its expected order.
std::vector<std::string> titres(const kinds::TemplateEntree& modele) {
    std::vector<std::string> t;
    for (const auto& page : modele.pages)
        t.push_back(page.title);
    return t;
}

// Each row gives the starting pages, the current page, the index acted on, the action, and the
// expected order, current page and undo step count. In "glisser 1 vers 3", slot 3 lies before D,
// so B lands after C, giving A C B D. The current page then follows B to index 2. Moves out of
// range and deletes still record one step; only drags that move nothing record none.
TEST(ActionPageTest, TableDesActions) {
    using A = ActionPage;
    struct Cas {
        const char* nom;
        std::string_view pages;
        std::size_t courante;
        std::size_t i;
        ActionPage action;
        std::vector<std::string> ordre;
        std::size_t courante_apres;
        std::size_t etapes; // undo steps recorded
    };
    // The title an added page receives; the next test shows it as "Nouvelle page".
    const std::string N(TITRE_NOUVELLE_PAGE);
    const Cas cas[] = {
        {"ajout depuis la page 2 sur 3", "ABC", 0, 1, A::AjouterPage, {"A", "B", N, "C"}, 2, 1},
        {"ajout depuis la dernière", "ABC", 2, 2, A::AjouterPage, {"A", "B", "C", N}, 3, 1},
        {"ajout depuis un indice au-delà", "AB", 9, 9, A::AjouterPage, {"A", "B", N}, 2, 1},
        {"ajout sans page", "", 0, 0, A::AjouterPage, {N}, 0, 1},
        {"monter la deuxième", "ABC", 1, 1, A::MonterPage, {"B", "A", "C"}, 0, 1},
        {"monter la première", "ABC", 2, 0, A::MonterPage, {"A", "B", "C"}, 2, 1},
        {"monter au-delà", "ABC", 2, 3, A::MonterPage, {"A", "B", "C"}, 2, 1},
        {"descendre la première", "ABC", 0, 0, A::DescendrePage, {"B", "A", "C"}, 1, 1},
        {"descendre la dernière", "ABC", 0, 2, A::DescendrePage, {"A", "B", "C"}, 0, 1},
        {"basculer", "ABC", 2, 1, A::BasculerPage, {"A", "B", "C"}, 2, 1},
        {"basculer au-delà", "ABC", 2, 5, A::BasculerPage, {"A", "B", "C"}, 2, 1},
        {"dupliquer", "ABC", 0, 1, A::DupliquerPage, {"A", "B", "B (copie)", "C"}, 2, 1},
        {"dupliquer au-delà", "AB", 0, 2, A::DupliquerPage, {"A", "B"}, 0, 1},
        {"supprimer avant la courante", "ABC", 1, 0, A::SupprimerPage, {"B", "C"}, 1, 1},
        {"supprimer la courante, dernière", "ABC", 2, 2, A::SupprimerPage, {"A", "B"}, 1, 1},
        {"supprimer l'unique page", "A", 0, 0, A::SupprimerPage, {"A"}, 0, 1},
        {"supprimer au-delà", "AB", 1, 2, A::SupprimerPage, {"A", "B"}, 1, 1},
        {"glisser 1 vers 3", "ABCD", 0, 1, A::deplacer(3), {"A", "C", "B", "D"}, 2, 1},
        {"glisser 1 vers 0", "ABCD", 3, 1, A::deplacer(0), {"B", "A", "C", "D"}, 0, 1},
        {"glisser 1 vers 4", "ABCD", 0, 1, A::deplacer(4), {"A", "C", "D", "B"}, 3, 1},
        {"glisser 1 au-delà de la fin", "ABCD", 0, 1, A::deplacer(40), {"A", "C", "D", "B"}, 3, 1},
        {"glisser 3 vers 0", "ABCD", 0, 3, A::deplacer(0), {"D", "A", "B", "C"}, 0, 1},
        // A drop on the page's own slot or the slot after it moves nothing and leaves no step.
        {"glisser 1 vers 1", "ABCD", 3, 1, A::deplacer(1), {"A", "B", "C", "D"}, 3, 0},
        {"glisser 1 vers 2", "ABCD", 3, 1, A::deplacer(2), {"A", "B", "C", "D"}, 3, 0},
        {"glisser la dernière au-delà", "ABCD", 0, 3, A::deplacer(9), {"A", "B", "C", "D"}, 0, 0},
        {"glisser une page absente", "ABCD", 0, 4, A::deplacer(0), {"A", "B", "C", "D"}, 0, 0},
    };
    for (const Cas& c : cas) {
        EtabliPages etabli;
        etabli.modele = pages_titrees(c.pages);
        etabli.page_courante = c.courante;
        // The template is copied before the action, so the single recorded undo step can be
        // compared with it exactly as it was.
        const auto avant = etabli.modele;
        etabli.agir(c.i, c.action);
        ASSERT_TRUE(etabli.modele) << c.nom;
        EXPECT_EQ(titres(*etabli.modele), c.ordre) << c.nom;
        EXPECT_EQ(etabli.page_courante, c.courante_apres) << c.nom;
        EXPECT_EQ(etabli.historique.annulations.size(), c.etapes) << c.nom;
        // The check runs only when a step is expected, because back() on an empty undo list would
        // be invalid.
        if (c.etapes == 1) {
            EXPECT_EQ(etabli.historique.annulations.back(), avant) << c.nom;
        }
        // Every action ends the selection, whether it changed the pages or not.
        EXPECT_FALSE(etabli.selection) << c.nom;
    }
}

// After the add, the new page sits at index 1 and becomes current. Toggling page 0 twice restores
// its flag, and the current page stays at 1 throughout.
TEST(ActionPageTest, LaNouvellePageEtLaBascule) {
    EtabliPages etabli;
    etabli.modele = pages_titrees("A");
    etabli.agir(0, ActionPage::AjouterPage);
    const kinds::PageEntree& nouvelle = etabli.modele->pages[1];
    EXPECT_EQ(nouvelle.page_type, "content");
    EXPECT_EQ(nouvelle.title, "Nouvelle page");
    EXPECT_TRUE(nouvelle.enabled);
    EXPECT_TRUE(nouvelle.elements.empty());
    EXPECT_FALSE(nouvelle.enabled_for_types);
    EXPECT_TRUE(nouvelle.extra.empty()); // no page "id"

    etabli.agir(0, ActionPage::BasculerPage);
    EXPECT_FALSE(etabli.modele->pages[0].enabled);
    etabli.agir(0, ActionPage::BasculerPage);
    EXPECT_TRUE(etabli.modele->pages[0].enabled);
    EXPECT_EQ(etabli.page_courante, 1u);
}

// Deleting the only page leaves it in place, as the table shows, yet still records a step. Undoing
// that step gives back the very same template.
TEST(ActionPageTest, SupprimerLUniquePageSAnnuleSurLeMemeModele) {
    EtabliPages etabli;
    etabli.modele = pages_titrees("A");
    const auto avant = etabli.modele;
    etabli.agir(0, ActionPage::SupprimerPage);
    ASSERT_EQ(etabli.historique.annulations.size(), 1u);
    auto repris = annuler_etape(etabli.historique, etabli.modele);
    ASSERT_TRUE(repris);
    EXPECT_EQ(*repris, avant);
}

TEST(ActionPageTest, UnDeplacementVideRetireSonEtapeMemeHistoriquePlein) {
    EtabliPages etabli;
    etabli.modele = pages_titrees("ABCD");
    // Fills the undo list to PROFONDEUR_HISTORIQUE with keys k0, k1 and so on. The expectation on
    // k49 assumes the depth is 50.
    for (std::size_t k = 0; k < PROFONDEUR_HISTORIQUE; ++k) {
        auto m = pages_titrees("ABCD");
        m.key = "k" + std::to_string(k);
        noter(etabli.historique, std::move(m));
    }
    etabli.historique.retablissements.push_back(pages_titrees("Z"));
    for (std::size_t emplacement : {1, 2}) {
        etabli.agir(1, ActionPage::deplacer(emplacement));
        EXPECT_EQ(titres(*etabli.modele), (std::vector<std::string>{"A", "B", "C", "D"}));
    }
    // The first recording dropped the oldest step and the redo steps; withdrawing a step brings
    // neither back, and takes off only the step it had added.
    const auto& annulations = etabli.historique.annulations;
    // The count is one short of the depth because k0 was dropped when the first drop noted its
    // step, and then that step was withdrawn. The second drop, made on a list one short of full,
    // dropped nothing before withdrawing its own step.
    ASSERT_EQ(annulations.size(), PROFONDEUR_HISTORIQUE - 1);
    EXPECT_EQ(annulations.front()->key, "k1");
    EXPECT_EQ(annulations.back()->key, "k49");
    EXPECT_TRUE(etabli.historique.retablissements.empty());
    EXPECT_FALSE(etabli.selection);
}

// Without a template, the action still notes an empty undo step, but it changes neither the
// current page nor the selection. Both an add and a drag are checked this way.
TEST(ActionPageTest, SansModeleSeulLEtapeEstNotee) {
    // The explicit ActionPage(...) gives both elements of the braced list the same type as what
    // deplacer returns.
    for (ActionPage action : {ActionPage(ActionPage::AjouterPage), ActionPage::deplacer(1)}) {
        EtabliPages etabli;
        etabli.page_courante = 4;
        etabli.agir(0, action);
        EXPECT_FALSE(etabli.modele);
        ASSERT_EQ(etabli.historique.annulations.size(), 1u);
        EXPECT_EQ(etabli.historique.annulations.back(), std::nullopt);
        EXPECT_EQ(etabli.page_courante, 4u);
        EXPECT_EQ(etabli.selection, "sel"); // left alone without a template
    }
}

// Runs the same drag as the table's "glisser 1 vers 3", through the overload that takes signals.
// It checks that the template, the current page, the selection and the history each take the new
// value.
TEST(ActionPageTest, LesValeursDeLEtabliChangentEnsemble) {
    ui::Signal<Historique> historique{Historique{}};
    ui::Signal<std::optional<kinds::TemplateEntree>> modele{pages_titrees("ABCD")};
    ui::Signal<std::size_t> courante{std::size_t{0}};
    ui::Signal<std::optional<std::string>> selection{std::optional<std::string>("x")};
    action_page(historique, modele, courante, selection, 1, ActionPage::deplacer(3));
    EXPECT_EQ(titres(*modele.peek()), (std::vector<std::string>{"A", "C", "B", "D"}));
    EXPECT_EQ(courante.peek(), 2u);
    EXPECT_FALSE(selection.peek());
    EXPECT_EQ(historique.peek().annulations.size(), 1u);
}

// Page B of a template: a anchored nowhere, b anchored to a, c anchored to an element of another
// page, r of an unknown kind anchored to a, and two elements sharing the id d with e anchored to
// d.
constexpr std::string_view AVEC_ANCRES = R"({"key":"k","type":"quote","pages":[
    {"pageType":"content","title":"A","enabled":true,"id":"p-a","elements":[
      {"id":"x","type":"text","x":1,"y":1,"w":1,"h":1}]},
    {"pageType":"cover","title":"B","enabled":false,"id":"p-b","zz":"garde",
     "enabledForTypes":["PRDP"],"elements":[
      {"id":"a","type":"text","x":1,"y":1,"w":1,"h":1},
      {"id":"b","type":"text","x":1,"y":1,"w":1,"h":1,"anchorTo":"a","anchorGap":2},
      {"id":"c","type":"text","x":1,"y":1,"w":1,"h":1,"anchorTo":"x","anchorGap":4},
      {"id":"r","type":"mystere","anchorTo":"a","anchorGap":1,"autre":true},
      {"id":"d","type":"text","x":1,"y":1,"w":1,"h":1,"fontSize":8},
      {"id":"d","type":"text","x":1,"y":1,"w":1,"h":1,"fontSize":9},
      {"id":"e","type":"text","x":1,"y":1,"w":1,"h":1,"anchorTo":"d"}]}]})";

// Copies page B. The copy's title gains " (copie)", while its type, enabled flag, allowed types
// and unknown keys carry over; its page id is removed. Each element gets a new 36-character id.
// Anchors inside the page are pointed at the new ids, and an anchor to another page's element is
// dropped together with its gap.
TEST(CopieDePageTest, AncresRepriseOuDetachees) {
    const auto modele = modele_de(AVEC_ANCRES);
    const kinds::PageEntree& source = modele.pages[1];
    const kinds::PageEntree copie = copie_de_page(source);

    EXPECT_EQ(copie.title, "B (copie)");
    EXPECT_EQ(copie.page_type, "cover");
    EXPECT_FALSE(copie.enabled);
    EXPECT_EQ(copie.enabled_for_types, source.enabled_for_types);
    EXPECT_FALSE(copie.extra.contains("id")); // saving the copy must not overwrite its source
    EXPECT_EQ(copie.extra.at("zz"), json::Value("garde"));

    ASSERT_EQ(copie.elements.size(), source.elements.size());
    std::set<std::string> ids;
    // Pairs copy and source by position, which also shows that the elements keep their order.
    for (std::size_t k = 0; k < copie.elements.size(); ++k) {
        const std::string id = identifiant_element(copie.elements[k]);
        EXPECT_EQ(id.size(), 36u);
        EXPECT_NE(id, identifiant_element(source.elements[k]));
        ids.insert(id);
    }
    // A set as large as the element count proves that the new ids are distinct, including those of
    // the two elements that shared "d" in the source.
    EXPECT_EQ(ids.size(), copie.elements.size());

    const auto& e = copie.elements;
    const std::string a = identifiant_element(e[0]);
    EXPECT_EQ(ancre_element(e[0]), std::nullopt);
    EXPECT_EQ(ancre_element(e[1]), a);
    EXPECT_EQ(lire_config(e[1], "anchorGap"), json::Value(2));
    EXPECT_EQ(ancre_element(e[2]), std::nullopt); // its target is on another page
    EXPECT_FALSE(lire_config(e[2], "anchorGap"));
    EXPECT_EQ(ancre_element(e[3]), a); // an element of an unknown kind too
    EXPECT_EQ(lire_config(e[3], "autre"), json::Value(true));
    // e[4] and e[5] are the two elements that were "d". The fontSize of 9 confirms that e[5] is
    // the second of them, the one e now points to.
    EXPECT_EQ(ancre_element(e[6]), identifiant_element(e[5])); // the later of the two d
    EXPECT_EQ(lire_config_texte(e[5], "fontSize"), "9");

    // The source keeps its ids and anchors.
    EXPECT_EQ(source, modele_de(AVEC_ANCRES).pages[1]);
}

// Duplicating index 1 leaves the source unchanged at 1, puts the copy at 2, and makes the copy the
// current page.
TEST(CopieDePageTest, LaDuplicationInsereLaCopieApresLaSource) {
    EtabliPages etabli;
    etabli.modele = modele_de(AVEC_ANCRES);
    etabli.agir(1, ActionPage::DupliquerPage);
    ASSERT_EQ(etabli.modele->pages.size(), 3u);
    EXPECT_EQ(etabli.modele->pages[1], modele_de(AVEC_ANCRES).pages[1]);
    EXPECT_EQ(etabli.modele->pages[2].title, "B (copie)");
    EXPECT_EQ(etabli.page_courante, 2u);
}

// The cases expect true only when fixedOnAllPages is true and the type is pageNumber, legalFooter,
// logo or companyInfo. Shape, text and unknown kinds give false even with the flag set.
TEST(PartageTest, EstFixeSurToutesPages) {
    struct Cas {
        const char* element;
        bool attendu;
    };
    const Cas cas[] = {
        {R"({"id":"1","type":"pageNumber","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":true})", true},
        {R"({"id":"1","type":"pageNumber","x":0,"y":0,"w":1,"h":1})", false},
        {R"({"id":"1","type":"pageNumber","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":false})",
         false},
        {R"({"id":"1","type":"legalFooter","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":true})", true},
        {R"({"id":"1","type":"logo","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":true})", true},
        {R"({"id":"1","type":"logo","x":0,"y":0,"w":1,"h":1})", false},
        {R"({"id":"1","type":"companyInfo","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":true})", true},
        {R"({"id":"1","type":"shape","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":true})", false},
        {R"({"id":"1","type":"text","x":0,"y":0,"w":1,"h":1,"fixedOnAllPages":true})", false},
        {R"({"id":"1","type":"mystere","fixedOnAllPages":true})", false},
    };
    // Each element's JSON text is printed with any failing case, so the row at fault can be found.
    for (const Cas& c : cas)
        EXPECT_EQ(est_fixe_sur_toutes_pages(element_de(c.element)), c.attendu) << c.element;
}

} // namespace
} // namespace ormelis::designer
