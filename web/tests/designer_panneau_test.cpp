// The element panel: the functions behind its fields and list editors on tables of cases, and
// the panel itself in the in-memory document, its edits applied as the workbench applies them.

#include "designer/actions.hpp"
#include "designer/editeurs.hpp"
#include "designer/listes.hpp"
#include "designer/panneaux.hpp"
#include "essai_designer.hpp"
#include "essai_ui.hpp"

#include "json/reader.hpp"
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>

namespace ormelis::designer {
namespace {

using essai::element_de;
using ui::MemoryDocument;

// Tests the element panel's helper functions and the panel component. Table-driven cases cover
// several helpers: which fields fall under a section, showIf conditions, reading and writing
// config members, formatting and parsing numbers, position bounds, overflow display, and the
// list-editing helpers. The panel tests mount PanneauElement inside Porteur, which holds one
// element in a signal. Porteur applies every edit with poser_config and copies the result into a
// shared pointer that PanneauTest reads back through valeur_de. Each panel test mounts with
// monter, drives the in-memory document with focus, input, change and click, calls settle to
// render, and unmounts before mounting again.
json::Value j(std::string_view texte) {
    auto v = json::parse(texte);
    EXPECT_TRUE(v);
    return v ? *v : json::Value();
}

// Parses a whole schema text and returns its fields. On a parse failure the test is marked failed
// with the error text, and an empty list is returned so the caller's checks still run.
std::vector<FieldSpec> champs_de(std::string_view texte) {
    auto lu = json::from_text<ElementConfigSchema>(texte);
    EXPECT_TRUE(lu) << (lu ? "" : lu.error().to_string());
    return lu ? lu->fields : std::vector<FieldSpec>{};
}

// Keeps the order of the specs, so a comparison against an expected vector also checks the order.
std::vector<std::string> cles(const std::vector<const FieldSpec*>& specs) {
    std::vector<std::string> sortie;
    for (const FieldSpec* s : specs)
        sortie.push_back(cle(*s));
    return sortie;
}

// A group is kept or dropped by the fields that follow it, not by its own resolvedSection. In the
// first case, group g is in format but heads a content field, so asking for Contenu gives
// {"g","a"}. A group is dropped when nothing of the asked section follows it before the next group
// or the end.
TEST(ChampsTest, ChampsDeCategorie) {
    struct Cas {
        const char* quoi;
        const char* champs;
        Rubrique rubrique;
        std::vector<std::string> attendu;
    };
    const Cas cas[] = {
        {"a group keeps its fields of the block, whatever its own block",
         R"([{"type":"group","key":"g","label":"G","resolvedSection":"format"},
             {"type":"text","key":"a","label":"A","resolvedSection":"content"},
             {"type":"text","key":"b","label":"B","resolvedSection":"format"}])",
         Rubrique::Contenu,
         {"g", "a"}},
        {"fields all under headings of another block: nothing",
         R"([{"type":"group","key":"g","label":"G","resolvedSection":"content"},
             {"type":"text","key":"b","label":"B","resolvedSection":"format"}])",
         Rubrique::Contenu,
         {}},
        {"a heading with nothing after it is dropped",
         R"([{"type":"text","key":"a","label":"A","resolvedSection":"content"},
             {"type":"group","key":"g","label":"G","resolvedSection":"content"}])",
         Rubrique::Contenu,
         {"a"}},
        {"two headings, the first empty",
         R"([{"type":"group","key":"g1","label":"G","resolvedSection":"content"},
             {"type":"group","key":"g2","label":"G","resolvedSection":"content"},
             {"type":"switch","key":"s","label":"S","resolvedSection":"content"}])",
         Rubrique::Contenu,
         {"g2", "s"}},
    };
    for (const Cas& c : cas) {
        // Wraps each case's field array in a schema object with a title, the shape champs_de
        // parses.
        const std::string texte = std::string(R"({"title":"T","fields":)") + c.champs + "}";
        const auto champs = champs_de(texte);
        EXPECT_EQ(cles(champs_de_categorie(champs, c.rubrique)), c.attendu) << c.quoi;
    }
}

// The showIf comparison is by JSON value and by its type: 1 and 1.0 do not match, and neither do
// the string "true" and the boolean true. An absent member hides the field unless matchUndefined
// is true.
TEST(ChampsTest, FiltreShowIf) {
    struct Cas {
        const char* condition;
        const char* element;
        bool montre;
    };
    const char* base = R"("id":"e","type":"text","x":0,"y":0,"w":10,"h":10)";
    const Cas cas[] = {
        {R"({"key":"titleMode","equals":"custom"})", R"("titleMode":"custom")", true},
        {R"({"key":"titleMode","equals":"custom"})", R"("titleMode":"auto")", false},
        {R"({"key":"titleMode","equals":"custom"})", "", false},
        {R"({"key":"titleMode","equals":"custom","matchUndefined":true})", "", true},
        {R"({"key":"titleMode","equals":"custom","matchUndefined":false})", "", false},
        {R"({"key":"n","equals":1})", R"("n":1)", true},
        {R"({"key":"n","equals":1})", R"("n":1.0)", false},
        {R"({"key":"n","equals":1.0})", R"("n":1.0)", true},
        {R"({"key":"f","equals":true})", R"("f":"true")", false},
        {R"({"key":"f","equals":true})", R"("f":true)", true},
    };
    for (const Cas& c : cas) {
        // Builds a one-field schema whose only field carries the case's showIf condition.
        const auto champs = champs_de(
            std::string(R"({"title":"T","fields":[{"type":"text",)") +
            R"("key":"k","label":"K","resolvedSection":"content","showIf":)" + c.condition + "}]}");
        ASSERT_EQ(champs.size(), 1u);
        // Adds the comma only when the case has an extra member; an empty case leaves the key
        // absent.
        const std::string texte =
            std::string("{") + base + (*c.element ? "," : "") + c.element + "}";
        EXPECT_EQ(filtre_show_if(champs[0], element_de(texte)), c.montre)
            << c.condition << " sur " << texte;
    }
}

TEST(ChampsTest, ValeursQuiNeSeRelisentPas) {
    // The element holds a double written as 12.0 and an object, neither of which is text.
    auto e = element_de(R"({"id":"e","type":"text","x":1,"y":2,"w":30,"h":10,"n":12.0,"o":{}})");
    // A double is rendered with its decimal point kept, so 12.0 reads "12.0" and not "12".
    EXPECT_EQ(lire_config_texte(e, "n"), "12.0");
    // An object member reads as an empty string, the same as an absent member.
    EXPECT_EQ(lire_config_texte(e, "o"), "");
    EXPECT_EQ(lire_config_texte(e, "absent"), "");
    const auto avant = e;
    poser_config(e, "x", json::Value("douze"));
    EXPECT_TRUE(e == avant); // the x that is a string does not read back
    // A numeric width is accepted and reads back through the geometry as 25.
    poser_config(e, "w", json::Value(25.0));
    EXPECT_EQ(geometrie_element(e).w, 25);
}

// poser_variable creates the mapping when there is none and merges into an existing entry. An
// empty label removes the label member. A non-object entry such as 3 is left untouched.
TEST(ChampsTest, PoserVariable) {
    EXPECT_EQ(poser_variable(std::nullopt, "siret", false, std::nullopt),
              j(R"({"siret":{"visible":false}})"));
    EXPECT_EQ(poser_variable(j(R"({"siret":{"visible":false}})"), "siret", std::nullopt, "N°"),
              j(R"({"siret":{"visible":false,"label":"N°"}})"));
    EXPECT_EQ(
        poser_variable(j(R"({"siret":{"visible":true,"label":"N°"}})"), "siret", std::nullopt, ""),
        j(R"({"siret":{"visible":true}})"));
    EXPECT_EQ(poser_variable(j(R"({"siret":3})"), "siret", true, std::nullopt),
              j(R"({"siret":3})"));
}

// nombre_court never uses an exponent, so 1e21 comes out as all its digits. lire_nombre rejects
// trailing text and values outside a double's range.
TEST(ChampsTest, NombresDesChamps) {
    EXPECT_EQ(nombre_court(0), "0");
    EXPECT_EQ(nombre_court(210), "210");
    EXPECT_EQ(nombre_court(12.5), "12.5");
    EXPECT_EQ(nombre_court(0.0001), "0.0001");
    EXPECT_EQ(nombre_court(1e21), "1000000000000000000000");
    // What the user reads back: the same digits with the comma a French number is typed with.
    EXPECT_EQ(nombre_affiche(12.5), "12,5");
    EXPECT_EQ(nombre_affiche(-0.25), "-0,25");
    EXPECT_EQ(nombre_affiche(210), "210");
    EXPECT_EQ(lire_nombre_saisi(nombre_affiche(0.0001)), 0.0001);
    EXPECT_EQ(lire_nombre("25"), 25);
    EXPECT_EQ(lire_nombre("-3"), -3);
    EXPECT_EQ(lire_nombre(""), std::nullopt);
    EXPECT_EQ(lire_nombre("2x"), std::nullopt);
    EXPECT_EQ(lire_nombre("1e999"), std::nullopt);
}

// What a user types into a number field, read the same whatever the machine's language: a comma
// or a point, never an exponent, a grouping of thousands or a second separator.
TEST(ChampsTest, NombresSaisis) {
    struct Cas {
        std::string_view texte;
        std::optional<double> attendu;
    };
    // Surrounding spaces, a tab and a no-break space are trimmed. A separator with digits on only
    // one side is accepted, as in ",5" or "5,". Only a leading minus is allowed, never a plus. The
    // NUL case builds a three-byte view so the embedded zero byte is really part of the text and
    // must be rejected.
    const Cas cas[] = {
        {"12,5", 12.5},
        {"12.5", 12.5},
        {"-3,5", -3.5},
        {" 12 ", 12},
        {"\t7\u00a0", 7},
        {",5", 0.5},
        {"5,", 5},
        {"-0", 0},
        {"0012", 12},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        {"-,", std::nullopt},
        {"abc", std::nullopt},
        {"12,5,3", std::nullopt},
        {"12.5,3", std::nullopt},
        {"1 000", std::nullopt},
        {"1e3", std::nullopt},
        {"+3", std::nullopt},
        {"3-", std::nullopt},
        {"--3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"12mm", std::nullopt},
        {std::string_view("1\0"
                          "2",
                          3),
         std::nullopt},
    };
    for (const Cas& c : cas) {
        const auto lu = lire_nombre_saisi(c.texte);
        EXPECT_EQ(lu, c.attendu) << '"' << c.texte << '"';
        // "-0" must come back as positive zero; comparing with == alone cannot tell the sign, so
        // signbit is checked.
        if (lu && *lu == 0) {
            EXPECT_FALSE(std::signbit(*lu)) << '"' << c.texte << '"';
        }
    }
    EXPECT_EQ(lire_nombre_saisi("1" + std::string(400, '0')), std::nullopt); // no double holds it
}

// Index 0 is x and index 2 is w. While typing, saisir_position gives nothing for a value outside
// the bounds, so "2" and "250" are held back. valider_position, run when the field is committed,
// clamps instead: 250 becomes 210, 1 becomes 5 for w, and -3 becomes 0 for x. An empty text gives
// nothing at either stage.
TEST(PositionTest, BornesALaValidation) {
    const ChampPosition& x = CHAMPS_POSITION[0];
    const ChampPosition& w = CHAMPS_POSITION[2];
    EXPECT_EQ(saisir_position(w, "2"), std::nullopt); // held back while "25" is being typed
    EXPECT_EQ(saisir_position(w, "25"), 25);
    EXPECT_EQ(saisir_position(w, "250"), std::nullopt);
    EXPECT_EQ(valider_position(w, "250"), 210);
    EXPECT_EQ(valider_position(w, "1"), 5);
    EXPECT_EQ(valider_position(x, "-3"), 0);
    EXPECT_EQ(valider_position(x, ""), std::nullopt);
}

TEST(PositionTest, DebordementAffiche) {
    struct Cas {
        const char* element;
        const char* attendu;
    };
    const Cas cas[] = {
        {R"({"id":"a","type":"totals","x":0,"y":0,"w":10,"h":10})", "split"},
        {R"({"id":"a","type":"totals","x":0,"y":0,"w":10,"h":10,"overflow":"clip"})", "clip"},
        {R"({"id":"a","type":"logo","x":0,"y":0,"w":10,"h":10,"overflow":"shrink"})", "shrink"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(debordement_affiche(element_de(c.element)), c.attendu) << c.element;
    // A name the renderer does not know shows the kind's default.
    auto inconnu = element_de(R"({"id":"a","type":"totals","x":0,"y":0,"w":10,"h":10})");
    poser_config(inconnu, "overflow", json::Value("déborder"));
    EXPECT_EQ(
        debordement_affiche(inconnu),
        debordement_affiche(element_de(R"({"id":"a","type":"totals","x":0,"y":0,"w":10,"h":10})")));
    // est_tableau tells which list editor a kind gets: columns for the quote lines table, blocks
    // for signatures, and none for a logo.
    EXPECT_EQ(est_tableau(kinds::KindIndex::QuoteLinesTable), GenreListe::Colonnes);
    EXPECT_EQ(est_tableau(kinds::KindIndex::Signatures), GenreListe::Blocs);
    EXPECT_EQ(est_tableau(kinds::KindIndex::Logo), std::nullopt);
}

// Parses JSON text straight into a Liste; a parse failure fails the test through j.
Liste liste_de(std::string_view texte) {
    return j(texte).get<Liste>();
}

TEST(ListesTest, SommeEtRepartition) {
    // Only entries that are visible and have a numeric width count. 35 + 190 = 225, plus 1 from
    // the entry whose visible is the string "false", which is not boolean false, gives 226. The
    // hidden 105 and the string "9" are left out.
    EXPECT_EQ(somme_largeurs(liste_de(R"([{"width":35},{"width":190},
        {"width":105,"visible":false},{"width":"9"},{"visible":"false","width":1}])")),
              226);
    EXPECT_EQ(somme_largeurs({}), 0);
    EXPECT_TRUE(est_visible(j(R"({"visible":"false"})")));
    EXPECT_TRUE(est_visible(j("3")));
    EXPECT_FALSE(est_visible(j(R"({"visible":false})")));
    // 180 spread over 7 visible entries is 25.714…, stored as 25.7 each. No remainder is carried,
    // so the sum is 179.9.
    auto sept = repartir_largeurs(Liste(7, j(R"({"width":1})")), 180);
    for (const auto& e : sept)
        EXPECT_DOUBLE_EQ(e["width"].get<double>(), 25.7);
    EXPECT_NEAR(somme_largeurs(sept), 179.9, 1e-9);
    auto cachees = liste_de(R"([{"width":10,"visible":false},{"width":20}])");
    // A hidden entry keeps its width, and the only visible entry receives the whole 180.
    EXPECT_EQ(repartir_largeurs(cachees, 180), liste_de(R"([{"width":10,"visible":false},
                                                            {"width":180.0}])"));
    auto toutes_cachees = liste_de(R"([{"width":10,"visible":false}])");
    // With no visible entry there is nothing to share among, and the list comes back unchanged.
    EXPECT_EQ(repartir_largeurs(toutes_cachees, 180), toutes_cachees);
}

TEST(ListesTest, EditionsDEntrees) {
    // The middle entry is a bare number, not an object.
    const auto l = liste_de(R"([{"a":1},2,{"c":3}])");
    // Setting a member on a non-object entry replaces that entry with an object holding only the
    // new member.
    EXPECT_EQ(liste_avec_champ(l, 1, "width", json::Value(5.0)),
              liste_de(R"([{"a":1},{"width":5.0},{"c":3}])"));
    // A nullopt value removes the member, leaving an empty object.
    EXPECT_EQ(liste_avec_champ(l, 0, "a", std::nullopt), liste_de(R"([{},2,{"c":3}])"));
    // An index past the end leaves the list unchanged; retirer_entree does the same.
    EXPECT_EQ(liste_avec_champ(l, 3, "a", json::Value(1)), l);
    EXPECT_EQ(retirer_entree(l, 1), liste_de(R"([{"a":1},{"c":3}])"));
    EXPECT_EQ(retirer_entree(l, 5), l);
    // Moving the first entry up or the last one down gives nothing, which tells the caller there
    // is no move.
    EXPECT_EQ(deplacer_entree(l, 0, Sens::Haut), std::nullopt);
    EXPECT_EQ(deplacer_entree(l, 2, Sens::Bas), std::nullopt);
    EXPECT_EQ(deplacer_entree(l, 2, Sens::Haut), liste_de(R"([{"a":1},{"c":3},2])"));
    // A new entry starts from defaults that depend on the editor's kind, blocks or columns.
    EXPECT_EQ(ajouter_colonne({}, GenreListe::Blocs),
              liste_de(R"([{"title":"Nouveau bloc","showDate":true}])"));
    EXPECT_EQ(ajouter_colonne({}, GenreListe::Colonnes),
              liste_de(R"([{"key":"","label":"Nouvelle colonne","visible":true,"width":20.0,
                            "align":"left"}])"));
}

// The panel over one element, its edits applied with poser_config as the workbench does.
struct PanneauDeTest {
    // Schemas handed to the panel; an empty set leaves kinds without a declared form.
    ConfigSchemas schemas;
    // The element as JSON text; Porteur parses it once into its signal.
    std::string element;
    // Where the holder copies the element after each edit, for the test to read.
    std::shared_ptr<kinds::TemplateElement> tenu;
    // The defaulted comparison looks at the schemas, the text and the holder pointer itself, not
    // the element it points to.
    bool operator==(const PanneauDeTest&) const = default;
};

ui::Node Porteur(ui::Scope& s, const PanneauDeTest& p) {
    // The signal starts from the parsed text and then holds every edit the panel sends.
    auto element = ui::use_signal(s, element_de(p.element));
    // Copies the current element on each render, so tenu_ is filled as soon as the panel is
    // mounted.
    if (p.tenu)
        *p.tenu = element.peek();
    auto envoyer = ui::use_callback(
        s, std::function<void(std::string, std::optional<json::Value>)>(
               [element, tenu = p.tenu](std::string cle_, std::optional<json::Value> v) {
                   // The member is set inside update, and the copy into tenu is made after it, so
                   // the test sees the edit even before the next render.
                   element.update(
                       [&](kinds::TemplateElement& e) { poser_config(e, cle_, std::move(v)); });
                   if (tenu)
                       *tenu = element.peek();
               }));
    auto retoucher = ui::use_callback(
        s, std::function<void(std::string, Retouche)>(
               [element, tenu = p.tenu](std::string cle_, Retouche r) {
                   // The retouch is computed from the element as it is inside update, not at
                   // render time. A second event handled before the next render therefore builds
                   // on the first one's result.
                   element.update([&](kinds::TemplateElement& e) { poser_config(e, cle_, r(e)); });
                   if (tenu)
                       *tenu = element.peek();
               }));
    // The panel receives the schemas, the current element and both callbacks; the last two
    // properties are left at their defaults.
    return ui::component(PanneauElement,
                         ProprietesPanneau{p.schemas, element.get(), envoyer, retoucher, {}, {}});
}

class PanneauTest : public essai::UiTest {
protected:
    // Every mount shares tenu_, so valeur_de and the tests read the element Porteur last stored.
    // settle lets the first render finish before any query.
    void monter(std::string element, ConfigSchemas schemas = {}) {
        renderer.mount(ui::component(Porteur, PanneauDeTest{std::move(schemas), element, tenu_}));
        settle();
    }

    // The element as the holder last stored it.
    std::shared_ptr<kinds::TemplateElement> tenu_ = std::make_shared<kinds::TemplateElement>();
    // Text of the node with this test id; by_testid fails when the node is absent.
    std::string texte(std::string_view testid) {
        return MemoryDocument::text_content(by_testid(testid));
    }
    // A member of the element as it now is, "columns.0.width" reaching into a column; nothing
    // when it is absent.
    std::optional<json::Value> valeur_de(std::string_view membre) {
        // Walks a dotted path segment by segment. The first segment is read with lire_config. A
        // numeric segment indexes an array when it is within range, and any other segment looks up
        // an object member. Once a step finds nothing, v stays empty for the rest of the path. For
        // "columns.0.width", lire_config reads columns, "0" takes the first column, and "width"
        // takes its member.
        std::optional<json::Value> v;
        std::string_view reste = membre;
        for (bool premier = true; !reste.empty(); premier = false) {
            const auto point = reste.find('.');
            const std::string nom(reste.substr(0, point));
            reste = point == std::string_view::npos ? std::string_view() : reste.substr(point + 1);
            if (premier)
                v = lire_config(*tenu_, nom);
            else if (v && v->is_array() && !nom.empty() && std::isdigit(nom[0]))
                v = std::stoul(nom) < v->size() ? std::optional((*v)[std::stoul(nom)])
                                                : std::nullopt;
            else if (const json::Value* m = v ? json::member(*v, nom) : nullptr)
                v = *m;
            else
                v.reset();
        }
        return v;
    }
    // Texts of every h3 in document order, one per panel block.
    std::vector<std::string> titres() {
        std::vector<std::string> t;
        for (auto* h : doc.find_all_tag("h3"))
            t.push_back(MemoryDocument::text_content(*h));
        return t;
    }
};

TEST_F(PanneauTest, BlocsSelonLeType) {
    // A text element with no schema: its rich field shows the text content of the html without its
    // tags, and no fillPageHeight switch is offered.
    monter(R"({"id":"t","type":"text","x":0,"y":0,"w":50,"h":10,"html":"<b>Bonjour</b>"})");
    EXPECT_EQ(titres(),
              (std::vector<std::string>{"Positionnement", "Contenu", "Contenu", "Comportement"}));
    EXPECT_NE(MemoryDocument::text_content(doc.root())
                  .find("Ce type n'a pas encore de formulaire déclaré"),
              std::string::npos);
    EXPECT_EQ(texte("champ-riche"), "Bonjour");
    EXPECT_EQ(doc.find_all_testid("bascule-fillPageHeight").size(), 0u);
    renderer.unmount();

    // A signatures element gets the blocks editor. A new block has no visible box, and its date
    // box starts checked from the default showDate true.
    monter(R"({"id":"s","type":"signatures","x":0,"y":0,"w":50,"h":10})");
    EXPECT_EQ(MemoryDocument::text_content(doc.root()).find("formulaire"), std::string::npos);
    EXPECT_NE(doc.find_testid("editeur-blocks"), nullptr);
    doc.click(by_testid("liste-ajouter"));
    settle();
    EXPECT_EQ(doc.find_all_testid("liste-ligne").size(), 1u);
    EXPECT_EQ(doc.find_testid("ligne-visible"), nullptr);
    EXPECT_TRUE(by_testid("ligne-date").checked);
}

TEST_F(PanneauTest, PositionEtComportement) {
    // A lines table with an empty column list offers fillPageHeight, and its width field starts at
    // the stored 180.
    monter(R"({"id":"q","type":"quoteLinesTable","x":10,"y":20,"w":180,"h":50,"columns":[]})");
    EXPECT_EQ(doc.find_all_testid("bascule-fillPageHeight").size(), 1u);
    auto& largeur = by_testid("position-w");
    EXPECT_EQ(largeur.value, "180");
    doc.focus(largeur);
    // The width is typed one key at a time. "2" is held back as below the bounds, so the target
    // shown follows "25" only.
    doc.input(largeur, "");
    settle();
    doc.input(largeur, "2");
    settle();
    doc.input(largeur, "25");
    settle();
    // With no columns the total is 0, and the target shown is the width just typed.
    EXPECT_EQ(texte("colonnes-somme"), "Total 0,0 mm (cible 25,0 mm)");
    // A change commits the text through validation, so "1" is clamped up to 5.
    doc.change(largeur, "1");
    settle();
    EXPECT_EQ(texte("colonnes-somme"), "Total 0,0 mm (cible 5,0 mm)");
    // Emptying a position on change gives nothing to validate, so y is left as it was.
    doc.change(by_testid("position-y"), "");
    settle();
    doc.change(by_testid("comportement-overflow"), "clip");
    settle();
    EXPECT_EQ(by_testid("comportement-overflow").value, "clip");
}

TEST_F(PanneauTest, EditeurDeColonnes) {
    // 179.6 + 9 = 188.6 against a target of 180; the hidden column's 50 is not counted.
    monter(R"({"id":"q","type":"quoteLinesTable","x":0,"y":0,"w":180,"h":50,"columns":[
        {"key":"a","label":"A","width":179.6},{"key":"b","label":"B","width":9},
        {"key":"c","label":"C","width":50,"visible":false}]})");
    EXPECT_EQ(texte("colonnes-somme"), "Total 188,6 mm (cible 180,0 mm)");
    auto lignes = doc.find_all_testid("ligne-visible");
    ASSERT_EQ(lignes.size(), 3u);
    EXPECT_TRUE(lignes[1]->checked);
    EXPECT_FALSE(lignes[2]->checked);
    // Emptying the second width removes its member, leaving 179.6. That total is shown as
    // matching, in the emerald class.
    doc.input(*doc.find_all_testid("ligne-largeur")[1], "");
    settle();
    EXPECT_EQ(texte("colonnes-somme"), "Total 179,6 mm ✓");
    EXPECT_EQ(by_testid("colonnes-somme").attr("class") ? *by_testid("colonnes-somme").attr("class")
                                                        : "",
              "text-[10px] text-emerald-600");
    // At 180.5, and with b still without a width, the total gets the amber class.
    doc.input(*doc.find_all_testid("ligne-largeur")[0], "180.5");
    settle();
    EXPECT_EQ(*by_testid("colonnes-somme").attr("class"), "text-[10px] text-amber-600");
    // The auto button spreads the 180 over the visible columns, so the total becomes exactly 180.
    doc.click(by_testid("colonnes-auto"));
    settle();
    EXPECT_EQ(texte("colonnes-somme"), "Total 180,0 mm ✓");
    EXPECT_EQ(doc.find_all_testid("ligne-largeur")[2]->value, "50"); // hidden: kept
    // The first row cannot move up and the last cannot move down.
    EXPECT_TRUE(doc.find_all_testid("ligne-monter")[0]->disabled);
    EXPECT_TRUE(doc.find_all_testid("ligne-descendre")[2]->disabled);
    // The decimals field is shown only once a column's format is currency.
    EXPECT_EQ(doc.find_testid("ligne-decimales"), nullptr);
    doc.change(*doc.find_all_testid("ligne-format")[0], "currency");
    settle();
    EXPECT_EQ(doc.find_all_testid("ligne-decimales").size(), 1u);
}

// A lines table without its own columns prints its kind's defaults: its editor shows those it
// prints, in millimetres over its width, and the first edit starts from them.
TEST_F(PanneauTest, UnTableauSansColonnesMontreCellesQuIlImprime) {
    // No columns member, so the editor lists the kind's ten default columns, scaled to the 186
    // width.
    monter(R"({"id":"f","type":"invoiceLinesTable","x":12,"y":100,"w":186,"h":120})");
    std::vector<std::string> libelles;
    for (auto* l : doc.find_all_testid("ligne-libelle"))
        libelles.push_back(l->value);
    EXPECT_EQ(libelles,
              (std::vector<std::string>{"Réf.", "Désignation", "Qté", "Unité", "P.U. HT", "TVA",
                                        "Montant HT", "Avanc. mois", "Ant. %", "Cumulé %"}));
    EXPECT_EQ(texte("colonnes-somme"), "Total 186,0 mm ✓");
    // 35 and 190 of the 650 the shown columns share: 10.0 mm, and for the widest its 54.4 mm with
    // the 0.2 mm that rounding the others left over.
    EXPECT_EQ(doc.find_all_testid("ligne-largeur")[0]->value, "10");
    EXPECT_EQ(doc.find_all_testid("ligne-largeur")[1]->value, "54,6");
    // Adding a row starts from the shown defaults: the ten stay, and the new column comes
    // eleventh.
    doc.click(by_testid("liste-ajouter"));
    settle();
    EXPECT_EQ(doc.find_all_testid("liste-ligne").size(), 11u);
    EXPECT_EQ(doc.find_all_testid("ligne-libelle")[1]->value, "Désignation");
    EXPECT_EQ(doc.find_all_testid("ligne-libelle")[10]->value, "Nouvelle colonne");

    // An empty list of its own stays empty; so does a table that is not a lines table.
    renderer.unmount();
    monter(R"({"id":"f","type":"invoiceLinesTable","x":0,"y":0,"w":186,"h":120,"columns":[]})");
    EXPECT_TRUE(doc.find_all_testid("liste-ligne").empty());
    renderer.unmount();
    monter(R"({"id":"r","type":"revisionSummaryTable","x":0,"y":0,"w":186,"h":120})");
    EXPECT_TRUE(doc.find_all_testid("liste-ligne").empty());
}

// Events handled before the next render each build on the one before: keys typed into a row's
// label, then "+ Ajouter", keep the label; a label typed into a variable's row, then another
// variable's box, keeps it.
TEST_F(PanneauTest, LesEvenementsEnAttenteSAjoutentLesUnsAuxAutres) {
    // Two label inputs, a click on add and a checkbox change are all handled before a single
    // settle.
    monter(R"({"id":"s","type":"signatures","x":0,"y":0,"w":50,"h":10,
               "blocks":[{"title":"Client","showDate":true}]})");
    auto& libelle = *doc.find_all_testid("ligne-libelle")[0];
    doc.input(libelle, "Client e");
    doc.input(libelle, "Client es");
    doc.click(by_testid("liste-ajouter"));
    auto& date = *doc.find_all_testid("ligne-date")[0];
    // The checked state is set before the change event fires, the way a browser toggles a box
    // before reporting it.
    date.checked = false;
    doc.change(date, date.value);
    settle();
    auto libelles = doc.find_all_testid("ligne-libelle");
    ASSERT_EQ(libelles.size(), 2u);
    // The label typed before the click survives the add, and the date change applies to the first
    // block, not the new one.
    EXPECT_EQ(libelles[0]->value, "Client es");
    EXPECT_FALSE(doc.find_all_testid("ligne-date")[0]->checked);
    renderer.unmount();

    // A variable-mapping schema with two variables, siret and phone, for the companyInfo kind.
    ConfigSchemas schemas;
    schemas.schemas["companyInfo"] = json::from_text<ElementConfigSchema>(R"({"title":"Société",
        "fields":[{"type":"variableMapping","key":"variableMappings","label":"Variables",
        "resolvedSection":"content","variables":[{"key":"siret","defaultLabel":"SIRET"},
        {"key":"phone","defaultLabel":"Tél."}]}]})")
                                         .value();
    monter(R"({"id":"c","type":"companyInfo","x":0,"y":0,"w":50,"h":10})", schemas);
    auto& siret = by_testid("variable-label-siret");
    // Two label keystrokes for siret, then the phone box unchecked, all before the settle below.
    doc.input(siret, "N");
    doc.input(siret, "N°");
    auto& telephone = by_testid("variable-phone");
    telephone.checked = false;
    doc.change(telephone, telephone.value);
    settle();
    EXPECT_EQ(by_testid("variable-label-siret").value, "N°");
    EXPECT_FALSE(by_testid("variable-phone").checked);
}

// Every number field of the panel and of its list editors reads a decimal comma as a point; a text
// that is not a number changes nothing, and the field shows the element's value again once left;
// an emptied field removes its member where it has one to remove, and leaves a position as it is.
TEST_F(PanneauTest, LesChampsNumeriquesLisentLaVirgule) {
    ConfigSchemas schemas;
    // A schema giving the quote lines table one number field, fontSize, between 6 and 72.
    schemas.schemas["quoteLinesTable"] = json::from_text<ElementConfigSchema>(R"({"title":"Lignes",
        "fields":[{"type":"number","key":"fontSize","label":"Taille","resolvedSection":"format",
        "min":6,"max":72}]})")
                                             .value();
    constexpr std::string_view TABLEAU =
        R"({"id":"q","type":"quoteLinesTable","x":10,"y":20,"w":180,"h":50,"fontSize":9,
            "columns":[{"key":"a","label":"A","width":40,"format":"number","decimals":2}]})";
    struct Cas {
        std::string_view testid;
        std::string_view texte;
        std::string_view membre; // "columns.0.…" for a column's member
        std::optional<json::Value> attendu;
        std::string_view montre; // the field's text once left
    };
    // Text that is not a number keeps the stored value, and the field shows it again once left. An
    // emptied position keeps its value. An emptied fontSize or column width removes the member;
    // the font size then shows an empty field and the width shows "0". "1e3" is refused because
    // exponents are not read, and "3,0" stores 3.0 and shows "3".
    const Cas cas[] = {
        {"position-x", "12,5", "x", json::Value(12.5), "12,5"},
        {"position-x", "12.5", "x", json::Value(12.5), "12,5"},
        {"position-x", "abc", "x", json::Value(10), "10"},
        {"position-x", "12,5,3", "x", json::Value(10), "10"},
        {"position-x", "", "x", json::Value(10), "10"},
        {"champ-fontSize", "10,5", "fontSize", json::Value(10.5), "10,5"},
        {"champ-fontSize", "abc", "fontSize", json::Value(9), "9"},
        {"champ-fontSize", "", "fontSize", std::nullopt, ""},
        {"ligne-largeur", "35,5", "columns.0.width", json::Value(35.5), "35,5"},
        {"ligne-largeur", "35.5", "columns.0.width", json::Value(35.5), "35,5"},
        {"ligne-largeur", "1e3", "columns.0.width", json::Value(40), "40"},
        {"ligne-largeur", "", "columns.0.width", std::nullopt, "0"},
        {"ligne-decimales", "3,0", "columns.0.decimals", json::Value(3.0), "3"},
        {"ligne-decimales", "trois", "columns.0.decimals", json::Value(2), "2"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(fmt::format("{} \"{}\"", c.testid, c.texte));
        // Each case mounts a fresh element, so no case depends on an edit made by another.
        monter(std::string(TABLEAU), schemas);
        auto& champ = by_testid(c.testid);
        // Every number field is a text input, so it can hold a comma.
        EXPECT_EQ(champ.attr("type") ? *champ.attr("type") : "", "text");
        // Focus, input, change and blur follow the order in which a user types into a field and
        // leaves it; the field's text is checked after the blur.
        doc.focus(champ);
        doc.input(champ, std::string(c.texte));
        settle();
        doc.change(champ, std::string(c.texte));
        settle();
        doc.blur();
        settle();
        const auto v = valeur_de(c.membre);
        EXPECT_EQ(v, c.attendu);
        EXPECT_EQ(by_testid(c.testid).value, c.montre);
        renderer.unmount();
    }
}

// "+ Ajouter" gives the new row's label the focus once the row is there, whatever the list: the
// button keeps none, and typing names the row.
TEST_F(PanneauTest, AjouterDonneLeFocusALaNouvelleLigne) {
    struct Cas {
        std::string_view element;
        std::size_t lignes_avant;
    };
    // Each case uses a different list editor, with and without existing rows, so the focus rule is
    // checked for each one.
    const Cas cas[] = {
        {R"({"id":"q","type":"quoteLinesTable","x":0,"y":0,"w":180,"h":50,
             "columns":[{"key":"a","label":"A","width":40}]})",
         1},
        {R"({"id":"s","type":"signatures","x":0,"y":0,"w":50,"h":10})", 0},
        {R"({"id":"i","type":"documentInfo","x":0,"y":0,"w":50,"h":10,
             "rows":[{"label":"N°","variable":"document.number"}]})",
         1},
        {R"({"id":"d","type":"dataTable","x":0,"y":0,"w":100,"h":50,"columns":[]})", 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.element);
        monter(std::string(c.element));
        auto& ajouter = by_testid("liste-ajouter");
        doc.focus(ajouter);
        doc.click(ajouter);
        EXPECT_EQ(doc.focused(), nullptr); // the button let go of it at once
        settle();
        auto libelles = doc.find_all_testid("ligne-libelle");
        ASSERT_EQ(libelles.size(), c.lignes_avant + 1);
        // After the render the new row's label, the last one, holds the focus.
        EXPECT_EQ(doc.focused(), libelles.back());
        doc.input(*libelles.back(), "Prix net HT"); // over its selected text
        settle();
        EXPECT_EQ(doc.find_all_testid("ligne-libelle").back()->value, "Prix net HT");
        // Typing into the focused label renames the new row and adds none.
        EXPECT_EQ(doc.find_all_testid("liste-ligne").size(), c.lignes_avant + 1);
        renderer.unmount();
    }
}

// The size select of a text without a size sends a number: the text kind types it as one. An
// edit the kind refuses leaves the element, and so the field, as they were.
TEST_F(PanneauTest, UnChoixNumeriqueEstUnNombre) {
    const auto texte =
        element_de(R"({"id":"t","type":"text","x":0,"y":0,"w":50,"h":10,"html":"<p>a</p>"})");
    // The text kind types fontSize as a number, so "12" becomes 12.0; color stays a string, and so
    // does a size that is not a number.
    EXPECT_EQ(valeur_choisie(texte, "fontSize", "12"), json::Value(12.0));
    EXPECT_EQ(valeur_choisie(texte, "color", "12"), json::Value("12"));
    EXPECT_EQ(valeur_choisie(texte, "fontSize", "grand"), json::Value("grand"));
    // For a kind the panel does not know, the chosen value follows the type already stored: a
    // string stays a string.
    const auto stocke_texte =
        element_de(R"({"id":"r","type":"mystere","x":0,"y":0,"w":50,"h":10,"fontSize":"10"})");
    EXPECT_EQ(valeur_choisie(stocke_texte, "fontSize", "12"), json::Value("12"));
    const auto stocke_nombre =
        element_de(R"({"id":"r","type":"mystere","x":0,"y":0,"w":50,"h":10,"fontSize":10})");
    // A stored number makes the chosen "12" a number.
    EXPECT_EQ(valeur_choisie(stocke_nombre, "fontSize", "12"), json::Value(12.0));
}

} // namespace
} // namespace ormelis::designer
