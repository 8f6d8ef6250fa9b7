/*
 * Checks how template elements are written as JSON text, in the indented and the compact layout,
 * and as a json::Value. The helpers parse element text with parse_template_element, write it
 * through json::Codec and a TextWriter, and read text back through read_template_elements_text.
 * The tests pin the order of keys in the text: the common id and geometry first, then "type" and
 * the kind's settings, then the retained members in byte order. They also check that the value
 * form holds each key once, and cover raw elements, absent against empty settings, number and
 * string formatting, and round trips of fixture templates.
 */
#include "essai_render.hpp"
#include "kinds/element_writer.hpp"
#include "kinds/template.hpp"

#include "json/reader.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace ormelis::kinds {
namespace {

// Unwraps the parse result with value(), so every text handed in here must be well-formed JSON.
json::Value value_of(const std::string& text) {
    return json::parse(text).value();
}

// On a parse failure this records a non-fatal failure carrying the text and the error, then
// returns a default TemplateElement so the test goes on to its later checks.
TemplateElement element_of(const std::string& text) {
    auto element = parse_template_element(value_of(text));
    EXPECT_TRUE(element.has_value()) << text << ": " << element.error().to_string();
    return element ? std::move(*element) : TemplateElement();
}

// Writes only the one element, with no surrounding list, so the text starts at its opening brace.
std::string text_of(const TemplateElement& element, json::Layout layout) {
    std::string out;
    json::TextWriter writer(out, layout);
    json::Codec<TemplateElement>::write(writer, element);
    return out;
}

// The text reader reads a list of elements, so the element is wrapped in brackets; anything but
// exactly one element read back gives a default TemplateElement, which then fails the caller's
// equality check.
TemplateElement read_text(const std::string& text) {
    const std::string list_text = "[" + text + "]";
    json::TextReader reader(list_text);
    auto list = read_template_elements_text(reader);
    EXPECT_TRUE(list.has_value()) << text << ": " << list.error().to_string();
    return list && list->size() == 1 ? std::move(list->front()) : TemplateElement();
}

// Integer geometry and fontSize here let the tests show the typed fields written as floats next to
// the retained integer copy.
const char* const page_number_text =
    R"({"id":"pageNumber-1","type":"pageNumber","x":10,"y":285,"w":190,"h":6,)"
    R"("format":"{{page.number}}","fontSize":9,"align":"right"})";

// The typed fields come first, with numbers as floats (10 becomes 10.0), and the retained members
// are repeated after them in byte order, so "fontSize" appears once as 9.0 and once as 9.
TEST(ElementWriter, WorkedExampleInBothLayouts) {
    TemplateElement element = element_of(page_number_text);
    EXPECT_EQ(text_of(element, json::Layout::Indented), R"({
  "id": "pageNumber-1",
  "x": 10.0,
  "y": 285.0,
  "w": 190.0,
  "h": 6.0,
  "type": "pageNumber",
  "format": "{{page.number}}",
  "fontSize": 9.0,
  "align": "right",
  "align": "right",
  "fontSize": 9,
  "format": "{{page.number}}",
  "type": "pageNumber"
})");
    EXPECT_EQ(text_of(element, json::Layout::Compact),
              R"({"id":"pageNumber-1","x":10.0,"y":285.0,"w":190.0,"h":6.0,"type":"pageNumber",)"
              R"("format":"{{page.number}}","fontSize":9.0,"align":"right","align":"right",)"
              R"("fontSize":9,"format":"{{page.number}}","type":"pageNumber"})");

    // The value form holds each key once: the retained copy, with its integer.
    json::Value value = serialize_element(element);
    // Keys are sorted in the value form, and where a typed and a retained member share a key the
    // retained one is kept, so fontSize stays the unsigned 9 while x, which only the typed part
    // gives, is a float.
    EXPECT_EQ(json::write_compact(value),
              R"({"align":"right","fontSize":9,"format":"{{page.number}}","h":6.0,)"
              R"("id":"pageNumber-1","type":"pageNumber","w":190.0,"x":10.0,"y":285.0})");
    EXPECT_TRUE(value["fontSize"].is_number_unsigned());
    EXPECT_TRUE(value["x"].is_number_float());
}

// The expected text is the element's own indented text with eight spaces put before every line,
// its first included, because the element sits three levels deep: entree, pages array, page object
// and elements array.
TEST(ElementWriter, ExportFramingIndentsElementsByEightSpaces) {
    TemplateEntree entree;
    entree.key = "k";
    entree.type = "devis";
    // The last member, {{"id","p1"}}, shows up after "elements" in the expected text below, at the
    // page's six-space indent.
    entree.pages.push_back({"content", "Page", true, std::nullopt, {}, {{"id", "p1"}}});
    entree.pages[0].elements.push_back(element_of(page_number_text));
    std::string out;
    json::TextWriter writer(out, json::Layout::Indented);
    json::Codec<TemplateEntree>::write(writer, entree);

    std::string element = text_of(element_of(page_number_text), json::Layout::Indented);
    std::string shifted = "        ";
    for (char c : element) {
        shifted += c;
        if (c == '\n')
            shifted += "        ";
    }
    EXPECT_NE(out.find("\"elements\": [\n" + shifted + "\n      ],\n      \"id\": \"p1\"\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.starts_with("{\n  \"key\": \"k\",\n  \"type\": \"devis\",\n  \"pages\": [\n"))
        << out;
    EXPECT_EQ(out.back(), '}');
}

// Non-objects and objects of a type with no typed kind stay raw: both the value and the compact
// text are exactly what json::write_compact gives for the parsed input.
TEST(ElementWriter, RawElementsAreWrittenAsTheirValues) {
    for (const char* text :
         {"42", R"("hello")", "null", "[1,2]", R"({"type":"section","y":1,"x":2})",
          R"({"type":"chart","n":-3,"f":0.5,"o":{"b":[],"a":{}}})"}) {
        SCOPED_TRACE(text);
        TemplateElement raw = element_of(text);
        ASSERT_FALSE(raw.is_known());
        EXPECT_EQ(serialize_element(raw), value_of(text));
        std::string compact = json::write_compact(value_of(text));
        EXPECT_EQ(text_of(raw, json::Layout::Compact), compact);
    }
    // A raw element's text follows the value's sorted keys, so x comes before y whatever order the
    // input had.
    EXPECT_EQ(text_of(element_of(R"({"type":"section","y":1,"x":2})"), json::Layout::Compact),
              R"({"type":"section","x":2,"y":1})");
}

TEST(ElementWriter, AbsentIsLeftOutWhilePresentEmptyIsWritten) {
    KnownElement bare;
    bare.id = "e";
    bare.kind = Text{};
    TemplateElement element(bare);
    // Only the common fields are present, and they are written even at zero; the value form sorts
    // them around "type".
    EXPECT_EQ(json::write_compact(serialize_element(element)),
              R"({"h":0.0,"id":"e","type":"text","w":0.0,"x":0.0,"y":0.0})");
    // Nothing between the common entries and the retained ones but "type".
    EXPECT_EQ(text_of(element, json::Layout::Compact),
              R"({"id":"e","x":0.0,"y":0.0,"w":0.0,"h":0.0,"type":"text"})");

    KnownElement empties = bare;
    empties.title_style = TitleStyle{};
    empties.enabled_for_types = std::vector<std::string>{};
    empties.visible_when = VisibleWhen{};
    LinesTableConfig config;
    config.columns = std::vector<LinesTableColumn>{};
    config.border = LinesTableBorderConfig{std::nullopt, 0.5, LinesTableBorderSides{}};
    empties.kind = LinesTable{config};
    // Each optional that is set but empty is written: objects as {}, lists as [], and visibleWhen
    // with its two strings empty. In border only the unset first member is left out.
    EXPECT_EQ(text_of(TemplateElement(empties), json::Layout::Compact),
              R"({"id":"e","x":0.0,"y":0.0,"w":0.0,"h":0.0,"titleStyle":{},"enabledForTypes":[],)"
              R"("visibleWhen":{"field":"","condition":""},"type":"linesTable","columns":[],)"
              R"("border":{"width":0.5,"sides":{}}})");
    std::string indented = text_of(TemplateElement(empties), json::Layout::Indented);
    // An empty object stays on one line as {} in the indented layout too, rather than opening a
    // block.
    EXPECT_NE(indented.find("  \"border\": {\n    \"width\": 0.5,\n    \"sides\": {}\n  }"),
              std::string::npos)
        << indented;

    // The totals settings hold only their two empty members, so only those follow "type".
    TotalsSettings totals;
    totals.variable_mappings = VariableMappings{};
    totals.grid = TotalsGridConfig{};
    empties.kind = Totals{totals};
    empties.title_style.reset();
    empties.enabled_for_types.reset();
    empties.visible_when.reset();
    EXPECT_EQ(text_of(TemplateElement(empties), json::Layout::Compact),
              R"({"id":"e","x":0.0,"y":0.0,"w":0.0,"h":0.0,"type":"totals",)"
              R"("variableMappings":{},"grid":{}})");

    // A kind without settings, and a style with no member present, write "type" alone.
    empties.kind = AdvanceTable{};
    EXPECT_EQ(text_of(TemplateElement(empties), json::Layout::Compact),
              R"({"id":"e","x":0.0,"y":0.0,"w":0.0,"h":0.0,"type":"advanceTable"})");
    empties.kind = VatBands{};
    EXPECT_EQ(text_of(TemplateElement(empties), json::Layout::Compact),
              R"({"id":"e","x":0.0,"y":0.0,"w":0.0,"h":0.0,"type":"vatBands"})");
}

// Floats keep a decimal point or an exponent (297 becomes 297.0, 1e16 becomes 1e+16), negative
// zero keeps its sign, and NaN and infinity, which JSON cannot hold, become null.
TEST(ElementWriter, NumbersAndTextsInTheExportFormat) {
    const double inf = std::numeric_limits<double>::infinity();
    KnownElement e;
    e.id = "q\"b\\t\t\x01é€";
    e.x = std::numeric_limits<double>::quiet_NaN();
    e.y = 1e16;
    e.w = 1e-6;
    e.h = -0.0;
    e.anchor_gap = 0.00001;
    TotalsSettings totals;
    totals.grid = TotalsGridConfig{2.0, std::vector<double>{297, inf}, std::nullopt};
    e.kind = Totals{totals};
    TemplateElement element(e);
    EXPECT_EQ(text_of(element, json::Layout::Compact),
              R"({"id":"q\"b\\t\t\u0001é€","x":null,"y":1e+16,"w":1e-6,"h":-0.0,)"
              R"("anchorGap":0.00001,"type":"totals","grid":{"columns":2.0,)"
              R"("colWidths":[297.0,null]}})");
    json::Value value = serialize_element(element);
    EXPECT_TRUE(value["x"].is_null());
    EXPECT_TRUE(value["grid"]["colWidths"][1].is_null());
    EXPECT_EQ(value["y"], 1e16);
}

// label:null is not found in the value at all, while color:null is kept as a null; the object in
// note comes back with its keys sorted.
TEST(ElementWriter, RetainedMembersWinInTheValueAndComeLastInTheText) {
    TemplateElement element = element_of(
        R"({"id":"c","type":"companyInfo","x":1,"y":2,"w":3,"h":4,"label":null,"color":null,)"
        R"("note":{"b":1,"a":[true]},"variableMappings":{"siret":{},"phone":{"visible":false},)"
        R"("address":{"label":"Adresse"},"Zone":{}}})");
    json::Value value = serialize_element(element);
    EXPECT_FALSE(value.contains("label"));
    EXPECT_TRUE(value["color"].is_null());
    EXPECT_EQ(value["note"], value_of(R"({"a":[true],"b":1})"));

    // The typed settings come right after "type", then the retained members, which repeat "type"
    // and variableMappings.
    std::string text = text_of(element, json::Layout::Compact);
    // The map in byte order, upper case first; the null setting once, among the retained.
    EXPECT_EQ(text,
              R"({"id":"c","x":1.0,"y":2.0,"w":3.0,"h":4.0,"type":"companyInfo",)"
              R"("variableMappings":{"Zone":{},"address":{"label":"Adresse"},)"
              R"("phone":{"visible":false},"siret":{}},"color":null,"note":{"a":[true],"b":1},)"
              R"("type":"companyInfo","variableMappings":{"Zone":{},"address":{"label":"Adresse"},)"
              R"("phone":{"visible":false},"siret":{}}})");

    // A setting changed through the value form, as the designer does, reaches the typed field.
    value["color"] = "1f2937";
    // Parsing the edited value again is the path by which a change made in the value form reaches
    // the typed settings.
    auto changed = parse_template_element(value);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(std::get<CompanyInfo>(changed->known()->kind).settings.color, "1f2937");
}

// Every element of both reference templates survives a write and a read in each form.
TEST(ElementWriter, FixtureElementsSurviveEveryRoundTrip) {
    auto entree =
        json::from_text<TemplateEntree>(essai::fixture_text("devis_renovation_entree.json"));
    ASSERT_TRUE(entree.has_value()) << entree.error().to_string();
    std::size_t count = 0;
    for (const PageEntree& page : entree->pages) {
        for (const TemplateElement& element : page.elements) {
            // The trace names each element's type, so a failure shows which kind broke.
            SCOPED_TRACE(element_type_name(element));
            ++count;
            json::Value value = serialize_element(element);
            auto again = parse_template_element(value);
            ASSERT_TRUE(again.has_value()) << again.error().to_string();
            // Both directions are checked: parse(serialize(e)) equals e, and serializing again
            // gives the same value, so the round trip neither adds nor loses members.
            EXPECT_EQ(*again, element);
            EXPECT_EQ(serialize_element(*again), value);
            for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
                // Each layout's text is read back as a one-element list and compared with the
                // original element and with its value form.
                TemplateElement from_text = read_text(text_of(element, layout));
                EXPECT_EQ(from_text, element);
                EXPECT_EQ(serialize_element(from_text), value);
            }
        }
    }
    // This count ties the test to the fixture: the loops above walk all 13 elements of its pages.
    EXPECT_EQ(count, 13u);

    // The whole designer template, written as the export and as the draft, reads back the same.
    for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
        std::string out;
        json::TextWriter writer(out, layout);
        json::Codec<TemplateEntree>::write(writer, *entree);
        auto back = json::from_text<TemplateEntree>(out);
        ASSERT_TRUE(back.has_value()) << back.error().to_string();
        EXPECT_EQ(*back, *entree);
    }
}

// The kind writers add only "type" and the kind's settings to an object the caller has opened;
// unlike the Codec output above, no retained members follow.
TEST(ElementWriter, KindWritersForTheExportAndTheDraft) {
    TemplateElement element = element_of(page_number_text);
    for (auto layout : {json::Layout::Indented, json::Layout::Compact}) {
        std::string out;
        json::TextWriter writer(out, layout);
        writer.begin_object();
        writer.key("id");
        writer.string("pageNumber-1");
        if (layout == json::Layout::Indented)
            write_element_kind_pretty(writer, element.known()->kind);
        else
            write_element_kind_compact(writer, element.known()->kind);
        writer.end_object();
        // The indented writer gives one key per line at the object's indent, and fontSize is
        // written from the typed field as 9.0.
        EXPECT_EQ(out, layout == json::Layout::Indented
                           ? "{\n  \"id\": \"pageNumber-1\",\n  \"type\": \"pageNumber\",\n"
                             "  \"format\": \"{{page.number}}\",\n  \"fontSize\": 9.0,\n"
                             "  \"align\": \"right\"\n}"
                           : R"({"id":"pageNumber-1","type":"pageNumber",)"
                             R"("format":"{{page.number}}","fontSize":9.0,"align":"right"})");
    }
}

} // namespace
} // namespace ormelis::kinds
