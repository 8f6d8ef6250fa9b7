// Household rich text held out of the page's markup: every kind that draws rich text writes it,
// escaped, into its box's attribute and nothing of it between the tags, so that the page's markup
// is the same whatever the household wrote; inline, it is written raw as before.

#include "essai_html.hpp"
#include "render/html.hpp"
#include "render/page.hpp"
#include "render/rich_text.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

// Fragments that, written raw, take what follows them into them or out of its box.
constexpr std::string_view unbalanced[] = {
    "Remarque <b>importante</b> <!-- ",
    "<textarea>Note",
    "<plaintext>",
    "<table><tr><td>Lot",
    "</td></tr></tbody></table></div></div>",
    "<b title=\"",
    "<svg><foreignObject>",
    "Texte <b",
};

kinds::TemplateElement element(const json::Value& value) {
    auto parsed = kinds::parse_template_element(value);
    EXPECT_TRUE(parsed.has_value()) << json::write_compact(value);
    return std::move(*parsed);
}

// One of each kind that draws household rich text, `html` in each, before the closing blocks.
std::vector<kinds::TemplateElement> page_holding(std::string_view html) {
    const std::string h(html);
    const json::Value texts[] = {
        {{"id", "t"}, {"type", "text"}, {"x", 10}, {"y", 10}, {"w", 90}, {"h", 20}, {"html", h}},
        {{"id", "p"}, {"type", "firstPageContent"}, {"x", 10}, {"y", 40}, {"w", 90}, {"h", 20}},
        {{"id", "ft"},
         {"type", "freeTable"},
         {"x", 10},
         {"y", 70},
         {"w", 90},
         {"h", 20},
         {"headers", {"Lot"}},
         {"rows", json::Value::array({json::Value::array({h, ""})})}},
        {{"id", "dt"},
         {"type", "dataTable"},
         {"x", 10},
         {"y", 100},
         {"w", 90},
         {"h", 20},
         {"dataSource", "vatBands"},
         {"columns", json::Value::array({{{"header", "Taux"}, {"cellTemplate", h}}})}},
        {{"id", "f1"}, {"type", "attestationTvaForm"}, {"x", 10}, {"y", 130}, {"w", 90}, {"h", 90}},
        {{"id", "tot"}, {"type", "totals"}, {"x", 110}, {"y", 230}, {"w", 80}, {"h", 20}},
        {{"id", "pied"},
         {"type", "legalFooter"},
         {"x", 10},
         {"y", 280},
         {"w", 150},
         {"h", 10},
         {"customText", "Pied de page"}},
        {{"id", "folio"},
         {"type", "pageNumber"},
         {"x", 170},
         {"y", 285},
         {"w", 30},
         {"h", 5},
         {"format", "pageOfTotal"}},
    };
    std::vector<kinds::TemplateElement> out;
    for (const json::Value& t : texts)
        out.push_back(element(t));
    return out;
}

// The piece's side of the same: first-page content, a VAT band for the data table's one row, and
// the form's heading, paragraph and footnote.
donnees::RenderData data_holding(std::string_view html) {
    donnees::RenderData data;
    data.first_page_content = std::string(html);
    data.vat_bands = {{"20 %", "100,00 €", "20,00 €", {}}};
    data.page_number = 2;
    data.total_pages = 5;
    std::vector<kinds::AttestationItem> items;
    for (const char* type : {"heading", "paragraph", "footnote"})
        items.push_back(
            kinds::read_attestation_item({{"type", type}, {"html", std::string(html)}}).value());
    data.template_block_items = {{{"f1", std::move(items)}}};
    return data;
}

std::string page_with(std::string_view html, RichText mode) {
    kinds::ThemeConfig theme;
    theme.font_family = "Arial";
    theme.text_color = "1f2937";
    return render_page(page_holding(html), theme, data_holding(html), mode);
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(RenderHeldRichText, TheHouseholdsMarkupNeverJoinsThePages) {
    const std::string plain = page_with("x", RichText::Held);
    // Seven boxes hold it: the text, the first-page content, one cell of each table and the
    // form's title, paragraph and footnote. The free table's empty cell holds nothing.
    EXPECT_EQ(essai::count_of(plain, "data-html-foyer=\"x\""), 7u);
    for (std::string_view html : unbalanced) {
        SCOPED_TRACE(html);
        const std::string held = page_with(html, RichText::Held);
        // Outside the attributes that carry it, the page is the same as for a plain word.
        EXPECT_EQ(replaced(held, escape_html(html), "x"), plain);
        // And each box takes its content back as it would have been written raw.
        EXPECT_EQ(replaced(held, " data-html-foyer=\"" + escape_html(html) + "\">",
                           ">" + std::string(html)),
                  page_with(html, RichText::Inline));
    }
}

TEST(RenderHeldRichText, QuotesStayInsideTheAttributeAndAnEmptyTextHoldsNothing) {
    const auto cell = [](std::string_view html, RichText mode) {
        std::string out = "<td";
        append_rich_text(out, html, mode);
        return out + "</td>";
    };
    EXPECT_EQ(cell("<i title=\"a\">l'a & b</i>", RichText::Held),
              "<td data-html-foyer=\"&lt;i title=&quot;a&quot;&gt;l&#x27;a &amp; "
              "b&lt;/i&gt;\"></td>");
    EXPECT_EQ(cell("<i>a</i>", RichText::Inline), "<td><i>a</i></td>");
    EXPECT_EQ(cell("", RichText::Held), "<td></td>");
}

} // namespace
} // namespace ormelis::render
