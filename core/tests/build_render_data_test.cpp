/*
 * Tests build_render_data and serialize_render_data against a fixture piece read from the
 * ORMELIS_FIXTURES directory, checking the serialized keys and the company, client, document and
 * section values one JSON pointer at a time. Expected values are written as JSON text, passed
 * through fr and parsed by tree, so they compare as JSON values, not as strings. Further tests cut
 * a page out of the piece after whole-piece numbering and subtotals are set, build from an empty
 * BuildParams, walk revision step selection case by case, and feed malformed recap, order, company
 * and client values and small formatting helpers odd inputs.
 */
#include "build_render_data.hpp"
#include "essai_texte.hpp"
#include "sections.hpp"

#include "json/reader.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::donnees {
namespace {

using essai::fr;

// A parse failure is a non-fatal failure that names the text; a default value is then returned so
// the calling check can still run.
json::Value tree(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : json::Value();
}

// Binary mode hands the bytes to from_text unchanged; on failure a default BuildParams comes back
// so the test goes on and fails on its comparisons.
BuildParams read_fixture(const char* name) {
    std::ifstream in(std::string(ORMELIS_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto params = json::from_text<BuildParams>(text.str());
    // The streamed message is only evaluated when the check fails, which is the only time error()
    // is read.
    EXPECT_TRUE(params.has_value()) << params.error().to_string();
    return params ? std::move(*params) : BuildParams{};
}

// One check: a JSON pointer into the serialized data and the expected value written as JSON text.
struct Expected {
    const char* pointer;
    const char* json; // after fr()
};

void expect_values(const json::Value& data, std::initializer_list<Expected> cases) {
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.pointer);
        const json::Value::json_pointer pointer(c.pointer);
        // An ASSERT in this void helper ends only this call, not the whole test, so later cases of
        // the list are skipped when a pointer is absent.
        ASSERT_TRUE(data.contains(pointer));
        EXPECT_EQ(data.at(pointer), tree(fr(c.json)));
    }
}

// The fixture test compares this with a list in byte order of the keys, so it holds only while
// items() yields keys sorted.
std::vector<std::string> keys(const json::Value& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items())
        out.push_back(key);
    return out;
}

// Every figure below was worked out by hand from the fixture.
TEST(BuildRenderData, FixturePieceKeyByKey) {
    const json::Value data =
        serialize_render_data(build_render_data(read_fixture("piece-situation.json")));

    // Exactly 22 top-level keys; recap is among them because the fixture carries one.
    EXPECT_EQ(keys(data), (std::vector<std::string>{"budgetCategoryId",
                                                    "cgvText",
                                                    "client",
                                                    "company",
                                                    "contact",
                                                    "document",
                                                    "elementContentRanges",
                                                    "firstPageContent",
                                                    "isContinuation",
                                                    "isLastChunk",
                                                    "isVatSelfLiquidation",
                                                    "levelSummary",
                                                    "lines",
                                                    "order",
                                                    "pageNumber",
                                                    "project",
                                                    "recap",
                                                    "showAmountRows",
                                                    "templateBlockItems",
                                                    "totalPages",
                                                    "totalsRowRange",
                                                    "vatBands"}));

    // expect_values asserts each pointer exists, so a "null" here pins a key that is written with
    // a null value, not left out.
    expect_values(
        data,
        {
            {"/company/name", R"("Plâtrerie Morvan")"},
            {"/company/address", R"("12 rue du Four")"},
            {"/company/postalCode", R"("35000")"},
            {"/company/city", R"("Rennes")"},
            {"/company/phone", R"("02 99 00 00 00")"},
            {"/company/email", R"("contact@morvan.example")"},
            {"/company/siret", R"("123 456 789 00012")"},
            {"/company/vatNumber", R"("FR12123456789")"},
            {"/company/capital", R"("10_000,00~€")"},
            {"/company/rcs", R"("Rennes 123 456 789")"},
            {"/company/legalForm", R"("SARL")"},
            {"/company/ape", R"("4331Z")"},
            {"/company/website", R"("morvan.example")"},
            {"/company/logoUrl", "null"},
            {"/company/iban", R"("FR76 3000 4000 0500 0000 1234 567")"},
            {"/company/bic", R"("AGRIFRPP")"},
            {"/company/commitmentReference", "null"},

            {"/client/name", R"("Mme Le Goff")"},
            {"/client/address", R"("4 allée des Ormes")"},
            {"/client/postalCode", R"("35700")"},
            {"/client/city", R"("Rennes")"},
            {"/client/phone", "null"}, // a number is not a text
            {"/client/email", R"("legoff@example.fr")"},
            {"/client/sirenNumber", "null"},
            {"/client/vatNumber", "null"},

            {"/contact", "null"},
            {"/project", R"({"code":"CH-17","name":"Rénovation maison Le Goff","manager":null,
                         "address":"4 allée des Ormes","postalCode":"35700","city":"Rennes"})"},
            {"/budgetCategoryId", R"("PRAV")"},
            {"/cgvText", R"("Paiement à 30 jours.")"},
            {"/firstPageContent", "null"},
            {"/showAmountRows", "null"},
            {"/pageNumber", "2"},
            {"/totalPages", "3"},
            {"/isLastChunk", "null"},
            {"/isContinuation", "null"},
            {"/totalsRowRange", "null"},
            {"/elementContentRanges", "null"},
            {"/isVatSelfLiquidation", "false"},
            {"/levelSummary", "null"},
            {"/templateBlockItems", "null"},
            {"/order", R"({"siteAddress":"4 allée des Ormes, 35700 Rennes","startDate":"2024-01-08",
                       "lot":3,"contacts":["chef de chantier"]})"},

            {"/vatBands", R"([{"rate":"20.00%","base":"1_000,00~€","amount":"200,00~€"},
                          {"rate":"5.50%","base":"2_000,00~€","amount":"110,00~€"}])"},
        });
    // signatures must be absent altogether, unlike the null-valued keys above.
    EXPECT_FALSE(data.contains("signatures"));
    // The recap goes out untouched: the serialized value equals the recap the fixture itself
    // holds, read afresh.
    EXPECT_EQ(data["recap"], read_fixture("piece-situation.json").recap);
}

TEST(BuildRenderData, FixtureDocumentKeyByKey) {
    const json::Value document =
        serialize_render_data(build_render_data(read_fixture("piece-situation.json")))["document"];
    // The expected figures hang together: 12_345,67 + 1_834,56 = 14_180,23; 7_400 − 5_000 = 2_400;
    // 2_400 + 240 = 2_640; 2_640 − 120 retention = 2_520 net; 34,56 + 6,91 = 41,47.
    expect_values(
        document,
        {
            {"/vatPercentLabel", R"("5.5%")"},
            {"/revisionTag", R"("Révision provisoire")"},
            {"/directPaymentsBreakdown", R"([{"name":"Électricité Kerbrat","amount":"500,00~€"},
                                         {"name":"Sanitaire Le Bihan","amount":"0,00~€"}])"},
            {"/date", R"("2024-05-31")"},
            {"/validityDate", "null"},
            {"/validityLabel", "null"},
            {"/code", R"("SIT-2024-005")"},
            {"/title", R"("Situation n°3")"},
            {"/titleIsCustom", "false"},
            {"/manager", "null"},
            {"/sender", "null"},
            {"/paymentDelay", R"("30 jours")"},
            {"/clientReference", "null"},
            {"/originalInvoiceCode", "null"},
            {"/originalInvoiceDate", "null"},
            {"/amountHT", R"("12_345,67~€")"},
            {"/amountTVA", R"("1_834,56~€")"},
            {"/amountTTC", R"("14_180,23~€")"},
            {"/amountCumulativeAdvancementHT", R"("7_400,00~€")"},
            {"/amountPreviousAdvancementHT", R"("5_000,00~€")"},
            {"/amountAdvancementHT", R"("2_400,00~€")"},
            {"/amountAdvancementTVA", R"("240,00~€")"},
            {"/amountAdvancementTTC", R"("2_640,00~€")"},
            {"/amountAdvanceHT", R"("1_000,00~€")"},
            {"/amountAdvanceTTC", "null"},
            {"/amountAdvanceTVA", "null"}, // the TTC is missing
            {"/advanceLabel", "null"},
            {"/amountRevisionHT", R"("34,56~€")"},
            {"/amountRevisionTVA", R"("6,91~€")"},
            {"/amountRevisionTTC", R"("41,47~€")"},
            // 5000 + 2500.5 centimes; the text amount is skipped; 75.005 rounds up on its digits.
            {"/amountCautionsTotal", R"("75,01~€")"},
            {"/revisionIndexName", R"("BT01")"},
            {"/revisionFormula", R"j("P = P0 × (0,125 + 0,875 × BT01 / BT01₀)")j"},
            // The invoice code picks the step of the second revision record.
            {"/revisionCoefficient", R"("1,023")"},
            {"/revisionIndexInitial", R"("128,400")"},
            {"/revisionIndexInitialMonth", R"("2023-09")"},
            {"/revisionIndexFinal", R"("131,250")"},
            {"/revisionIndexFinalMonth", R"("05/2024")"},
            {"/revisionCriterion", R"("Provisoire")"}, // "true" as a text is not true
            {"/amountDeductions", "null"},
            {"/amountDirectPayments", "null"},
            {"/amountCreditNotes", "null"},
            {"/amountWarrantyRetention", R"("120,00~€")"},
            {"/amountNetToPay", R"("2_520,00~€")"},
            {"/amountSoldeAPayer", "null"},
        });
    // 45 is exactly the number of keys listed above, so a document key added or dropped fails
    // here.
    EXPECT_EQ(document.size(), 45u);
}

TEST(BuildRenderData, FixtureSectionsKeyByKey) {
    const json::Value lines =
        serialize_render_data(build_render_data(read_fixture("piece-situation.json")))["lines"];
    // Five rows, one per section: 1, 1.1, 1.2, 2 and 2.0.1; a section row holds only the items
    // directly under it, so a level-0 heading whose lines sit in subsections has none.
    ASSERT_EQ(lines.size(), 5u);
    // Section 1 sums its subsections: 2_086,25 + 936,00 = 3_022,25 HT and 2_200,99 + 1_123,20 =
    // 3_324,19 TTC. For 1.1 the same weights over 208625 centimes give 6545000 / 208625 = 31.37%
    // and 15340000 / 208625 = 73.53%. Line l1 shows a vat of 6% while its TTC is 1_636,25 × 1.055
    // = 1_726,24, so the shown rate is rounded. Row /2 is compared whole, which also proves
    // section 1.2 carries no advancement keys. Section 2 at level 0 with 2.0.1 at level 2 shows a
    // skipped level numbered 0. The HT 1_008,23 is 30.25 × 33.33 rounded, so the quantity column
    // shows a 30.25 to one decimal as 30,3, and the TTC is 1_008,23 × 1.2 = 1_209,88.
    expect_values(
        lines,
        {
            // Totals of everything below, nested sections included; averages weighted by HT:
            // (40 × 163625) / 302225 and (80 × 163625 + 50 × 45000) / 302225.
            {"/0", R"({"section":"1 Cloisons et doublages","level":0.0,"items":[],
                   "amountHT":"3_022,25~€","amountTTC":"3_324,19~€",
                   "monthAdvancement":"879,50~€","previousAdvancement":"21.66%",
                   "cumulativeAdvancement":"50.76%"})"},
            {"/1/section", R"("1.1 Doublages")"},
            {"/1/level", "1.0"},
            {"/1/amountHT", R"("2_086,25~€")"},
            {"/1/amountTTC", R"("2_200,99~€")"},
            {"/1/monthAdvancement", R"("879,50~€")"},
            {"/1/previousAdvancement", R"("31.37%")"},
            {"/1/cumulativeAdvancement", R"("73.53%")"},
            {"/1/items/0", R"({"id":"l1","isText":false,"ref":"DB-13",
                           "designation":"Doublage BA13 isolé","unit":"m²","qty":"42,5",
                           "pu":"38,50~€","vat":"6%","ht":"1_636,25~€","ttc":"1_726,24~€",
                           "monthAdvancement":"40 %","previousAdvancement":"40 %",
                           "cumulativeAdvancement":"80 %"})"},
            {"/1/items/1",
             R"({"id":"l2","isText":false,"ref":"","designation":"Bandes et enduit",
                           "unit":"forfait","qty":"1,0","pu":"450,00~€","vat":"6%",
                           "ht":"450,00~€","ttc":"474,75~€","monthAdvancement":"",
                           "previousAdvancement":"","cumulativeAdvancement":""})"},
            // The quantity column speaks for a text line too: it shows 0 with its one decimal.
            {"/1/items/2",
             R"({"id":"t1","isText":true,"ref":"","designation":"Pose selon DTU 25.41.",
                           "unit":"","qty":"0,0","pu":"","vat":"","ht":"","ttc":"",
                           "monthAdvancement":"","previousAdvancement":"",
                           "cumulativeAdvancement":""})"},
            {"/2", R"({"section":"1.2 Cloisons","level":1.0,"amountHT":"936,00~€",
                   "amountTTC":"1_123,20~€","items":[{"id":"l3","isText":false,"ref":"",
                   "designation":"Cloison 72/48","unit":"m²","qty":"18,0","pu":"52,00~€",
                   "vat":"20%","ht":"936,00~€","ttc":"1_123,20~€","monthAdvancement":"",
                   "previousAdvancement":"","cumulativeAdvancement":""}]})"},
            {"/3", R"({"section":"2 Faux plafonds","level":0.0,"items":[],
                   "amountHT":"1_008,23~€","amountTTC":"1_209,88~€",
                   "monthAdvancement":"1_008,23~€","previousAdvancement":"0%",
                   "cumulativeAdvancement":"100%"})"},
            {"/4/section", R"("2.0.1 Plafonds suspendus")"},
            {"/4/level", "2.0"},
            {"/4/amountHT", R"("1_008,23~€")"},
            {"/4/items/0/qty", R"("30,3")"},
            {"/4/items/0/pu", R"("33,33~€")"},
            {"/4/items/0/ht", R"("1_008,23~€")"},
            {"/4/items/0/ttc", R"("1_209,88~€")"},
        });
}

// The print press numbers and sums the whole piece once, then hands each page its own lines.
TEST(BuildRenderData, PageChunkKeepsWholePieceNumbersAndTotals) {
    BuildParams piece = read_fixture("piece-situation.json");
    // page is a copy, so piece.lines still holds every line when the numbering and subtotals are
    // computed from it.
    BuildParams page = piece;
    page.section_numbers = number_sections(piece.lines);
    page.section_subtotals = level_subtotals(piece.lines);
    // Both lists are set before any line is cut, so the page keeps the whole piece's numbering
    // even though its lines start mid-section.
    page.lines.erase(page.lines.begin(), page.lines.begin() + 6); // from "Cloison 72/48" on
    page.lines.erase(page.lines.begin() + 2);                     // without "Plafonds suspendus"

    const RenderData data = build_render_data(page);
    // What is left is Cloison 72/48, the heading 2 Faux plafonds and its item, which make two
    // sections.
    ASSERT_EQ(data.lines.size(), 2u);
    // The leading line lands in an untitled section with its own totals only.
    EXPECT_EQ(data.lines[0].section, "");
    EXPECT_EQ(data.lines[0].amount_ht, fr("936,00~€"));
    EXPECT_EQ(data.lines[1].section, "2 Faux plafonds");
    EXPECT_EQ(data.lines[1].amount_ht, fr("1_008,23~€"));

    // Without the whole-piece lists, "Faux plafonds" would be numbered 1 on this page.
    page.section_numbers.reset();
    EXPECT_EQ(build_render_data(page).lines[1].section, "1 Faux plafonds");
}

TEST(BuildRenderData, EmptyPiece) {
    const json::Value data = serialize_render_data(build_render_data(BuildParams{}));
    for (const auto& [key, value] : data["company"].items())
        EXPECT_TRUE(value.is_null()) << key;
    for (const auto& [key, value] : data["client"].items())
        EXPECT_TRUE(value.is_null()) << key;
    const json::Value& d = data["document"];
    EXPECT_EQ(d["amountHT"], fr("0,00~€"));
    EXPECT_EQ(d["amountTTC"], fr("0,00~€"));
    // With no lines the TVA is an empty text, not 0,00 € like the HT and TTC.
    EXPECT_EQ(d["amountTVA"], "");
    EXPECT_EQ(d["titleIsCustom"], false);
    std::size_t null_keys = 0;
    for (const auto& [key, value] : d.items())
        null_keys += value.is_null();
    // Exactly four document keys are not null, and the four checked above are all non-null, so
    // they are the four.
    EXPECT_EQ(null_keys, d.size() - 4);
    EXPECT_EQ(data["lines"], json::Value::array());
    EXPECT_EQ(data["vatBands"], json::Value::array());
    EXPECT_EQ(data["cgvText"], "");
    EXPECT_TRUE(data["order"].is_null());
    EXPECT_TRUE(data["project"].is_null());
    // With no recap given the key is omitted, whereas the fixture test finds it present.
    EXPECT_FALSE(data.contains("recap"));
}

// Each case is a recap and the four step-based texts it gives: coefficient, final index, final
// month, criterion ("-" for absent).
TEST(BuildRenderData, RevisionStepSelection) {
    const struct {
        const char* recap;
        const char* coefficient;
        const char* month;
        const char* criterion;
    } cases[] = {
        // No match: the last step of the first record, even when later records have steps.
        {R"({"invoiceCode":"X","revisionByFtp":[
             {"steps":[{"situationCode":"A","coefficient":1},{"situationCode":"B","coefficient":2,
               "monthCalc":"2024-03","definitive":true}]},
             {"steps":[{"situationCode":"C","coefficient":3}]}]})",
         "2,000", "-", "Définitive"},
        // An empty first steps array: no step at all.
        {R"({"invoiceCode":"X","revisionByFtp":[{"steps":[]},{"steps":[{"coefficient":3}]}]})", "-",
         "-", "-"},
        // Without an invoice code, the first step without a text situation code matches.
        {R"({"revisionByFtp":[{"steps":[{"situationCode":"A","coefficient":1},
             {"situationCode":5,"coefficient":2,"monthCalc":"2024-3-"}]}]})",
         "2,000", "3/2024", "Provisoire"},
        {R"({"revisionByFtp":[{"steps":[{"situationCode":"A","coefficient":1},
             {"situationCode":"B","coefficient":2}]}]})",
         "2,000", "-", "Provisoire"},
        // A first record that is not an object: no fallback.
        {R"({"invoiceCode":"X","revisionByFtp":[3,{"steps":[{"coefficient":1}]}]})", "-", "-", "-"},
        {R"({"revisionByFtp":{"steps":[]}})", "-", "-", "-"},
        {R"("recap as text")", "-", "-", "-"},
    };
    // Absent texts read as "-", so a case can state absence in the same column as a value.
    auto text = [](const std::optional<std::string>& t) { return t ? *t : std::string("-"); };
    // In the fourth case every step has a text situation code, so nothing matches and the fallback
    // takes B, the last step of the first record. Coefficients print with three decimals, so 2
    // reads 2,000; the third case shows a numeric situation code counting as "without a text
    // code", and definitive true is what gives Définitive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recap);
        BuildParams params;
        params.recap = tree(c.recap);
        const RenderData data = build_render_data(params);
        EXPECT_EQ(text(data.document.revision_coefficient), c.coefficient);
        EXPECT_EQ(text(data.document.revision_index_final_month), c.month);
        EXPECT_EQ(text(data.document.revision_criterion), c.criterion);
        // The recap goes along whatever its shape.
        EXPECT_EQ(data.extra.at("recap"), *params.recap);
    }
}

TEST(BuildRenderData, RecapOrderAndCompanyEdges) {
    BuildParams params;
    params.recap = tree(R"({"guarantees":[],"revisionM0Value":"128","revisionM0Month":"sept."})");
    params.order = tree(R"({"siteAddress":12,"lot":3})");
    params.company = tree(R"({"capital":"1000","name":null})");
    params.client = tree(R"(["not", "an", "object"])");
    RenderData data = build_render_data(params);
    // An empty guarantees array still gives a cautions total of zero, not an absent one.
    EXPECT_EQ(data.document.amount_cautions_total, fr("0,00~€"));
    // revisionM0Value given as the text "128" is not taken as a number, so the initial index stays
    // absent.
    EXPECT_FALSE(data.document.revision_index_initial);
    // The initial month passes through as given, even a text that is not a date.
    EXPECT_EQ(data.document.revision_index_initial_month, "sept.");
    EXPECT_FALSE(data.order); // a number where a text belongs drops the whole order
    // A capital given as the text "1000" is not taken, and a JSON null name counts as absent.
    EXPECT_FALSE(data.company.capital);
    EXPECT_FALSE(data.company.name);
    // A client that is an array rather than an object leaves the name absent.
    EXPECT_FALSE(data.client.name);

    params.order = tree(R"("not an object")");
    EXPECT_FALSE(build_render_data(params).order);
    params.order = tree(R"({"managerName":null,"note":{"a":1}})");
    data = build_render_data(params);
    ASSERT_TRUE(data.order);
    // A null managerName counts as absent; note is not a known field, so it lands in extra, and
    // the size of 1 shows managerName does not.
    EXPECT_FALSE(data.order->manager_name);
    EXPECT_EQ(data.order->extra.at("note"), tree(R"({"a":1})"));
    EXPECT_EQ(data.order->extra.size(), 1u);
}

TEST(BuildRenderData, SmallHelpers) {
    // Three decimals with a comma and no digit grouping: 1234.5678 rounds to 1234,568.
    EXPECT_EQ(optional_fixed3_comma(1234.5678), "1234,568");
    EXPECT_EQ(optional_fixed3_comma(1.05), "1,050");
    EXPECT_FALSE(optional_fixed3_comma(std::nullopt));
    // The sign stays on the euros: -5 cents gives -0,05.
    EXPECT_EQ(optional_euros_from_cents(-5), fr("-0,05~€"));
    const struct {
        const char* date;
        const char* month;
    } months[] = {{"2024-03-15", "03/2024"},
                  {"2024-03-15T08:00:00Z", "03/2024"},
                  {"2024-03-", "03/2024"},
                  {"a-b-c-d", "b/a"},
                  {"2024-03", nullptr},
                  {"2024T-03-15", nullptr},
                  {"", nullptr}};
    // The second and first dash-separated fields become month/year with no check of their digits,
    // so a-b-c-d gives b/a. 2024-03 with one dash gives nothing, and so does 2024T-03-15 even
    // though it has two dashes.
    for (const auto& c : months) {
        SCOPED_TRACE(c.date);
        auto month = revision_month(std::string(c.date));
        if (c.month)
            EXPECT_EQ(month, c.month);
        else
            EXPECT_FALSE(month);
    }
    EXPECT_FALSE(revision_month(std::nullopt));
    const json::Value object = tree(R"({"a":"x","n":1,"z":null})");
    // Only a string member counts: a number, a null, a missing key or a value that is not an
    // object all give nothing.
    EXPECT_EQ(json_string_field(object, "a"), "x");
    EXPECT_FALSE(json_string_field(object, "n"));
    EXPECT_FALSE(json_string_field(object, "z"));
    EXPECT_FALSE(json_string_field(object, "missing"));
    EXPECT_FALSE(json_string_field(tree(R"(["a"])"), "a"));
}

} // namespace
} // namespace ormelis::donnees
