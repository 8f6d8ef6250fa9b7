/*
 * Tests the render variable layer: substitute_variables replaces listed placeholders with optional
 * HTML escaping, fill_data_variable_spans swaps data-variable spans for values looked up in JSON
 * data, and variable_values and apply_variables build and apply the placeholder table from
 * RenderData. A shared JSON fixture feeds the span tests, and value_of reads one placeholder's
 * value out of the table. Most tests are table-driven and stream the input on failure so the
 * failing case can be identified.
 */
#include "render/variables.hpp"
#include "render_data.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

// The fixture holds strings that need HTML escaping, a number, null members, an array and
// booleans; .value() assumes the literal always parses.
json::Value sample_data() {
    return json::parse(R"({
        "document": {"code": "D-01 <\"l'a\">", "amountHT": "12,00 €", "ratio": 0.5, "n": 3},
        "company": {"name": "A&B", "city": null},
        "lines": [{"section": "S"}],
        "isLastChunk": false,
        "isContinuation": null
    })")
        .value();
}

TEST(RenderVariables, SubstitutionIsSequentialAndLeavesOtherBraces) {
    // Replacement follows list order, so a value holding a later placeholder is expanded by the
    // later pass: "X{{page.number}}" becomes "X2 / 5". A nullopt value is replaced by nothing.
    const Variable variables[] = {
        {"{{document.code}}", std::string("X{{page.number}}")},
        {"{{document.manager}}", std::nullopt},
        {"{{page.number}}", std::string("2 / 5")},
    };
    // Unknown, spaced or unclosed placeholders stay verbatim, because only the exact placeholder
    // text matches.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{{document.code}} et {{document.code}}", "X2 / 5 et X2 / 5"},
        {"[{{document.manager}}]", "[]"},
        {"{{client.name}} {{ document.code }}", "{{client.name}} {{ document.code }}"},
        {"sans rien", "sans rien"},
        {"{{document.code", "{{document.code"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substitute_variables(c.text, variables, ValueEscape::None), c.expected) << c.text;
}

// Escaping applies to the inserted value only; the template's own markup around it is never
// escaped.
TEST(RenderVariables, SubstitutionIntoRichTextEscapesValuesOnly) {
    const Variable variables[] = {{"{{document.code}}", std::string("<b>A&B</b>")}};
    EXPECT_EQ(substitute_variables("<p>{{document.code}}</p>", variables, ValueEscape::Html),
              "<p>&lt;b&gt;A&amp;B&lt;/b&gt;</p>");
    EXPECT_EQ(substitute_variables("<p>{{document.code}}</p>", variables, ValueEscape::None),
              "<p><b>A&B</b></p>");
}

// A qualifying span has data-variable as its first attribute after whitespace and a non-empty
// path. Its whole content up to the first closing tag becomes the value: numbers as written (0.5,
// 3), false as "false", null, missing or array-index paths as empty, and an object as compact
// JSON, all HTML-escaped.
TEST(RenderVariables, DataVariableSpans) {
    const json::Value data = sample_data();
    struct Case {
        const char* html;
        const char* expected;
    } cases[] = {
        {R"(Code : <span data-variable="document.code">Code du document</span>.)",
         R"(Code : <span class="font-medium">D-01 &lt;&quot;l&#39;a&quot;&gt;</span>.)"},
        {"<span\t\ndata-variable=\"document.amountHT\" class=\"v\"><b>x</b></span>",
         R"(<span class="font-medium">12,00 €</span>)"},
        {R"(<span data-variable="document.ratio">r</span><span data-variable="document.n">n</span>)",
         R"(<span class="font-medium">0.5</span><span class="font-medium">3</span>)"},
        {R"(<span data-variable="isLastChunk">?</span>)",
         R"(<span class="font-medium">false</span>)"},
        {R"(<span data-variable="isContinuation">?</span>)",
         R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="company.city">?</span>)", R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="nothing.here">?</span>)", R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="lines.0.section">?</span>)",
         R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="company">?</span>)",
         R"(<span class="font-medium">{&quot;city&quot;:null,&quot;name&quot;:&quot;A&amp;B&quot;}</span>)"},
        // Malformed spans stay as they are.
        {R"(<span class="x" data-variable="document.code">a</span>)",
         R"(<span class="x" data-variable="document.code">a</span>)"},
        {R"(<span data-variable="">a</span>)", R"(<span data-variable="">a</span>)"},
        {R"(<spandata-variable="document.n">a</span>)",
         R"(<spandata-variable="document.n">a</span>)"},
        {R"(<span data-variable="document.n>a)", R"(<span data-variable="document.n>a)"},
        {R"(<span data-variable="document.n">a)", R"(<span data-variable="document.n">a)"},
        // A qualifying span swallows whatever stands before its first closing tag.
        {R"(<span data-variable="document.n"><span data-variable="document.ratio">b</span>)",
         R"(<span class="font-medium">3</span>)"},
        // A span that does not qualify is kept, and the scan goes on inside it.
        {R"(<span data-variable=""><span data-variable="document.n">x</span>)",
         R"(<span data-variable=""><span class="font-medium">3</span>)"},
        {R"(<span data-variable="document.n"> <i>x</i>)",
         R"(<span data-variable="document.n"> <i>x</i>)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_data_variable_spans(c.html, data), c.expected) << c.html;
}

// Searches the table linearly. A missing placeholder records a non-fatal failure as well as
// returning nullopt, so it cannot pass silently against an expected nullopt.
std::optional<std::string> value_of(const donnees::RenderData& data, std::string_view placeholder) {
    for (const Variable& v : variable_values(data))
        if (v.placeholder == placeholder)
            return v.value;
    ADD_FAILURE() << "no placeholder " << placeholder;
    return std::nullopt;
}

// With default data every entry is nullopt. The checked indices pin the table order, so reordering
// entries breaks this test.
TEST(RenderVariables, TableHasTheFiftySixPlaceholdersInOrder) {
    const VariableValues values = variable_values(donnees::RenderData{});
    EXPECT_EQ(values.front().placeholder, "{{document.date}}");
    EXPECT_EQ(values[12].placeholder, "{{totaux.cumulativeAdvancementHT}}");
    EXPECT_EQ(values[33].placeholder, "{{totaux.ht}}");
    EXPECT_EQ(values[42].placeholder, "{{project.code}}");
    EXPECT_EQ(values.back().placeholder, "{{page.number}}");
    for (const Variable& v : values)
        EXPECT_FALSE(v.value.has_value()) << v.placeholder;
}

TEST(RenderVariables, DocumentValuesComeFromTheirMembers) {
    donnees::RenderData data;
    data.document.amount_ht = "1 000,00 €";
    data.document.amount_advancement_tva = "20,00 €";
    data.document.revision_index_final_month = "mars 2025";
    EXPECT_EQ(value_of(data, "{{document.amountHT}}"), "1 000,00 €");
    // The same amount_ht member feeds both document.amountHT and totaux.ht.
    EXPECT_EQ(value_of(data, "{{totaux.ht}}"), "1 000,00 €");
    EXPECT_EQ(value_of(data, "{{totaux.advancementTVA}}"), "20,00 €");
    EXPECT_EQ(value_of(data, "{{revision.indexFinalMonth}}"), "mars 2025");
}

// The operation is "(code) name" and is absent when both code and name are empty. The full address
// joins the address to "postal city" with ", " and skips empty pieces. In the last case the name
// loses its trailing spaces, including U+3000, while the code keeps its spaces inside the
// parentheses.
TEST(RenderVariables, ProjectOperationAndFullAddress) {
    using O = std::optional<std::string>;
    struct Case {
        O code, name, address, postal_code, city;
        O operation, full_address;
    } cases[] = {
        {"P12", "Villa", "3 rue Haute", "75001", "Paris", "(P12) Villa",
         "3 rue Haute, 75001 Paris"},
        {{}, "Villa", {}, {}, "Paris", "() Villa", "Paris"},
        {"P12", {}, "3 rue Haute", {}, {}, "(P12)", "3 rue Haute"},
        {"", "", "", "", "", {}, {}},
        {{}, {}, {}, "75001", {}, {}, "75001"},
        {" P\u00a0", "Villa \u3000", "", "75001", "Paris", "( P\u00a0) Villa", "75001 Paris"},
    };
    for (const Case& c : cases) {
        donnees::RenderData data;
        data.project = donnees::ProjectRenderData{.code = c.code,
                                                  .name = c.name,
                                                  .manager = {},
                                                  .address = c.address,
                                                  .postal_code = c.postal_code,
                                                  .city = c.city};
        EXPECT_EQ(value_of(data, "{{project.operation}}"), c.operation) << c.code.value_or("-");
        EXPECT_EQ(value_of(data, "{{project.fullAddress}}"), c.full_address)
            << c.address.value_or("-");
    }
}

TEST(RenderVariables, ContactFullName) {
    using O = std::optional<std::string>;
    struct Case {
        // A present full name wins, even when empty. Otherwise the non-empty first and last names
        // are joined with one space, and nullopt results when both are empty.
        O first, last, full, expected;
    } cases[] = {
        {"Anne", "Roux", {}, "Anne Roux"},
        {"Anne", {}, {}, "Anne"},
        {{}, "Roux", {}, "Roux"},
        {"Anne", "Roux", "", ""}, // a present full name wins, even empty
        {"Anne", "Roux", "Mme Roux", "Mme Roux"},
        {"", "", {}, {}},
    };
    for (const Case& c : cases) {
        donnees::RenderData data;
        data.contact = donnees::ContactRenderData{};
        data.contact->first_name = c.first;
        data.contact->last_name = c.last;
        data.contact->full_name = c.full;
        EXPECT_EQ(value_of(data, "{{contact.fullName}}"), c.expected);
    }
    // Without a contact object the value is nullopt.
    EXPECT_EQ(value_of(donnees::RenderData{}, "{{contact.fullName}}"), std::nullopt);
}

// apply_variables builds the table from data and then substitutes. The code holding
// {{page.number}} is expanded because page.number is the table's last entry.
TEST(RenderVariables, ApplyVariables) {
    donnees::RenderData data;
    data.document.code = "DEV-{{page.number}}";
    data.page_number = 2;
    data.total_pages = 5;
    EXPECT_EQ(apply_variables("{{page.number}}", data), "2 / 5");
    EXPECT_EQ(apply_variables("{{document.code}} / {{document.code}}", data),
              "DEV-2 / 5 / DEV-2 / 5");
    EXPECT_EQ(apply_variables("{{client.name}}", data), "{{client.name}}");
    // page.number reads "page / total" only when total_pages is positive. Zero and negative totals
    // give an empty value.
    data.total_pages = 0;
    EXPECT_EQ(apply_variables("[{{page.number}}]", data), "[]");
    data.total_pages = -3;
    EXPECT_EQ(apply_variables("[{{page.number}}]", data), "[]");
    data.total_pages = 1;
    data.page_number = 1;
    data.document.code = "<A&B>";
    EXPECT_EQ(apply_variables("<p>{{document.code}} {{page.number}}</p>", data, ValueEscape::Html),
              "<p>&lt;A&amp;B&gt; 1 / 1</p>");
}

// No trimming happens: a lone space counts as text, while nullopt and the empty string do not.
TEST(RenderVariables, HasText) {
    EXPECT_FALSE(has_text(std::nullopt));
    EXPECT_FALSE(has_text(std::string()));
    EXPECT_TRUE(has_text(std::string(" ")));
}

} // namespace
} // namespace ormelis::render
