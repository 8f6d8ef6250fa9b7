/*
 * Tests the template readers for the print form (Template) and the designer form (TemplateEntree).
 * Reference fixtures must read the same from JSON text and from a parsed value, and the designer
 * form must keep the label and unnamed members that the print form drops. Table-driven cases check
 * the error kind, the message and, for text input, the position reported for malformed input. The
 * two helpers pull typed settings and ordered element type names out of page element lists so
 * whole pages can be compared in one expectation.
 */
#include "essai_render.hpp"
#include "kinds/template.hpp"

#include "json/reader.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::kinds {
namespace {

// Dereferences known() unchecked, so callers must pass an element that is known and whose kind
// holds T; otherwise std::get throws std::bad_variant_access and the test fails.
template <class T>
const typename T::Settings& settings(const TemplateElement& element) {
    return std::get<T>(element.known()->kind).settings;
}

// Maps each element to element_type_name in page order, so a whole page's element sequence is
// checked in one comparison.
std::vector<std::string_view> type_names(const std::vector<TemplateElement>& elements) {
    std::vector<std::string_view> out;
    for (const TemplateElement& e : elements)
        out.push_back(element_type_name(e));
    return out;
}

// The text reader and the value reader must build equal Templates; the remaining checks spot-test
// fields at several nesting depths.
TEST(Template, ReferenceTemplateReadsFromTextAndFromValueAlike) {
    const std::string text = essai::fixture_text("devis_renovation.json");
    json::TextReader reader(text);
    auto from_text = read_template_text(reader);
    // ASSERT stops the test here, so the dereferences below only run on a successful read.
    ASSERT_TRUE(from_text.has_value()) << from_text.error().to_string();
    // value() throws if the fixture is not valid JSON, failing the test before the reader runs.
    auto from_value = read_template_value(json::parse(text).value());
    ASSERT_TRUE(from_value.has_value()) << from_value.error().to_string();
    EXPECT_EQ(*from_text, *from_value);

    const Template& t = *from_text;
    EXPECT_EQ(t.key, "devis-renovation");
    EXPECT_EQ(t.theme_config.base_font_size, 9.5);
    EXPECT_EQ(t.theme_config.page_margin_bottom, 15.0);
    ASSERT_EQ(t.pages.size(), 2u);
    const TemplatePage& cover = t.pages[0];
    const TemplatePage& content = t.pages[1];
    EXPECT_EQ(cover.page_type, "cover");
    // An absent enabledForTypes stays nullopt, which is distinct from an empty list.
    EXPECT_FALSE(cover.enabled_for_types.has_value());
    EXPECT_EQ(content.enabled_for_types, (std::vector<std::string>{"PRDP", "PREN"}));
    EXPECT_EQ(type_names(cover.elements),
              (std::vector<std::string_view>{"logo", "companyInfo", "clientInfo", "documentTitle",
                                             "documentInfo", "text", "photoChantier"}));
    EXPECT_EQ(type_names(content.elements),
              (std::vector<std::string_view>{"quoteLinesTable", "vatBands", "totals", "signatures",
                                             "legalFooter", "pageNumber"}));
    // The seventh cover element ("photoChantier") is not a known kind, yet type_names above still
    // reports its name, so unknown elements are kept, not dropped.
    EXPECT_FALSE(cover.elements[6].is_known());

    const auto& company = settings<CompanyInfo>(cover.elements[1]);
    // at() throws if "rcs" is missing from the mappings, which fails the test as surely as a wrong
    // value would.
    EXPECT_EQ(company.variable_mappings->at("rcs").visible, false);
    const auto& info = settings<DocumentInfo>(cover.elements[4]);
    // Members a row does not name are kept in its extra map, here a free-text note on the third
    // row.
    EXPECT_EQ(info.rows->at(2).extra.at("note"), "adresse complète du chantier");
    EXPECT_EQ(cover.elements[4].known()->anchor_to, "titre-1");

    const auto& lines = settings<QuoteLinesTable>(content.elements[0]);
    ASSERT_EQ(lines.columns->size(), 6u);
    EXPECT_EQ(lines.columns->at(1).decimals, 2.0);
    // Only the unnamed minWidth member lands in extra, holding the integer 20.
    EXPECT_EQ(lines.columns->at(5).extra, (json::Extra{{"minWidth", 20}}));
    EXPECT_EQ(lines.row_styles->size(), 3u);
    EXPECT_EQ(lines.border->sides->inner_horizontal, true);
    // The border sides are independent optionals: inner_horizontal can be set while inner stays
    // absent.
    EXPECT_FALSE(lines.border->sides->inner.has_value());

    const auto& totals = settings<Totals>(content.elements[2]);
    EXPECT_EQ(totals.grid->col_widths, (std::vector<double>{3, 2}));
    EXPECT_EQ(totals.grid->rows->at(2).extra.at("couleurTexte"), "ffffff");
    const auto& signatures = settings<Signatures>(content.elements[3]);
    EXPECT_EQ(signatures.blocks->at(1).extra.at("mention"), "Lu et approuvé");
    EXPECT_EQ(content.elements[5].known()->visible_when->condition, "notZero");
}

// Reads the designer fixture as TemplateEntree, then checks that reading it as Template gives the
// same result as the print fixture.
TEST(Template, DesignerFormKeepsWhatThePrintFormDrops) {
    const std::string text = essai::fixture_text("devis_renovation_entree.json");
    json::TextReader reader(text);
    auto entree = read_template_entree(reader);
    ASSERT_TRUE(entree.has_value()) << entree.error().to_string();
    EXPECT_EQ(entree->label, "Devis rénovation – salle de bains");
    // The top-level id is not a field of the designer form, so it is kept verbatim in extra.
    EXPECT_EQ(entree->extra, (json::Extra{{"id", "7c1e2a90-3b5d-4f8e-9a61-0d2c4b8e5f13"}}));
    ASSERT_TRUE(entree->theme_config.has_value());
    ASSERT_EQ(entree->pages.size(), 2u);
    EXPECT_EQ(entree->pages[1].extra, (json::Extra{{"id", "page-detail"}}));

    // Read in the print form, the designer's text is the reference template exactly.
    auto print = json::from_text<Template>(essai::fixture_text("devis_renovation.json"));
    // Reading designer text as Template ignores label and the id members, which is why it equals
    // the reference template.
    auto designer_as_print = json::from_text<Template>(text);
    ASSERT_TRUE(print.has_value());
    ASSERT_TRUE(designer_as_print.has_value());
    EXPECT_EQ(*designer_as_print, *print);
    // Compares the optional theme held by the designer form against the print form's plain value.
    EXPECT_EQ(entree->theme_config, print->theme_config);
    // The bound 2 matches the page count asserted above for the designer form.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(entree->pages[i].elements, print->pages[i].elements);
        EXPECT_EQ(entree->pages[i].enabled_for_types, print->pages[i].enabled_for_types);
    }

    // And the print text read as the designer form has neither label nor retained members.
    auto plain = json::from_text<TemplateEntree>(essai::fixture_text("devis_renovation.json"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->label.has_value());
    EXPECT_TRUE(plain->extra.empty());
    EXPECT_TRUE(plain->pages[0].extra.empty());
}

// A complete theme in object form with all eleven members. It is spliced into cases by adjacent
// string-literal concatenation.
#define THEME                                                                                      \
    R"({"primaryColor":"a","secondaryColor":"b","accentColor":"c","textColor":"d",)"               \
    R"("lightBgColor":"e","fontFamily":"Barlow","baseFontSize":9,"pageMarginTop":10,)"             \
    R"("pageMarginBottom":10,"pageMarginLeft":10,"pageMarginRight":10})"
// A minimal page in object form: four members, no enabledForTypes, no elements.
#define PAGE R"({"pageType":"content","title":"P","enabled":true,"elements":[]})"

struct Case {
    std::string text;
    // For success cases, message is empty and is never compared.
    json::ErrorKind kind; // Custom when the text reads
    const char* message;
};

// Each case goes through both the text reader and the value reader, and both must agree on success
// or on the same error kind and message.
TEST(Template, PrintFormCasesFromTextAndFromValue) {
    using json::ErrorKind;
    // The cases show that the print form accepts unnamed members ("label", "id") and also a
    // positional array form. In that form Template takes 4 elements, ThemeConfig 11 and
    // TemplatePage 5, and a null fifth page element is accepted. A shorter array gives
    // InvalidLength with the count actually found.
    const Case cases[] = {
        {R"({"key":"k","type":"t","label":"L","id":7,"themeConfig":)" THEME R"(,"pages":[]})",
         ErrorKind::Custom, ""},
        {R"(["k","t",)" THEME R"(,[)" PAGE R"(]])", ErrorKind::Custom, ""},
        {R"({"key":"k","type":"t","pages":[]})", ErrorKind::MissingField,
         "missing field `themeConfig`"},
        {R"({"key":"k","type":"t","themeConfig":)" THEME R"(,"pages":null})",
         ErrorKind::InvalidType, "invalid type: null, expected a sequence"},
        {R"({"type":"t","themeConfig":)" THEME R"(,"pages":[]})", ErrorKind::MissingField,
         "missing field `key`"},
        {R"({"key":null,"type":"t","themeConfig":)" THEME R"(,"pages":[]})", ErrorKind::InvalidType,
         "invalid type: null, expected a string"},
        {R"(["k","t",)" THEME R"(])", ErrorKind::InvalidLength,
         "invalid length 3, expected struct Template with 4 elements"},
        {R"("modele")", ErrorKind::InvalidType,
         "invalid type: string \"modele\", expected struct Template"},
        // Theme.
        {R"({"key":"k","type":"t","themeConfig":{"primaryColor":"a"},"pages":[]})",
         ErrorKind::MissingField, "missing field `secondaryColor`"},
        {R"({"key":"k","type":"t","themeConfig":["a","b","c","d","e","f",9.5,1,2,3,4],)"
         R"("pages":[]})",
         ErrorKind::Custom, ""},
        {R"({"key":"k","type":"t","themeConfig":["a","b","c","d","e","f",9.5,1,2,3],)"
         R"("pages":[]})",
         ErrorKind::InvalidLength,
         "invalid length 10, expected struct ThemeConfig with 11 elements"},
        {R"({"key":"k","type":"t","themeConfig":{"primaryColor":"a","secondaryColor":"b",)"
         R"("accentColor":"c","textColor":"d","lightBgColor":"e","fontFamily":"f",)"
         R"("baseFontSize":9,"pageMarginTop":"10","pageMarginBottom":10,"pageMarginLeft":10,)"
         R"("pageMarginRight":10},"pages":[]})",
         ErrorKind::InvalidType, "invalid type: string \"10\", expected f64"},
        {R"({"key":"k","type":"t","themeConfig":{"primaryColor":"a","secondaryColor":"b",)"
         R"("accentColor":"c","textColor":"d","lightBgColor":"e","fontFamily":"f",)"
         R"("baseFontSize":9,"pageMarginTop":10,"pageMarginBottom":10,"pageMarginLeft":10},)"
         R"("pages":[]})",
         ErrorKind::MissingField, "missing field `pageMarginRight`"},
        {R"({"key":"k","type":"t","themeConfig":"sombre","pages":[]})", ErrorKind::InvalidType,
         "invalid type: string \"sombre\", expected struct ThemeConfig"},
        // Pages.
        {R"({"key":"k","type":"t","themeConfig":)" THEME
         R"(,"pages":[["content","P",true,[],null]]})",
         ErrorKind::Custom, ""},
        {R"({"key":"k","type":"t","themeConfig":)" THEME R"(,"pages":[["content","P",true,[]]]})",
         ErrorKind::InvalidLength,
         "invalid length 4, expected struct TemplatePage with 5 elements"},
        {R"({"key":"k","type":"t","themeConfig":)" THEME
         R"(,"pages":[{"pageType":"c","title":"P","enabled":1,"elements":[]}]})",
         ErrorKind::InvalidType, "invalid type: integer `1`, expected a boolean"},
        {R"({"key":"k","type":"t","themeConfig":)" THEME
         R"(,"pages":[{"pageType":"c","title":"P","enabled":true}]})",
         ErrorKind::MissingField, "missing field `elements`"},
        {R"({"key":"k","type":"t","themeConfig":)" THEME
         R"(,"pages":[{"pageType":"c","enabled":true,"elements":[]}]})",
         ErrorKind::MissingField, "missing field `title`"},
        {R"({"key":"k","type":"t","themeConfig":)" THEME R"(,"pages":[7]})", ErrorKind::InvalidType,
         "invalid type: integer `7`, expected struct TemplatePage"},
        // One malformed element fails the whole template.
        {R"({"key":"k","type":"t","themeConfig":)" THEME
         R"(,"pages":[{"pageType":"c","title":"P","enabled":true,"elements":[)"
         R"({"type":"logo","id":"a","x":0,"y":0,"w":1,"h":1,"maxWidth":"9"}]}]})",
         ErrorKind::InvalidType, "invalid type: string \"9\", expected f64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::TextReader reader(c.text);
        auto from_text = read_template_text(reader);
        // value() assumes every case text is well-formed JSON; only the template structure is
        // meant to be wrong.
        auto from_value = read_template_value(json::parse(c.text).value());
        // Iterating over pointers to both results applies one set of expectations to each read
        // path.
        for (const auto* r : {&from_text, &from_value}) {
            if (c.kind == ErrorKind::Custom) {
                // gtest streams the message only when the expectation fails, so error() is only
                // reached when there is no value.
                EXPECT_TRUE(r->has_value()) << r->error().to_string();
                continue;
            }
            // ASSERT inside the loop ends the whole test at the first case that unexpectedly
            // reads.
            ASSERT_FALSE(r->has_value());
            EXPECT_EQ(r->error().kind, c.kind);
            EXPECT_EQ(r->error().message, c.message);
        }
        // Only the text reader is expected to report where the error occurred; the value path is
        // not checked for a position.
        if (c.kind != ErrorKind::Custom) {
            EXPECT_TRUE(from_text.error().has_position());
        }
    }
}

// In the designer form, themeConfig and label are optional and may be null, but a theme that is
// given must be complete. The array form is rejected with InvalidType, and a named field given
// twice is a DuplicateField error.
TEST(Template, DesignerFormCases) {
    using json::ErrorKind;
    const Case cases[] = {
        {R"({"key":"k","type":"t","pages":[]})", ErrorKind::Custom, ""},
        {R"({"key":"k","type":"t","themeConfig":null,"label":null,"pages":[]})", ErrorKind::Custom,
         ""},
        {R"(["k","t",null,[]])", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct TemplateEntree"},
        {R"({"key":"k","type":"t","pages":null})", ErrorKind::InvalidType,
         "invalid type: null, expected a sequence"},
        {R"({"key":"k","pages":[]})", ErrorKind::MissingField, "missing field `type`"},
        {R"({"key":"k","type":"t","themeConfig":{},"pages":[]})", ErrorKind::MissingField,
         "missing field `primaryColor`"},
        {R"({"key":"k","type":"t","key":"k2","pages":[]})", ErrorKind::DuplicateField,
         "duplicate field `key`"},
        {R"({"key":"k","type":"t","pages":[[]]})", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct PageEntree"},
        {R"({"key":"k","type":"t","pages":[{"pageType":"c","title":"a","title":"b",)"
         R"("enabled":true,"elements":[]}]})",
         ErrorKind::DuplicateField, "duplicate field `title`"},
        {R"({"key":"k","type":"t","pages":[{"pageType":"c","title":"a","enabled":true}]})",
         ErrorKind::MissingField, "missing field `elements`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::TextReader reader(c.text);
        auto r = read_template_entree(reader);
        // Every success case here omits or nulls themeConfig and label, so both must read as
        // nullopt.
        if (c.kind == ErrorKind::Custom) {
            ASSERT_TRUE(r.has_value()) << r.error().to_string();
            EXPECT_FALSE(r->theme_config.has_value());
            EXPECT_FALSE(r->label.has_value());
            continue;
        }
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }

    // Unnamed members of a page are retained; one given twice keeps its later value.
    json::TextReader reader(
        R"({"key":"k","type":"t","id":"m1","pages":[{"id":"p1","pageType":"c","title":"a",)"
        R"("enabled":false,"couleur":"bleu","couleur":"vert","elements":[{"type":"x"}]}]})");
    auto r = read_template_entree(reader);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(r->extra, (json::Extra{{"id", "m1"}}));
    EXPECT_EQ(r->pages[0].extra, (json::Extra{{"couleur", "vert"}, {"id", "p1"}}));
    EXPECT_EQ(element_type_name(r->pages[0].elements[0]), "x");
}

TEST(Template, PageAndThemeReadersReadTheirOwnValues) {
    // read_template_page reads a JSON array of pages into a vector, one entry per page.
    auto pages = read_template_page(json::parse("[" PAGE "," PAGE "]").value());
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(pages->size(), 2u);
    json::TextReader page_text("[" PAGE "]");
    // Dereferenced without a check; a failed read would make this access invalid rather than
    // report an error.
    EXPECT_EQ(read_template_page_text(page_text)->size(), 1u);

    auto theme = read_theme_config_value(json::parse(THEME).value());
    ASSERT_TRUE(theme.has_value());
    EXPECT_EQ(theme->base_font_size, 9.0);
    json::TextReader theme_text(THEME);
    // Text and value reads of the theme must match; integer inputs such as baseFontSize 9 read
    // back as 9.0.
    EXPECT_EQ(read_theme_config(theme_text).value(), *theme);
}

} // namespace
} // namespace ormelis::kinds
