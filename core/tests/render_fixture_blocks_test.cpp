// The reference template's header, text and footer blocks drawn on the reference piece, through
// the whole page as the print press asks for it.

#include "build_render_data.hpp"
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/page.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::Declarations;

// Loads the reference template and builds render data from the reference piece, once per test.
// page(i) renders page i's elements with the template's theme configuration.
struct Reference {
    kinds::Template model = essai::fixture_template("devis_renovation.json");
    donnees::RenderData data =
        donnees::build_render_data(essai::fixture_piece("piece-situation.json"));

    // at() throws when the template has no page at that index.
    std::string page(std::size_t index) const {
        return render_page(model.pages.at(index).elements, model.theme_config, data);
    }
};

// The inner HTML of the box of the element `type`, found by its data-element-type.
std::string box_content(const std::string& page, std::string_view type) {
    // Exactly one box per type must exist. When none does, the empty string lets the caller's
    // EXPECT_EQ report a readable mismatch instead of crashing.
    const auto boxes = essai::tags_with(page, "data-element-type", type);
    EXPECT_EQ(boxes.size(), 1u) << type;
    return boxes.empty() ? std::string() : boxes[0].inner;
}

TEST(RenderReferenceTemplate, CoverTitleInformationAndText) {
    const Reference reference;
    // The tests below read pages 0 and 1, so exactly two pages are required.
    ASSERT_EQ(reference.model.pages.size(), 2u);
    const std::string page = reference.page(0);

    EXPECT_EQ(
        box_content(page, "documentTitle"),
        R"(<div data-testid="RenderDocumentTitle" class="flex h-full items-center justify-center" style="font-size:18px;font-weight:700;font-style:normal;color:#1f3a5f;text-align:center;font-family:Barlow;border:0.5px solid #c2410c;padding:2px 4px">Devis SIT-2024-005</div>)");

    // Three full-width rows (no row has span 1), no amount rows: the piece does not ask for them.
    const auto cell = [](const char* label, const char* value, const char* border) {
        // Builds one full-width info row; only the last row passes "none" as its bottom border.
        return std::string(R"(<tr style="border-bottom:)") + border +
               R"("><td colSpan="2" class="p-1 text-center align-top" style="border-right:none"><div style="color:#6b7280">)" +
               label + R"(</div><div class="font-medium">)" + value + "</div></td></tr>";
    };
    // The date comes out as the piece stores it, Validité has no value and shows "-", and Chantier
    // joins the address, postal code and city.
    EXPECT_EQ(
        box_content(page, "documentInfo"),
        R"(<table data-testid="RenderDocumentInfo" class="w-full" style="font-size:8.5px;font-family:Barlow;border-collapse:collapse;border:0.5px solid #d1d5db"><tbody>)" +
            cell("Date", "2024-05-31", "0.5px solid #d1d5db") +
            cell("Validité", "-", "0.5px solid #d1d5db") +
            cell("Chantier", "4 allée des Ormes, 35700 Rennes", "none") + "</tbody></table>");

    EXPECT_EQ(
        box_content(page, "text"),
        R"(<div data-testid="RenderText" style="font-size:9px;color:#374151;font-family:Barlow;line-height:1.4"><p>Madame, Monsieur,</p><p>Suite à notre visite du chantier, nous avons le plaisir de vous remettre notre proposition pour la rénovation de la salle de bains.</p></div>)");
}

TEST(RenderReferenceTemplate, FooterBlocks) {
    const Reference reference;
    const std::string page = reference.page(1);

    // The amounts use a narrow no-break space and a no-break space, written as escapes so the
    // comparison matches byte for byte.
    EXPECT_EQ(
        box_content(page, "legalFooter"),
        "<div data-testid=\"RenderLegalFooter\" style=\"font-size:6.5px;color:#6b7280;"
        "text-align:center;font-family:Barlow;line-height:1.3\">"
        "<div>SARL - Capital 10\u202F000,00\u00A0€ - RCS Rennes 123 456 789 - A.P.E. : 4331Z - "
        "TVA Intracommunautaire FR12123456789</div><div>morvan.example</div>"
        "<div>SARL Durand Rénovation – capital 20 000 € – RCS Lyon 812 345 678</div></div>");

    EXPECT_EQ(
        box_content(page, "pageNumber"),
        R"(<div data-testid="RenderPageNumber" style="font-size:7px;color:#undefined;text-align:right;font-family:Barlow">2 / 3</div>)");
}

TEST(RenderReferenceTemplate, AmountRowsWhenThePieceAsksForThem) {
    Reference reference;
    // Setting the flag after the data is built adds a fourth row pairing HT and TTC. The third
    // row, formerly last, now gets a border-bottom.
    reference.data.show_amount_rows = true;
    const std::string info = box_content(reference.page(0), "documentInfo");
    const auto rows = essai::tags_named(info, "tr");
    ASSERT_EQ(rows.size(), 4u);
    const auto amounts = essai::tags_named(rows[3].inner, "td");
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_EQ(amounts[0].style(),
              (Declarations{{"width", "50%"}, {"border-right", "0.5px solid #d1d5db"}}));
    // The amounts group thousands with a narrow no-break space, as the escapes show.
    EXPECT_NE(amounts[0].inner.find("Montant HT</div><div class=\"font-medium\">12\u202F345,67"),
              std::string::npos);
    EXPECT_NE(amounts[1].inner.find("Montant TTC</div><div class=\"font-medium\">14\u202F180,23"),
              std::string::npos);
    EXPECT_EQ(rows[2].css("border-bottom"), "0.5px solid #d1d5db");
    EXPECT_EQ(rows[3].css("border-bottom"), "none");
}

} // namespace
} // namespace ormelis::render
