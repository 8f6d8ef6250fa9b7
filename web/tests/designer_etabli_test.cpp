// The workbench in the in-memory document, with its load served from memory: the load states,
// the header, the palette, undo and redo, the template select, and the drafts on disk.

#include "designer/brouillons.hpp"
#include "designer/chargement.hpp"
#include "designer/ecran.hpp"
#include "designer/historique.hpp"
#include "essai_designer.hpp"
#include "essai_domicile.hpp"
#include "essai_ui.hpp"
#include "plateforme/ecrans.hpp"

#include "json/reader.hpp"
#include <filesystem>
#include <map>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;
using plateforme::Cible;
using plateforme::ErreurRequete;
using ui::MemoryDocument;

using essai::contenu_fichier;
using essai::fichier_maison;

// What the fake household serves.
struct FauxFoyer {
    std::map<std::string, std::expected<std::string, std::string>> contenus;
    std::optional<Cible> cible;
    std::expected<std::string, ErreurRequete> piece =
        std::unexpected(ErreurRequete::sans_session());
    std::vector<std::string> demandes; // content names and targets, in order
};

FauxFoyer& foyer() {
    static FauxFoyer f;
    return f;
}

SourcesPiece sources_en_memoire() {
    return {
        .lire_cible = [] { return foyer().cible; },
        .telecharger_contenu =
            [](std::string nom) -> asio::awaitable<std::expected<std::string, std::string>> {
            foyer().demandes.push_back(nom);
            auto it = foyer().contenus.find(nom);
            if (it == foyer().contenus.end())
                co_return std::unexpected("La maison ne répond pas (" + nom + ")");
            co_return it->second;
        },
        .charger_cible =
            [](Cible cible) -> asio::awaitable<std::expected<std::string, ErreurRequete>> {
            foyer().demandes.push_back("cible:" + cible.identifiant);
            co_return foyer().piece;
        },
    };
}

ui::Node AvecSources(ui::Scope& s) {
    ui::provide_context(s, sources_en_memoire());
    return ui::component(Etabli);
}

constexpr std::string_view PIECE = R"({"key":"devis-42","type":"quote","id":"mdl-42",
    "data":{"lines":[]},"pages":[{"pageType":"content","title":"Lignes","enabled":true,"id":"p1",
    "elements":[{"id":"l","type":"linesTable","x":10,"y":50,"w":190,"h":100,"stripedRows":true}]}]})";

class EtabliTest : public essai::UiTest {
protected:
    void SetUp() override {
        foyer() = FauxFoyer{};
        for (const char* nom : {"element-defaults.json", "config-schema.json", "demo-devis.json",
                                "base-templates.json"})
            foyer().contenus[nom] = fichier_maison(nom);
        plateforme::compteur_accueil.set(0);
    }

    void TearDown() override {
        renderer.unmount();
        UiTest::TearDown();
    }

    void monter() {
        renderer.mount(ui::component(AvecSources));
        settle();
    }

    void cliquer(std::string_view testid) {
        doc.click(by_testid(testid));
        settle();
    }

    std::string texte(std::string_view testid) {
        return MemoryDocument::text_content(by_testid(testid));
    }

    bool desactive(std::string_view testid) { return by_testid(testid).disabled; }

    std::string contenu_page() { return MemoryDocument::text_content(doc.root()); }

    // The drafts on disk, by file name.
    std::map<std::string, std::string> brouillons() const {
        std::map<std::string, std::string> sortie;
        std::error_code e;
        for (const auto& f : fs::directory_iterator(domicile.dossier_donnees() / "etat", e))
            sortie[f.path().filename().string()] = contenu_fichier(f.path());
        return sortie;
    }

    std::optional<kinds::TemplateEntree> brouillon(std::string_view id) {
        return essai::brouillon_stocke(id);
    }

    essai::DomicileTemporaire domicile;
};

TEST_F(EtabliTest, AttenteEtatPretEtEnTete) {
    renderer.mount(ui::component(AvecSources));
    EXPECT_NE(contenu_page().find("L'établi se prépare…"), std::string::npos);
    EXPECT_EQ(doc.find_tag("header"), nullptr);
    settle();
    ASSERT_NE(doc.find_tag("header"), nullptr);
    EXPECT_EQ(foyer().demandes,
              (std::vector<std::string>{"element-defaults.json", "config-schema.json",
                                        "demo-devis.json", "base-templates.json"}));
    // A catalogue template: the select and the notice, no save button.
    EXPECT_EQ(doc.find_testid("piece-ouverte"), nullptr);
    EXPECT_EQ(doc.find_testid("enregistrer"), nullptr);
    EXPECT_NE(contenu_page().find("Catalogue servi — édition en mémoire, à exporter."),
              std::string::npos);
    auto* choix = doc.find_tag("select");
    ASSERT_NE(choix, nullptr);
    EXPECT_EQ(choix->value, "devis-simple");
    ASSERT_EQ(choix->children.size(), 2u);
    EXPECT_TRUE(choix->children[0]->selected);
    EXPECT_EQ(MemoryDocument::text_content(*choix->children[1]), "Page vierge");

    // Both toggles start ticked; unticking stores false.
    auto* guides = doc.find_tag("input");
    ASSERT_NE(guides, nullptr);
    EXPECT_TRUE(guides->checked);
    doc.click(*guides);
    settle();
    EXPECT_FALSE(guides->checked);

    // The palette: its buttons in label order, the rule between the two groups.
    auto& palette = by_testid("palette");
    std::vector<std::string> boutons;
    for (const auto* b : palette.children)
        boutons.push_back(b->tag == "button" ? MemoryDocument::text_content(*b) : "|");
    EXPECT_FALSE(boutons.empty());
    EXPECT_TRUE(std::is_sorted(boutons.begin(), std::find(boutons.begin(), boutons.end(), "|")));
    EXPECT_EQ(std::count(boutons.begin(), boutons.end(), "|"), 1);
}

// The panel's column is there as long as the workbench shows a page, so that the sheet beside it
// never changes size when the selection does: without a selection it says what it is for; with
// one, from the press that selects a box, it holds the element's panel. The panel is made anew
// for each element selected (it opens at its top) and kept while that element is edited.
TEST_F(EtabliTest, LaPlaceDuPanneauResteQuelleQueSoitLaSelection) {
    monter();
    const auto colonne = [&] { return doc.find_testid("colonne-panneau") != nullptr; };
    const auto attente = [&] { return doc.find_testid("panneau-attente"); };
    const auto panneau = [&] { return doc.find_testid("panneau-element"); };
    const auto feuille = [&]() -> MemoryDocument::Element& {
        for (auto* e : doc.find_all_tag("div"))
            if (const std::string* id = e->attr("id"); id && *id == "etabli-canvas")
                return *e;
        throw std::runtime_error("no sheet");
    };
    const auto pointeur = [&](MemoryDocument::Element& cible, const char* type, int boutons) {
        doc.dispatch(cible, MemoryDocument::pointer(type, 100, 100, boutons));
        settle();
    };
    const auto sans_selection = [&] {
        EXPECT_TRUE(colonne());
        EXPECT_EQ(panneau(), nullptr);
        ASSERT_NE(attente(), nullptr);
        EXPECT_EQ(MemoryDocument::text_content(*attente()),
                  "Cliquez sur un élément pour le régler ici.");
    };
    sans_selection();

    cliquer("palette-text");
    EXPECT_TRUE(colonne());
    EXPECT_NE(panneau(), nullptr);
    EXPECT_EQ(attente(), nullptr);
    cliquer("panneau-fermer");
    sans_selection();

    // A press selects the box: its panel is there at once, through the drag and after it.
    MemoryDocument::Element& boite = *doc.find_all_testid("boite-element").back();
    pointeur(boite, "pointerdown", 1);
    EXPECT_NE(doc.find_testid("poignee-se"), nullptr); // selected
    const MemoryDocument::Element* premier = panneau();
    EXPECT_NE(premier, nullptr);
    pointeur(feuille(), "pointermove", 1);
    pointeur(feuille(), "pointerup", 0);
    EXPECT_EQ(panneau(), premier); // the same element moved: the same panel

    // Another element selected: a panel of its own. Its edits keep it.
    MemoryDocument::Element& autre = *doc.find_all_testid("boite-element").front();
    ASSERT_NE(&autre, &boite);
    pointeur(autre, "pointerdown", 1);
    pointeur(feuille(), "pointerup", 0);
    const MemoryDocument::Element* second = panneau();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, premier);
    MemoryDocument::Element& champ_x = *doc.find_testid("position-x");
    doc.input(champ_x, "33");
    settle();
    EXPECT_EQ(panneau(), second);

    // A click on the sheet's background ends the selection; the column stays.
    doc.click(*feuille().children.front());
    settle();
    sans_selection();
}

TEST_F(EtabliTest, AnnulerEtRetablirSuiventLHistorique) {
    monter();
    EXPECT_TRUE(desactive("annuler"));
    EXPECT_TRUE(desactive("retablir"));
    cliquer("palette-text");
    EXPECT_FALSE(desactive("annuler"));
    EXPECT_TRUE(desactive("retablir"));
    cliquer("annuler");
    EXPECT_TRUE(desactive("annuler"));
    EXPECT_FALSE(desactive("retablir"));
    cliquer("retablir");
    EXPECT_FALSE(desactive("annuler"));
    EXPECT_TRUE(desactive("retablir"));
    // A new edit after an undo drops the redo step.
    cliquer("annuler");
    cliquer("palette-logo");
    EXPECT_TRUE(desactive("retablir"));
}

// A position field typed into and left sends its value again, clamped: the value the element
// already holds leaves no step, so the first "Annuler" takes the typing back. The repeated value
// used to make a step of its own, which that "Annuler" undid alone: nothing moved. A field left
// with a value that the typing did not send (out of bounds) still makes its step; one that
// changes nothing makes none, and "Annuler" then takes back the element's addition.
TEST_F(EtabliTest, UnChampQuitteNeLaissePasDEtapeDeTrop) {
    monter();
    struct Cas {
        const char* champ;
        const char* tape;
        std::optional<Geometrie> saisie; // none: the element as it was added
    };
    const Cas cas[] = {
        {"position-x", "7", Geometrie{7, 20, 80, 20}},
        {"position-w", "250", Geometrie{20, 20, 210, 20}},
        {"position-y", "20", std::nullopt},
        {"position-h", "20,0", std::nullopt},
    };
    const Geometrie ajoute{20, 20, 80, 20}; // the text's defaults
    const auto geometries = [&] {
        std::vector<Geometrie> g;
        for (const auto* b : doc.find_all_testid("boite-element"))
            g.push_back({std::stod(*b->attr("data-x")), std::stod(*b->attr("data-y")),
                         std::stod(*b->attr("data-w")), std::stod(*b->attr("data-h"))});
        return g;
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.champ);
        const auto avant = geometries();
        cliquer("palette-text");
        auto avec = [&](Geometrie g) {
            auto v = avant;
            v.push_back(g);
            return v;
        };
        ASSERT_EQ(geometries(), avec(ajoute));
        MemoryDocument::Element& champ = by_testid(c.champ);
        doc.focus(champ);
        doc.input(champ, c.tape);
        settle();
        doc.change(champ, c.tape);
        settle();
        EXPECT_EQ(geometries(), avec(c.saisie.value_or(ajoute)));
        cliquer("annuler");
        EXPECT_EQ(geometries(), c.saisie ? avec(ajoute) : avant);
        if (c.saisie)
            cliquer("annuler");
        EXPECT_EQ(geometries(), avant);
        EXPECT_TRUE(desactive("annuler"));
    }
}

TEST_F(EtabliTest, PasDeBrouillonTantQueRienNeChange) {
    monter();
    EXPECT_TRUE(brouillons().empty());
    cliquer("palette-text");
    auto ecrit = brouillon("devis-simple");
    ASSERT_TRUE(ecrit);
    EXPECT_EQ(ecrit->pages[0].elements.size(), 10u);
    EXPECT_EQ(kinds::element_type_name(ecrit->pages[0].elements.back()), "text");
    // Back to the catalogue's version: no draft.
    cliquer("annuler");
    EXPECT_TRUE(brouillons().empty());
    // "← Accueil" goes home and leaves the draft where it is.
    cliquer("retablir");
    ASSERT_EQ(brouillons().size(), 1u);
    cliquer("retour-bibliotheque");
    EXPECT_EQ(plateforme::compteur_accueil.peek(), 1u);
    EXPECT_EQ(brouillons().size(), 1u);
}

TEST_F(EtabliTest, LaPieceOuverteEtSonBrouillon) {
    foyer().cible = Cible::document("mdl-42");
    foyer().piece = std::string(PIECE);
    monter();
    EXPECT_EQ(texte("piece-ouverte"), "devis-42");
    EXPECT_EQ(*by_testid("piece-ouverte").attr("title"), "devis-42");
    EXPECT_NE(doc.find_testid("enregistrer"), nullptr);
    EXPECT_EQ(doc.find_tag("select"), nullptr);
    // Opened and not changed: no draft, though the lines table was migrated in memory.
    EXPECT_TRUE(brouillons().empty());

    cliquer("palette-text");
    auto ecrit = brouillon("mdl-42");
    ASSERT_TRUE(ecrit);
    const auto& elements = ecrit->pages[0].elements;
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(kinds::element_type_name(elements[0]), "invoiceLinesTable");
    EXPECT_EQ(kinds::element_type_name(elements[1]), "text");
    EXPECT_FALSE(ecrit->extra.contains("data")); // the piece's data never reaches a draft
    EXPECT_EQ(ecrit->extra.at("id"), "mdl-42");

    // The next opening edits the draft; the household is asked all the same.
    renderer.unmount();
    foyer().demandes.clear();
    monter();
    EXPECT_NE(std::find(foyer().demandes.begin(), foyer().demandes.end(), "cible:mdl-42"),
              foyer().demandes.end());
    cliquer("palette-logo");
    auto suivant = brouillon("mdl-42");
    ASSERT_TRUE(suivant);
    EXPECT_EQ(suivant->pages[0].elements.size(), 3u);
}

TEST_F(EtabliTest, LeBrouillonDUnePiecePorteLIdentifiantOuvert) {
    // The household's "id" differs from the identifier the library opened it with: the draft is
    // written and found under the latter.
    foyer().cible = Cible::document("DOC-1");
    foyer().piece = std::string(PIECE);
    monter();
    cliquer("palette-text");
    EXPECT_TRUE(brouillon("DOC-1").has_value());
    EXPECT_FALSE(brouillon("mdl-42").has_value());
}

TEST_F(EtabliTest, UnModeleDuCatalogueNEcritPasSurLeBrouillonDeLaPiece) {
    // An opened piece without an "id" is shown like a catalogue template, with the select: a
    // catalogue template chosen there keeps its drafts under its own key.
    foyer().cible = Cible::document("DOC-1");
    std::string piece(PIECE);
    piece.replace(piece.find(R"("id":"mdl-42",)"), std::string_view(R"("id":"mdl-42",)").size(),
                  "");
    foyer().piece = piece;
    monter();
    ASSERT_NE(doc.find_tag("select"), nullptr);
    cliquer("palette-text");
    EXPECT_TRUE(brouillon("devis-42").has_value());
    doc.change(*doc.find_tag("select"), "page-vierge");
    settle();
    cliquer("palette-logo");
    auto vierge = brouillon("page-vierge");
    ASSERT_TRUE(vierge);
    EXPECT_EQ(vierge->pages[0].elements.size(), 1u);
    EXPECT_EQ(brouillon("devis-42")->key, "devis-42");
    EXPECT_FALSE(brouillon("DOC-1").has_value());
}

TEST_F(EtabliTest, ChargementsEnEchec) {
    struct Cas {
        const char* quoi;
        std::optional<Cible> cible;
        std::expected<std::string, ErreurRequete> piece;
        std::optional<std::string> catalogue; // absent: the download fails
        std::string attendu;
    };
    const Cas cas[] = {
        {"no piece, no catalogue", std::nullopt, "", std::nullopt,
         "L'établi ne répond pas : La maison ne répond pas (base-templates.json)"},
        {"no piece, catalogue unreadable", std::nullopt, "", R"({"templates":{}})",
         "L'établi ne répond pas : base-templates.json: invalid type: map, expected a sequence in "
         "CatalogueTemplates at line 1 column 14"},
        {"piece, no session", Cible::modele("m"), std::unexpected(ErreurRequete::sans_session()),
         fichier_maison("base-templates.json"),
         "L'établi ne répond pas : Cette pièce appartient à un foyer : ouvrez-la depuis votre "
         "box."},
        {"piece, household error", Cible::document("d"),
         std::unexpected(ErreurRequete::texte("La maison a répondu 500.")),
         fichier_maison("base-templates.json"),
         "L'établi ne répond pas : La maison a répondu 500."},
        {"piece not a template", Cible::modele("m"), "<html>",
         fichier_maison("base-templates.json"),
         "L'établi ne répond pas : expected value at line 1 column 1"},
    };
    for (const Cas& c : cas) {
        foyer().cible = c.cible;
        foyer().piece = c.piece;
        if (c.catalogue)
            foyer().contenus["base-templates.json"] = *c.catalogue;
        else
            foyer().contenus.erase("base-templates.json");
        monter();
        EXPECT_EQ(MemoryDocument::text_content(*doc.find_tag("p")), c.attendu) << c.quoi;
        EXPECT_EQ(doc.find_tag("header"), nullptr) << c.quoi;
        // The way back stays: "← Accueil", the header's own.
        EXPECT_EQ(texte("retour-bibliotheque"), "← Accueil") << c.quoi;
        const auto avant = plateforme::compteur_accueil.peek();
        cliquer("retour-bibliotheque");
        EXPECT_EQ(plateforme::compteur_accueil.peek(), avant + 1) << c.quoi;
        renderer.unmount();
    }
}

TEST_F(EtabliTest, LaPieceOuvreMemeSansCatalogue) {
    foyer().cible = Cible::modele("mdl-42");
    foyer().piece = std::string(PIECE);
    foyer().contenus.erase("base-templates.json");
    monter();
    EXPECT_EQ(texte("piece-ouverte"), "devis-42");
}

TEST_F(EtabliTest, SansFichiersAnnexesNiCatalogueVide) {
    foyer().contenus.erase("element-defaults.json");
    foyer().contenus.erase("config-schema.json");
    foyer().contenus["demo-devis.json"] = "pas du JSON";
    monter();
    ASSERT_NE(doc.find_tag("header"), nullptr);
    // An empty palette: the rule alone.
    EXPECT_EQ(by_testid("palette").children.size(), 1u);
    EXPECT_EQ(doc.find_tag("select")->value, "devis-simple");
    renderer.unmount();

    foyer().contenus["base-templates.json"] = R"({"templates":[]})";
    monter();
    auto* choix = doc.find_tag("select");
    ASSERT_NE(choix, nullptr);
    EXPECT_TRUE(choix->children.empty());
    EXPECT_EQ(choix->value, "");
    EXPECT_NE(contenu_page().find("Catalogue servi"), std::string::npos);
}

TEST_F(EtabliTest, ChoixDuModeleDuCatalogue) {
    // A stored draft of the second template: choosing it opens the draft.
    auto vierge = lire_catalogue_templates(fichier_maison("base-templates.json"))->templates[1];
    vierge.label = "Page vierge, brouillon";
    essai::deposer_brouillon("page-vierge", Brouillon{.modele = vierge}.texte());
    monter();
    cliquer("palette-text"); // on devis-simple
    doc.change(*doc.find_tag("select"), "page-vierge");
    settle();
    EXPECT_EQ(doc.find_tag("select")->value, "page-vierge");
    cliquer("palette-logo");
    auto ecrit = brouillon("page-vierge");
    ASSERT_TRUE(ecrit);
    EXPECT_EQ(ecrit->label, "Page vierge, brouillon");
    EXPECT_EQ(ecrit->pages[0].elements.size(), 1u);

    // Each template has a history of its own: undo takes back the logo, then has nothing left,
    // and devis-simple's draft keeps the text added to it.
    cliquer("annuler");
    EXPECT_TRUE(desactive("annuler"));
    cliquer("annuler");
    EXPECT_EQ(doc.find_tag("select")->value, "page-vierge");
    EXPECT_EQ(brouillon("page-vierge")->pages[0].elements.size(), 0u);
    auto devis = brouillon("devis-simple");
    ASSERT_TRUE(devis);
    EXPECT_EQ(devis->pages[0].elements.size(),
              lire_catalogue_templates(fichier_maison("base-templates.json"))
                      ->templates[0]
                      .pages[0]
                      .elements.size() +
                  1);
    // A key no catalogue template has changes nothing.
    doc.change(*doc.find_tag("select"), "inconnu");
    settle();
    EXPECT_EQ(doc.find_tag("select")->value, "page-vierge");
}

TEST(BoutonsHistoriqueTest, AnnulerVideLaSelectionRetablirRevient) {
    ui::Signal<std::optional<kinds::TemplateEntree>> modele(
        essai::modele_de(R"({"key":"b","type":"q","pages":[]})"));
    ui::Signal<Historique> historique(Historique{});
    ui::Signal<std::optional<std::string>> selection(std::string("x"));
    // Nothing to undo: nothing changes, the selection stays.
    bouton_annuler(modele, historique, selection);
    EXPECT_EQ(selection.peek(), "x");
    historique.update(
        [](Historique& h) { noter(h, essai::modele_de(R"({"key":"a","type":"q","pages":[]})")); });
    bouton_annuler(modele, historique, selection);
    EXPECT_EQ(modele.peek()->key, "a");
    EXPECT_EQ(selection.peek(), std::nullopt);
    selection.set("y");
    bouton_retablir(modele, historique, selection);
    EXPECT_EQ(modele.peek()->key, "b");
    EXPECT_EQ(selection.peek(), std::nullopt);
    EXPECT_EQ(historique.peek().annulations.size(), 1u);
}

} // namespace
} // namespace ormelis::designer
