#include "render/variables.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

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
    const Variable variables[] = {
        {"{{document.code}}", std::string("X{{page.number}}")},
        {"{{document.manager}}", std::nullopt},
        {"{{page.number}}", std::string("2 / 5")},
    };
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
        EXPECT_EQ(substitute_variables(c.text, variables, ValueEscape::None), c.expected)
            << c.text;
}

TEST(RenderVariables, SubstitutionIntoRichTextEscapesValuesOnly) {
    const Variable variables[] = {{"{{document.code}}", std::string("<b>A&B</b>")}};
    EXPECT_EQ(substitute_variables("<p>{{document.code}}</p>", variables, ValueEscape::Html),
              "<p>&lt;b&gt;A&amp;B&lt;/b&gt;</p>");
    EXPECT_EQ(substitute_variables("<p>{{document.code}}</p>", variables, ValueEscape::None),
              "<p><b>A&B</b></p>");
}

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
        {R"(<span data-variable="isLastChunk">?</span>)", R"(<span class="font-medium">false</span>)"},
        {R"(<span data-variable="isContinuation">?</span>)", R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="company.city">?</span>)", R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="nothing.here">?</span>)", R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="lines.0.section">?</span>)", R"(<span class="font-medium"></span>)"},
        {R"(<span data-variable="company">?</span>)",
         R"(<span class="font-medium">{&quot;city&quot;:null,&quot;name&quot;:&quot;A&amp;B&quot;}</span>)"},
        // Malformed spans stay as they are.
        {R"(<span class="x" data-variable="document.code">a</span>)",
         R"(<span class="x" data-variable="document.code">a</span>)"},
        {R"(<span data-variable="">a</span>)", R"(<span data-variable="">a</span>)"},
        {R"(<spandata-variable="document.n">a</span>)", R"(<spandata-variable="document.n">a</span>)"},
        {R"(<span data-variable="document.n>a)", R"(<span data-variable="document.n>a)"},
        {R"(<span data-variable="document.n">a)", R"(<span data-variable="document.n">a)"},
        // A qualifying span swallows whatever stands before its first closing tag.
        {R"(<span data-variable="document.n"><span data-variable="document.ratio">b</span>)",
         R"(<span class="font-medium">3</span>)"},
        // A span that does not qualify is kept, and the scan goes on inside it.
        {R"(<span data-variable=""><span data-variable="document.n">x</span>)",
         R"(<span data-variable=""><span class="font-medium">3</span>)"},
        {R"(<span data-variable="document.n"> <i>x</i>)", R"(<span data-variable="document.n"> <i>x</i>)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_data_variable_spans(c.html, data), c.expected) << c.html;
}

TEST(RenderVariables, HasText) {
    EXPECT_FALSE(has_text(std::nullopt));
    EXPECT_FALSE(has_text(std::string()));
    EXPECT_TRUE(has_text(std::string(" ")));
}

} // namespace
} // namespace ormelis::render
