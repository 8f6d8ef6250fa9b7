// The designer's content files: the household stand-in's own files, the shapes the reader
// accepts, and one table of malformed files with the message each gives.

#include "designer/schema.hpp"
#include "essai_designer.hpp"

#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

using essai::fichier_maison;

TEST(SchemaTest, LesFichiersDeLaMaisonSeLisent) {
    auto schemas = lire_config_schemas(fichier_maison("config-schema.json"));
    ASSERT_TRUE(schemas) << schemas.error().to_string();
    EXPECT_TRUE(schemas->schemas.contains("companyInfo"));
    // A non-empty company_info means entries were actually read from the "companyInfo" catalogue,
    // not only that the four catalogue keys were present.
    EXPECT_FALSE(schemas->variables.company_info.empty());

    auto defauts = lire_element_defaults(fichier_maison("element-defaults.json"));
    ASSERT_TRUE(defauts) << defauts.error().to_string();
    EXPECT_TRUE(defauts->defaults.contains("text"));

    auto catalogue = lire_catalogue_templates(fichier_maison("base-templates.json"));
    ASSERT_TRUE(catalogue) << catalogue.error().to_string();
    // The check on templates[0] relies on the reader keeping the entries in the file's order.
    ASSERT_GE(catalogue->templates.size(), 2u);
    EXPECT_EQ(catalogue->templates[0].key, "devis-simple");
}

// A schema file around one field spec.
std::string avec_champ(std::string_view champ) {
    // The field is wrapped in a schema named "text" with all four variable catalogues empty, so
    // any error comes from the field itself. The prefix takes columns 1 to 46, so the field text
    // starts at column 47; the array case in the malformed table is reported at exactly that
    // column.
    return R"({"schemas":{"text":{"title":"Texte","fields":[)" + std::string(champ) +
           R"(]}},"variables":{"companyInfo":[],"clientInfo":[],"siteInfo":[],"totals":[]}})";
}

// Returns a default FieldSpec instead of throwing when the read fails or the "text" schema does
// not hold exactly one field; the EXPECT above has already marked the test failed by then.
FieldSpec seul_champ(std::string_view champ) {
    auto lu = lire_config_schemas(avec_champ(champ));
    EXPECT_TRUE(lu) << lu.error().to_string();
    // .at("text") is reached only once lu holds a value, because || stops at the first true
    // operand.
    if (!lu || lu->schemas.at("text").fields.size() != 1)
        return {};
    return lu->schemas.at("text").fields[0];
}

// Covers five of the eight field types named in the error table (switch, number, group, select,
// variableMapping), each read from the object form, and checks which variant "type" selects and
// which members it carries.
TEST(SchemaTest, LesHuitVariantesEtLeursMembres) {
    auto commutateur =
        seul_champ(R"({"type":"switch","key":"k","label":"L","resolvedSection":"content"})");
    ASSERT_TRUE(std::holds_alternative<FieldSpec::Switch>(commutateur.variante));
    // The string "content" in resolvedSection maps to Rubrique::Contenu; "format" maps to
    // Rubrique::Formatage in the group case below.
    EXPECT_EQ(std::get<FieldSpec::Switch>(commutateur.variante).base.resolved_section,
              Rubrique::Contenu);

    // The bounds keep their kind: 0.5 stays floating, 10 stays an integer.
    auto nombre = seul_champ(R"({"type":"number","key":"k","label":"L","resolvedSection":"format",
                                "min":0.5,"max":10,"step":null,"suffix":"mm"})");
    ASSERT_TRUE(std::holds_alternative<FieldSpec::Number>(nombre.variante));
    const auto& n = std::get<FieldSpec::Number>(nombre.variante);
    // min and max are held as raw JSON values rather than doubles, so both are asserted present
    // before their kind is read.
    ASSERT_TRUE(n.min && n.max);
    EXPECT_TRUE(n.min->is_number_float());
    EXPECT_EQ(n.min->get<double>(), 0.5);
    EXPECT_TRUE(n.max->is_number_integer());
    // "step":null reads as an empty optional, not as a held JSON null.
    EXPECT_FALSE(n.step.has_value());
    EXPECT_EQ(n.suffix, "mm");

    // A group ignores the common members it does not have; it may also be an array.
    auto groupe =
        seul_champ(R"({"type":"group","key":"g","label":"Texte","resolvedSection":"format",
                                "help":"h","showIf":{"key":"a","equals":1}})");
    // The group keeps only key, label and resolvedSection: help and showIf are dropped, so the
    // whole variant equals a Group built from those three.
    EXPECT_EQ(groupe.variante,
              (decltype(groupe.variante){FieldSpec::Group{"g", "Texte", Rubrique::Formatage}}));
    // The array form is positional (type, key, label, section), and its section here is the
    // single-key map {"format":null}, which reads like the string "format", so both forms compare
    // equal.
    auto groupe_liste = seul_champ(R"(["group","g","Texte",{"format":null}])");
    EXPECT_EQ(groupe_liste, groupe);

    // showIf: `equals` may be null; SelectOption as a two-element array.
    auto choix = seul_champ(R"({"type":"select","key":"k","label":"L","resolvedSection":"content",
                               "section":{"format":null},"showIf":{"key":"m","equals":null},
                               "options":[["a","A"],{"value":"b","label":"B"}]})");
    ASSERT_TRUE(std::holds_alternative<FieldSpec::Select>(choix.variante));
    const auto& s = std::get<FieldSpec::Select>(choix.variante);
    // "section" is read separately from resolvedSection; the map form {"format":null} puts
    // Rubrique::Formatage in base.section.
    EXPECT_EQ(s.base.section, Rubrique::Formatage);
    ASSERT_TRUE(s.base.show_if);
    // equals is kept as a JSON value, so an explicit null is accepted, whereas the malformed table
    // shows that a showIf with no equals at all is rejected.
    EXPECT_TRUE(s.base.show_if->equals.is_null());
    // Options may mix the two-element array and the object form; both produce a value/label
    // SelectOption, kept in list order.
    EXPECT_EQ(s.options, (std::vector<SelectOption>{{"a", "A"}, {"b", "B"}}));

    auto variables = seul_champ(R"({"type":"variableMapping","key":"v","label":"L",
                                   "resolvedSection":"content","variables":[]})");
    // An empty variables list is accepted for a variableMapping field.
    EXPECT_TRUE(std::holds_alternative<FieldSpec::VariableMapping>(variables.variante));
}

// Name-keyed maps are ordered by bytes, and a repeated key replaces the earlier entry instead of
// failing, unlike a repeated struct member, which the malformed table rejects.
TEST(SchemaTest, DictionnairesEnOrdreDOctetsLaDerniereEntreeGagne) {
    // "variables" is given here in the positional form: four arrays, one per catalogue.
    auto lu = lire_config_schemas(R"({"schemas":{"text":{"title":"A","fields":[]},
        "logo":{"title":"L","fields":[]},"text":{"title":"B","fields":[]}},
        "variables":[[],[],[],[]]})");
    ASSERT_TRUE(lu) << lu.error().to_string();
    // There are two entries, not three, because the second "text" replaced the first.
    ASSERT_EQ(lu->schemas.size(), 2u);
    // "logo" sorts before "text" by bytes, so begin() gives logo even though text comes first in
    // the file.
    EXPECT_EQ(lu->schemas.begin()->first, "logo");
    EXPECT_EQ(lu->schemas.at("text").title, "B");

    // An unknown top-level member such as "ignored" is skipped, and default values stay raw JSON,
    // so a bare 3 is accepted as logo's default.
    auto defauts = lire_element_defaults(R"({"defaults":{"text":{"x":1},"logo":3},
                                             "categories":{"text":"free"},"ignored":true})");
    ASSERT_TRUE(defauts) << defauts.error().to_string();
    EXPECT_EQ(defauts->defaults.at("logo"), json::Value(3));
    EXPECT_EQ(defauts->categories.at("text"), "free");

    // An empty templates list is valid and gives an empty catalogue.
    auto vide = lire_catalogue_templates(R"({"templates":[]})");
    ASSERT_TRUE(vide);
    EXPECT_TRUE(vide->templates.empty());
}

// One row of a malformed-file table: quoi labels the case in failure output, texte is the input,
// and message is the exact error string expected.
struct Malforme {
    const char* quoi;
    std::string texte;
    std::string message;
};

// Each table is fed to one reader, and the full error text, line and column included, must match
// exactly; changing avec_champ's prefix would shift every column in the first table.
TEST(SchemaTest, FichiersMalformes) {
    const Malforme cas[] = {
        {"not JSON", "{\"schemas\":", "EOF while parsing an object at line 1 column 12"},
        {"unknown field type", avec_champ(R"({"type":"slider","key":"k"})"),
         "unknown variant `slider`, expected one of `switch`, `text`, `color`, `select`, "
         "`radio`, `number`, `variableMapping`, `group` at line 1 column 55"},
        {"field type missing", avec_champ(R"({"key":"k","label":"L"})"),
         "missing field `type` in FieldSpec at line 1 column 69"},
        {"field type twice", avec_champ(R"({"type":"text","type":"text"})"),
         "duplicate field `type` in FieldSpec at line 1 column 69"},
        {"resolvedSection missing, section present",
         avec_champ(R"({"type":"text","key":"k","label":"L","section":"content"})"),
         "missing field `resolvedSection` in FieldSpec::Text at line 1 column 103"},
        {"options missing", avec_champ(R"({"type":"radio","key":"k","label":"L",
"resolvedSection":"content"})"),
         "missing field `options` in FieldSpec::Radio at line 2 column 28"},
        {"a listed key twice",
         avec_champ(
             R"({"type":"text","key":"k","key":"k2","label":"L","resolvedSection":"content"})"),
         "duplicate field `key` in FieldSpec::Text at line 1 column 78"},
        {"unknown section",
         avec_champ(R"({"type":"text","key":"k","label":"L","resolvedSection":"style"})"),
         "unknown variant `style`, expected one of `content`, `format` at line 1 column 102"},
        {"section map with two keys",
         avec_champ(
             R"({"type":"text","key":"k","label":"L","resolvedSection":{"content":null,"format":null}})"),
         "invalid length 2, expected map with a single key at line 1 column 102"},
        {"section of another type",
         avec_champ(R"({"type":"text","key":"k","label":"L","resolvedSection":1})"),
         "invalid type: integer `1`, expected string or map in FieldSpec::Text at line 1 column "
         "102"},
        {"showIf without equals",
         avec_champ(
             R"({"type":"text","key":"k","label":"L","resolvedSection":"content","showIf":{"key":"m"}})"),
         "missing field `equals` in ShowIf at line 1 column 131"},
        {"option value a number",
         avec_champ(
             R"({"type":"select","key":"k","label":"L","resolvedSection":"content","options":[{"value":1,"label":"A"}]})"),
         "invalid type: integer `1`, expected a string in SelectOption at line 1 column 134"},
        {"option array too short",
         avec_champ(
             R"({"type":"select","key":"k","label":"L","resolvedSection":"content","options":[["a"]]})"),
         "invalid length 1, expected struct SelectOption with 2 elements at line 1 column 129"},
        {"option array too long",
         avec_champ(
             R"({"type":"select","key":"k","label":"L","resolvedSection":"content","options":[["a","A","x"]]})"),
         "invalid length 3, expected struct SelectOption with 2 elements at line 1 column 134"},
        {"number bound a string",
         avec_champ(
             R"({"type":"number","key":"k","label":"L","resolvedSection":"content","min":"0"})"),
         "invalid type: string \"0\", expected a number in FieldSpec::Number at line 1 column 120"},
        {"group array of another variant", avec_champ(R"(["text","k","L","content"])"),
         "invalid type: sequence, expected FieldSpec `text` written as a map at line 1 column 47"},
        {"group array too short", avec_champ(R"(["group","g"])"),
         "invalid length 2, expected struct FieldSpec::Group with 4 elements at line 1 column 59"},
        {"schema title missing", R"({"schemas":{"text":{"fields":[]}},"variables":[[],[],[],[]]})",
         "missing field `title` in ElementConfigSchema at line 1 column 32"},
        {"variables missing a catalogue",
         R"({"schemas":{},"variables":{"companyInfo":[],"clientInfo":[],"siteInfo":[]}})",
         "missing field `totals` in VariableCatalogues at line 1 column 74"},
        {"variable without default label",
         R"({"schemas":{},"variables":[[{"key":"name"}],[],[],[]]})",
         "missing field `defaultLabel` in VariableSpec at line 1 column 42"},
        {"variables array too short", R"({"schemas":{},"variables":[[],[],[]]})",
         "invalid length 3, expected struct VariableCatalogues with 4 elements at line 1 column "
         "36"},
        {"schemas missing", R"({"variables":[[],[],[],[]]})",
         "missing field `schemas` in ConfigSchemas at line 1 column 27"},
        {"schemas twice", R"({"schemas":{},"schemas":{},"variables":[[],[],[],[]]})",
         "duplicate field `schemas` in ConfigSchemas at line 1 column 25"},
        {"schema array too short", R"({"schemas":{"text":["T"]},"variables":[[],[],[],[]]})",
         "invalid length 1, expected struct ElementConfigSchema with 3 elements at line 1 column "
         "24"},
        {"schema array too long",
         R"({"schemas":{"text":["T",null,[],4]},"variables":[[],[],[],[]]})",
         "invalid length 4, expected struct ElementConfigSchema with 3 elements at line 1 column "
         "33"},
        {"variable array too short", R"({"schemas":{},"variables":[[["k"]],[],[],[]]})",
         "invalid length 1, expected struct VariableSpec with 3 elements at line 1 column 33"},
        {"variable key not a text", R"({"schemas":{},"variables":[[{"key":true}],[],[],[]]})",
         "invalid type: boolean `true`, expected a string in VariableSpec at line 1 column 36"},
        {"showIf array too long",
         avec_champ(
             R"({"type":"text","key":"k","label":"L","resolvedSection":"content","showIf":["k",1,true,4]})"),
         "invalid length 4, expected struct ShowIf with 3 elements at line 1 column 133"},
        {"group array label not a text", avec_champ(R"(["group","k",3,"content"])"),
         "invalid type: integer `3`, expected a string in FieldSpec::Group at line 1 column 60"},
        {"field type not a text", avec_champ(R"({"type":3})"),
         "invalid type: integer `3`, expected variant identifier in FieldSpec at line 1 column 55"},
        {"not an object", R"("schemas")",
         "invalid type: string \"schemas\", expected struct ConfigSchemas at line 1 column 1"},
        {"trailing text", R"({"schemas":{},"variables":[[],[],[],[]]} x)",
         "trailing characters at line 1 column 42"},
    };
    // ASSERT_FALSE stops at the first case that reads without error, before error() is called on a
    // result that holds a value.
    for (const Malforme& c : cas) {
        auto lu = lire_config_schemas(c.texte);
        ASSERT_FALSE(lu) << c.quoi;
        EXPECT_EQ(lu.error().to_string(), c.message) << c.quoi;
    }

    // ElementDefaults errors name the struct. Its array form has two positional members, so arrays
    // of one or three elements are rejected with their length.
    const Malforme defauts[] = {
        {"categories missing", R"({"defaults":{}})",
         "missing field `categories` in ElementDefaults at line 1 column 15"},
        {"a category not a string", R"({"defaults":{},"categories":{"text":true}})",
         "invalid type: boolean `true`, expected a string in ElementDefaults at line 1 column 37"},
        {"array form too long", R"([{},{},{}])",
         "invalid length 3, expected struct ElementDefaults with 2 elements at line 1 column 8"},
        {"array form too short", R"([{}])",
         "invalid length 1, expected struct ElementDefaults with 2 elements at line 1 column 4"},
        {"defaults not a map", R"({"defaults":[],"categories":{}})",
         "invalid type: sequence, expected a map in ElementDefaults at line 1 column 13"},
    };
    // Same check as for the schema file, using the defaults reader.
    for (const Malforme& c : defauts) {
        auto lu = lire_element_defaults(c.texte);
        ASSERT_FALSE(lu) << c.quoi;
        EXPECT_EQ(lu.error().to_string(), c.message) << c.quoi;
    }

    // Catalogue errors name the nested type where the fault lies (TemplateEntree, PageEntree,
    // TemplateElement, ThemeConfig), with columns counted over the whole text, since these inputs
    // use no wrapper.
    const Malforme catalogues[] = {
        {"templates missing", R"({})",
         "missing field `templates` in CatalogueTemplates at line 1 column 2"},
        {"a template without pages", R"({"templates":[{"key":"a","type":"quote"}]})",
         "missing field `pages` in TemplateEntree at line 1 column 40"},
        {"a key that is not a text", R"({"templates":[{"key":3,"type":"quote","pages":[]}]})",
         "invalid type: integer `3`, expected a string in TemplateEntree at line 1 column 22"},
        {"a page without its type",
         R"({"templates":[{"key":"a","type":"quote","pages":[{"title":"x"}]}]})",
         "missing field `pageType` in PageEntree at line 1 column 62"},
        {"an element without id",
         R"({"templates":[{"key":"a","type":"quote","pages":[{"pageType":"c","title":"t",)"
         R"("enabled":true,"elements":[{"type":"text","x":0,"y":0,"w":1,"h":1}]}]}]})",
         "missing field `id` in TemplateElement at line 1 column 105"},
        {"a theme array too long",
         R"({"templates":[{"key":"a","type":"quote","pages":[],"themeConfig":)"
         R"(["a","b","c","d","e","f",1,2,3,4,5,6]}]})",
         "invalid length 12, expected struct ThemeConfig with 11 elements at line 1 column 101"},
        {"a theme colour not a text",
         R"({"templates":[{"key":"a","type":"quote","pages":[],"themeConfig":{"primaryColor":1}}]})",
         "invalid type: integer `1`, expected a string in ThemeConfig at line 1 column 82"},
        {"templates not a list", R"({"templates":{}})",
         "invalid type: map, expected a sequence in CatalogueTemplates at line 1 column 14"},
        {"array form too long", R"([[],3])",
         "invalid length 2, expected struct CatalogueTemplates with 1 elements at line 1 column 5"},
    };
    // Same check again, using the catalogue reader; an array form with more than its single member
    // is rejected by length.
    for (const Malforme& c : catalogues) {
        auto lu = lire_catalogue_templates(c.texte);
        ASSERT_FALSE(lu) << c.quoi;
        EXPECT_EQ(lu.error().to_string(), c.message) << c.quoi;
    }
}

} // namespace
} // namespace ormelis::designer
