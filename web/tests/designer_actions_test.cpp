// The element accessors on both forms of an element, the settings read and written through the
// JSON form, and the workbench's own edits with their undo steps.

#include "designer/actions.hpp"
#include "designer/element.hpp"
#include "designer/schema.hpp"
#include "essai_designer.hpp"
#include "kinds/element_kind.hpp"
#include "kinds/element_writer.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <type_traits>
#include <variant>

namespace ormelis::designer {
namespace {

using essai::element_de;
using essai::modele_avec_pages;

constexpr std::string_view TEXTE =
    R"({"id":"t1","type":"text","x":10,"y":20,"w":30,"h":40,"html":"<p>a</p>"})";

TEST(AccesseursTest, LectureSurLesDeuxFormes) {
    struct Cas {
        const char* element;
        std::string id;
        Geometrie geometrie;
        std::optional<std::string> ancre;
    };
    const Cas cas[] = {
        {R"({"id":"a","type":"logo","x":1,"y":2,"w":3,"h":4,"anchorTo":"b"})",
         "a",
         {1, 2, 3, 4},
         "b"},
        {R"({"id":"r","type":"mystere","x":1.5,"y":2,"w":3,"h":4,"anchorTo":"b"})",
         "r",
         {1.5, 2, 3, 4},
         "b"},
        // Raw: a numeric id is no id, a string x is no number, a numeric anchor no anchor.
        {R"({"id":7,"type":"mystere","x":"12","anchorTo":3})", "", {0, 0, 0, 0}, std::nullopt},
        {R"({"x":5})", "", {5, 0, 0, 0}, std::nullopt}, // no type at all: raw
        {R"([1,2])", "", {0, 0, 0, 0}, std::nullopt},
        {R"("texte")", "", {0, 0, 0, 0}, std::nullopt},
    };
    for (const Cas& c : cas) {
        auto e = element_de(c.element);
        EXPECT_EQ(identifiant_element(e), c.id) << c.element;
        EXPECT_EQ(geometrie_element(e), c.geometrie) << c.element;
        EXPECT_EQ(ancre_element(e), c.ancre) << c.element;
    }
    EXPECT_EQ(nombre_json_ou_zero(json::Value::parse(R"({"n":-2.5})"), "n"), -2.5);
    EXPECT_EQ(nombre_json_ou_zero(json::Value::parse(R"({"n":null})"), "n"), 0);
    EXPECT_EQ(nombre_json_ou_zero(json::Value::parse("[3]"), "n"), 0);
}

TEST(AccesseursTest, EcritureSurLesDeuxFormes) {
    auto connu = element_de(R"({"id":"a","type":"logo","x":1,"y":2,"w":3,"h":4,
                               "anchorTo":"b","anchorGap":0})");
    poser_geometrie(connu, {5, 6, 7, 8});
    detacher_ancre(connu);
    poser_identifiant(connu, "z");
    EXPECT_EQ(geometrie_element(connu), (Geometrie{5, 6, 7, 8}));
    EXPECT_FALSE(lire_config(connu, "anchorTo").has_value());
    EXPECT_FALSE(lire_config(connu, "anchorGap").has_value());
    EXPECT_EQ(identifiant_element(connu), "z");

    // A raw object gains the members it lacked and keeps the others; not finite becomes null.
    auto brut = element_de(R"({"type":"mystere","x":1,"anchorTo":"b","anchorGap":2,"autre":true})");
    poser_geometrie(brut, {5, std::numeric_limits<double>::infinity(), 7, 8});
    detacher_ancre(brut);
    poser_identifiant(brut, "n");
    EXPECT_EQ(brut.raw(),
              json::Value::parse(
                  R"({"type":"mystere","x":5.0,"y":null,"w":7.0,"h":8.0,"autre":true,"id":"n"})"));

    auto tableau = element_de("[1,2]");
    poser_geometrie(tableau, {5, 6, 7, 8});
    detacher_ancre(tableau);
    poser_identifiant(tableau, "n");
    EXPECT_EQ(tableau.raw(), json::Value::parse("[1,2]"));
}

TEST(AccesseursTest, NouvelIdentifiant) {
    std::set<std::string> vus;
    for (int i = 0; i < 100; ++i) {
        std::string id = nouvel_identifiant();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string_view("89ab").find(id[19]), std::string_view::npos) << id;
        for (std::size_t p : {8, 13, 18, 23})
            EXPECT_EQ(id[p], '-');
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
        vus.insert(id);
    }
    EXPECT_EQ(vus.size(), 100u);
}

TEST(ConfigTest, LectureDUneCle) {
    auto e = element_de(R"({"id":"t","type":"text","x":10,"y":1,"w":1,"h":1,"fontSize":12,
                           "html":"<b>x</b>","pinToBottom":true,"extra":[1],"n":null,"i":3})");
    struct Cas {
        const char* cle;
        std::string texte;
        bool booleen;
    };
    const Cas cas[] = {
        // A retained member wins over the typed field of the same name: 12 as read.
        {"html", "<b>x</b>", false},
        {"x", "10.0", false},
        {"fontSize", "12", false},
        {"i", "3", false},
        {"pinToBottom", "true", true},
        {"extra", "", false},
        {"n", "", false},
        {"absent", "", false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(lire_config_texte(e, c.cle), c.texte) << c.cle;
        EXPECT_EQ(lire_config_booleen(e, c.cle), c.booleen) << c.cle;
    }
    EXPECT_FALSE(lire_config(e, "absent").has_value());
    EXPECT_EQ(lire_config(e, "type"), json::Value("text"));
    EXPECT_FALSE(lire_config(element_de("[1]"), "x").has_value());
}

// The key as the element's whole JSON form holds it: what lire_config returned before it learnt to
// read one key alone, kept here as the reference it must agree with.
std::optional<json::Value> lecture_par_la_forme_json(const kinds::TemplateElement& element,
                                                     std::string_view cle) {
    const json::Value forme = kinds::serialize_element(element);
    const json::Value* membre = json::member(forme, cle);
    return membre ? std::optional<json::Value>(*membre) : std::nullopt;
}

// The keys a record writes, its flattened records' included.
void ajouter_cles(const json::RecordDesc& desc, std::set<std::string>& cles) {
    for (const json::FieldDesc& champ : desc.fields) {
        if (champ.presence == json::Presence::Flatten)
            ajouter_cles(champ.flattened(), cles);
        else
            cles.emplace(champ.key);
    }
}

// Every key of every element the stand-in knows (each kind's defaults, every element of the base
// templates), of each kind bare (its settings then all at their defaults and read from the typed
// record), of elements changed in memory, and of raw ones: read alone, it is the key of the whole
// form, value and number kind alike.
TEST(ConfigTest, LectureDUneCleCommeLaFormeEntiere) {
    std::vector<kinds::TemplateElement> elements;
    const auto defauts = lire_element_defaults(essai::fichier_maison("element-defaults.json"));
    ASSERT_TRUE(defauts);
    for (auto [genre, objet] : defauts->defaults) {
        objet["id"] = "d"; // as the palette adds it
        auto element = kinds::parse_template_element(objet);
        ASSERT_TRUE(element) << genre;
        elements.push_back(std::move(*element));
    }
    const auto catalogue = lire_catalogue_templates(essai::fichier_maison("base-templates.json"));
    ASSERT_TRUE(catalogue);
    for (const auto& modele : catalogue->templates)
        for (const auto& page : modele.pages)
            elements.insert(elements.end(), page.elements.begin(), page.elements.end());
    for (std::string_view genre : kinds::kind_tags)
        elements.push_back(element_de(R"({"id":"nu","x":0,"y":0,"w":1,"h":1,"type":")" +
                                      std::string(genre) + R"(","anchorGap":null})"));

    // Typed fields changed without their retained members, and retained members that shadow them.
    auto deplace = element_de(TEXTE);
    poser_geometrie(deplace, {1.5, std::nan(""), 3, 4});
    elements.push_back(deplace);
    auto sans_retenue = element_de(R"({"id":"s","type":"text","x":1,"y":1,"w":1,"h":1,
                                       "html":"<p>retenu</p>","fontSize":11})");
    sans_retenue.known()->extra.erase("html");
    sans_retenue.known()->extra.erase("type");
    elements.push_back(sans_retenue);
    auto ombre = element_de(TEXTE);
    ombre.known()->extra["x"] = "ombre";
    ombre.known()->extra["id"] = json::Value::array({1, 2});
    elements.push_back(ombre);
    elements.push_back(element_de(R"({"id":"b","type":"inconnu","x":"1","fixedOnAllPages":1})"));
    elements.push_back(element_de("[1,2]"));
    elements.push_back(element_de(R"("texte")"));
    elements.push_back(element_de("null"));

    std::set<std::string> cles = {
        "",          "absente",  "type",        "id",         "label",          "anchorTo",
        "anchorGap", "overflow", "visibleWhen", "titleStyle", "fixedOnAllPages"};
    for (const auto& element : elements) {
        const json::Value forme = kinds::serialize_element(element);
        if (forme.is_object())
            for (const auto& [cle, valeur] : forme.items())
                cles.insert(cle);
    }
    // And every setting each kind declares, set or not.
    const std::size_t des_formes = cles.size();
    for (const auto& element : elements)
        if (const auto* connu = element.known())
            std::visit(
                [&](const auto& k) {
                    ajouter_cles(std::decay_t<decltype(k)>::Settings::json_record(), cles);
                },
                connu->kind);
    ASSERT_GT(cles.size(), des_formes + 50);

    std::size_t lectures = 0;
    for (const auto& element : elements)
        for (const std::string& cle : cles) {
            const auto attendu = lecture_par_la_forme_json(element, cle);
            const auto lu = lire_config(element, cle);
            ASSERT_EQ(lu, attendu) << kinds::element_type_name(element) << " " << cle;
            if (lu) {
                ASSERT_EQ(lu->type(), attendu->type())
                    << kinds::element_type_name(element) << " " << cle;
                ++lectures;
            }
        }
    EXPECT_GT(lectures, elements.size() * 5);
}

TEST(ConfigTest, EcritureParLaFormeJson) {
    auto e = element_de(TEXTE);
    poser_config(e, "fontSize", json::Value(14));
    ASSERT_TRUE(e.is_known());
    EXPECT_EQ(lire_config_texte(e, "fontSize"), "14");
    poser_config(e, "html", std::nullopt);
    EXPECT_FALSE(lire_config(e, "html").has_value());

    // A change that does not read back leaves the element as it was.
    const auto avant = e;
    poser_config(e, "x", json::Value("douze"));
    EXPECT_EQ(e, avant);

    // The type itself: the element becomes another kind, its other members kept.
    auto table = element_de(R"({"id":"l","type":"linesTable","x":1,"y":1,"w":1,"h":1,
                               "stripedRows":true,"columns":[{"key":"a"}]})");
    poser_config(table, "type", json::Value("invoiceLinesTable"));
    EXPECT_EQ(kinds::element_type_name(table), "invoiceLinesTable");
    EXPECT_TRUE(lire_config_booleen(table, "stripedRows"));
    EXPECT_EQ(lire_config(table, "columns"), json::Value::parse(R"([{"key":"a"}])"));

    // Raw elements are written as they are; a value that is not an object is left alone.
    auto brut = element_de(R"({"type":"mystere","id":"m"})");
    poser_config(brut, "couleur", json::Value("fff"));
    EXPECT_EQ(brut.raw(), json::Value::parse(R"({"type":"mystere","id":"m","couleur":"fff"})"));
    auto liste = element_de("[1]");
    poser_config(liste, "x", json::Value(1));
    EXPECT_EQ(liste.raw(), json::Value::parse("[1]"));
}

// What the panel's components compare their element props with.
TEST(ConfigTest, MemeElement) {
    EXPECT_TRUE(element_de(TEXTE) == element_de(TEXTE));
    auto autre = element_de(TEXTE);
    poser_config(autre, "html", json::Value("<p>b</p>"));
    EXPECT_FALSE(element_de(TEXTE) == autre);
    EXPECT_TRUE(element_de(R"({"type":"x","a":1})") == element_de(R"({"a":1,"type":"x"})"));
}

// The state of a workbench for the edits.
struct EtatEdition {
    Historique historique;
    std::optional<kinds::TemplateEntree> modele;
    std::size_t page_courante = 0;
    std::optional<std::string> selection;

    VueCanvas vue = VueCanvas::Page;

    Edition edition() { return {historique, modele, page_courante, selection, vue}; }
};

ElementDefaults defauts() {
    ElementDefaults d;
    d.defaults["text"] =
        json::Value::parse(R"({"type":"text","x":20,"y":30,"w":50,"h":10,"id":"x"})");
    d.defaults["linesTable"] =
        json::Value::parse(R"({"type":"linesTable","x":0,"y":0,"w":1,"h":1})");
    d.defaults["image"] = json::Value::parse("[1]");
    d.defaults["logo"] = json::Value::parse(R"({"type":"logo","x":"a"})");
    d.defaults["advanceTable"] =
        json::Value::parse(R"({"type":"advanceTable","x":0,"y":0,"w":1,"h":1})");
    return d;
}

TEST(EditionTest, AjoutDepuisLaPalette) {
    EtatEdition etabli;
    etabli.modele = modele_avec_pages({"[]", "[]"});
    etabli.page_courante = 1;
    EXPECT_EQ(ajouter_element_palette(etabli.edition(), defauts(), "text"), VueCanvas::Page);
    ASSERT_EQ(etabli.historique.annulations.size(), 1u);
    const auto& elements = etabli.modele->pages[1].elements;
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(kinds::element_type_name(elements[0]), "text");
    EXPECT_EQ(geometrie_element(elements[0]), (Geometrie{20, 30, 50, 10})); // as the defaults say
    EXPECT_EQ(etabli.selection, identifiant_element(elements[0]));
    EXPECT_NE(identifiant_element(elements[0]), "x"); // the id of the defaults is replaced

    // Nothing, not even an undo step: the obsolete kind, a kind outside the palette, a kind
    // without defaults, defaults that are not an object or do not read, no defaults at all.
    for (std::string_view genre : {"linesTable", "advanceTable", "totals", "image", "logo"}) {
        EtatEdition rien;
        rien.modele = modele_avec_pages({"[]"});
        rien.vue = VueCanvas::ElementsPartages;
        EXPECT_EQ(ajouter_element_palette(rien.edition(), defauts(), genre),
                  VueCanvas::ElementsPartages)
            << genre;
        EXPECT_TRUE(rien.historique.annulations.empty()) << genre;
        EXPECT_TRUE(rien.modele->pages[0].elements.empty()) << genre;
        EXPECT_FALSE(rien.selection.has_value()) << genre;
    }
    EtatEdition sans;
    sans.modele = modele_avec_pages({"[]"});
    EXPECT_EQ(ajouter_element_palette(sans.edition(), std::nullopt, "text"), VueCanvas::Page);
    EXPECT_TRUE(sans.historique.annulations.empty());

    // Past the last page: an undo step, nothing added, the new id selected all the same.
    EtatEdition au_dela;
    au_dela.modele = modele_avec_pages({"[]"});
    au_dela.page_courante = 3;
    EXPECT_EQ(ajouter_element_palette(au_dela.edition(), defauts(), "text"), VueCanvas::Page);
    EXPECT_EQ(au_dela.historique.annulations.size(), 1u);
    EXPECT_TRUE(au_dela.modele->pages[0].elements.empty());
    ASSERT_TRUE(au_dela.selection);
    EXPECT_EQ(au_dela.selection->size(), 36u);
}

// The shared-elements view draws only the shared elements: a kind that may be shared is added
// there as shared, on the current page, and stays in sight; any other kind goes to the current
// page, and the view to show is that page's. Regression: "N° page" clicked in the shared view
// added a page element the view does not draw, one more at each click.
TEST(EditionTest, AjoutDepuisLaPaletteDansLaVuePartagee) {
    ElementDefaults d;
    d.defaults["pageNumber"] =
        json::Value::parse(R"({"type":"pageNumber","x":168,"y":285,"w":30,"h":5})");
    d.defaults["text"] = json::Value::parse(R"({"type":"text","x":20,"y":30,"w":50,"h":10})");
    d.defaults["shape"] = json::Value::parse(R"({"type":"shape","x":1,"y":2,"w":3,"h":4})");
    struct Cas {
        std::string_view genre;
        VueCanvas vue;   // where the click is made
        VueCanvas apres; // the view that shows the new element
        bool partage;    // it stands on every page
        Geometrie geometrie;
    };
    const Geometrie folio{168, 285, 30, 5};
    const Cas cas[] = {
        {"pageNumber", VueCanvas::ElementsPartages, VueCanvas::ElementsPartages, true, folio},
        {"text", VueCanvas::ElementsPartages, VueCanvas::Page, false, {20, 30, 50, 10}},
        {"shape", VueCanvas::ElementsPartages, VueCanvas::Page, false, {1, 2, 3, 4}},
        {"pageNumber", VueCanvas::Page, VueCanvas::Page, false, folio},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.genre) + (c.vue == VueCanvas::Page ? " page" : " partagée"));
        EtatEdition etabli;
        etabli.modele = modele_avec_pages({"[]", "[]"});
        etabli.page_courante = 1;
        etabli.vue = c.vue;
        EXPECT_EQ(ajouter_element_palette(etabli.edition(), d, c.genre), c.apres);
        EXPECT_EQ(etabli.historique.annulations.size(), 1u);
        EXPECT_TRUE(etabli.modele->pages[0].elements.empty());
        ASSERT_EQ(etabli.modele->pages[1].elements.size(), 1u);
        const auto& nouveau = etabli.modele->pages[1].elements[0];
        EXPECT_EQ(est_fixe_sur_toutes_pages(nouveau), c.partage);
        EXPECT_EQ(lire_config(nouveau, "fixedOnAllPages").has_value(), c.partage);
        EXPECT_EQ(geometrie_element(nouveau), c.geometrie); // as the defaults say
        // The box the view draws is the selected one.
        ASSERT_TRUE(etabli.selection);
        EXPECT_EQ(situer_element(etabli.modele, 1, c.apres, *etabli.selection),
                  (PlaceElement{1, 0}));
    }
}

constexpr std::string_view DEUX_PAREILS =
    R"([{"id":"a","type":"text","x":1,"y":1,"w":1,"h":1,"fontSize":8},
        {"id":"b","type":"text","x":1,"y":1,"w":1,"h":1,"anchorTo":"a","anchorGap":3},
        {"id":"a","type":"text","x":1,"y":1,"w":1,"h":1,"fontSize":9}])";

TEST(EditionTest, ModificationDeLElementSelectionne) {
    EtatEdition etabli;
    etabli.modele = modele_avec_pages({DEUX_PAREILS, "[]"});
    etabli.selection = "a";
    modifier_element(etabli.edition(), "fontSize", json::Value(20));
    const auto& elements = etabli.modele->pages[0].elements;
    EXPECT_EQ(lire_config_texte(elements[0], "fontSize"), "20"); // the first with that id
    EXPECT_EQ(lire_config_texte(elements[2], "fontSize"), "9");
    EXPECT_EQ(etabli.historique.annulations.size(), 1u);

    // Selected id on another page: an undo step, no change.
    const auto avant = etabli.modele;
    etabli.page_courante = 1;
    modifier_element(etabli.edition(), "fontSize", json::Value(30));
    EXPECT_EQ(etabli.modele, avant);
    EXPECT_EQ(etabli.historique.annulations.size(), 2u);

    // A value the kind refuses (a size that is a text): nothing changes, and no undo step is
    // recorded for it.
    etabli.page_courante = 0;
    const auto refuse = etabli.modele;
    modifier_element(etabli.edition(), "fontSize", json::Value("grand"));
    EXPECT_EQ(etabli.modele, refuse);
    EXPECT_EQ(etabli.historique.annulations.size(), 2u);
    // A value made from the element as it stands.
    modifier_element(etabli.edition(), "fontSize", [](const kinds::TemplateElement& e) {
        return json::Value(lire_config(e, "fontSize")->get<double>() + 1);
    });
    EXPECT_EQ(lire_config_texte(etabli.modele->pages[0].elements[0], "fontSize"), "21.0");
    EXPECT_EQ(etabli.historique.annulations.size(), 3u);

    // No selection: nothing at all.
    etabli.selection.reset();
    modifier_element(etabli.edition(), "fontSize", json::Value(30));
    EXPECT_EQ(etabli.historique.annulations.size(), 3u);
}

// A value the element already holds changes nothing and leaves no undo step: a position field
// left sends its value again, and the step that made was the one the next undo took back, undoing
// nothing. A value that changes the element's form, a removal included, still makes its step.
TEST(EditionTest, UneValeurDejaTenueNeLaissePasDEtape) {
    constexpr std::string_view texte =
        R"([{"id":"a","type":"text","x":12,"y":1,"w":30,"h":12,"fontSize":8}])";
    // A kind the program does not know keeps its members as read.
    constexpr std::string_view brut = R"([{"id":"a","type":"foyer","x":12,"y":1,"w":30,"h":12,
                                          "n":3,"liste":[{"l":"A","w":20}]}])";
    struct Cas {
        const char* notes;
        std::string_view elements;
        std::string_view cle;
        std::optional<json::Value> valeur;
        bool etape;
    };
    const Cas cas[] = {
        {"x again, as the field sends it", texte, "x", json::Value(12.0), false},
        {"x again, an integer", texte, "x", json::Value(12), false},
        {"another x", texte, "x", json::Value(7.0), true},
        {"a setting again", texte, "fontSize", json::Value(8.0), false},
        {"another setting", texte, "fontSize", json::Value(9.0), true},
        {"an absent key removed", texte, "color", std::nullopt, false},
        {"a key held removed", texte, "fontSize", std::nullopt, true},
        {"a raw member again", brut, "n", json::Value(3.0), false},
        {"a raw list again", brut, "liste", json::Value::parse(R"([{"l":"A","w":20.0}])"), false},
        {"a raw list changed", brut, "liste", json::Value::parse(R"([{"l":"B","w":20}])"), true},
        {"x again on a raw element", brut, "x", json::Value(12.0), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.notes);
        EtatEdition etabli;
        etabli.modele = modele_avec_pages({c.elements});
        etabli.selection = "a";
        const auto avant = etabli.modele;
        modifier_element(etabli.edition(), c.cle, c.valeur);
        EXPECT_EQ(etabli.historique.annulations.size(), c.etape ? 1u : 0u);
        EXPECT_EQ(etabli.modele != avant, c.etape);
        if (c.etape) {
            EXPECT_EQ(lire_config(etabli.modele->pages[0].elements[0], c.cle), c.valeur);
        }
    }
}

TEST(EditionTest, LesDeuxSuppressions) {
    // The panel's delete takes every element with the id and leaves the anchors.
    EtatEdition panneau;
    panneau.modele = modele_avec_pages({DEUX_PAREILS});
    panneau.selection = "a";
    supprimer_element_selectionne(panneau.edition());
    ASSERT_EQ(panneau.modele->pages[0].elements.size(), 1u);
    EXPECT_EQ(ancre_element(panneau.modele->pages[0].elements[0]), "a");
    EXPECT_EQ(lire_config_texte(panneau.modele->pages[0].elements[0], "anchorGap"), "3.0");
    EXPECT_FALSE(panneau.selection.has_value());
    EXPECT_EQ(panneau.historique.annulations.size(), 1u);

    // The keyboard's and the menu's delete detach the elements anchored to it.
    auto elements = modele_avec_pages({DEUX_PAREILS}).pages[0].elements;
    retirer_element(elements, "a");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_FALSE(ancre_element(elements[0]).has_value());
    EXPECT_FALSE(lire_config(elements[0], "anchorGap").has_value());

    // Without a template: the step is still recorded and the selection cleared.
    EtatEdition vide;
    vide.selection = "a";
    supprimer_element_selectionne(vide.edition());
    EXPECT_EQ(vide.historique.annulations.size(), 1u);
    EXPECT_FALSE(vide.selection.has_value());

    std::optional<std::string> selection = "a";
    fermer_panneau(selection);
    EXPECT_FALSE(selection.has_value());
}

} // namespace
} // namespace ormelis::designer
