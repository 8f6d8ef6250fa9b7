/*
 * Tests the JSON form of the render data, written by serialize_render_data and read back by
 * json::from_value. The first tests pin the written shape. They check which absent parts become
 * null, which are left out, and which always hold a value. They also check how extra maps merge
 * into and override the named fields of sections, items and the order, and how ranges, signatures
 * and template block items are written. The last test writes a default and a filled RenderData,
 * reads each back and writes it again, and requires identical JSON, so reader and writer must stay
 * in step.
 */
#include "render_data.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/sink.hpp"
#include <gtest/gtest.h>
#include <limits>

namespace ormelis::donnees {
namespace {

// Parses literal JSON for expected values; value() is taken directly, so the text must be valid.
json::Value tree(std::string_view text) {
    return json::parse(text).value();
}

TEST(RenderDataJson, AbsentPartsAreNullOmittedOrAlwaysThere) {
    RenderData data;
    const json::Value v = serialize_render_data(data);
    // Each listed key is written even when unset, with null as its value, so readers can count on
    // the key being present.
    for (const char* key :
         {"contact", "project", "order", "levelSummary", "totalsRowRange", "elementContentRanges",
          "templateBlockItems", "budgetCategoryId", "firstPageContent", "showAmountRows",
          "isLastChunk", "isContinuation", "isVatSelfLiquidation"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(v.contains(key));
        EXPECT_TRUE(v[key].is_null());
    }
    // By contrast, signatures and recap are left out entirely when there is nothing to write.
    EXPECT_FALSE(v.contains("signatures"));
    EXPECT_FALSE(v.contains("recap"));
    EXPECT_EQ(v["lines"], json::Value::array());
    EXPECT_EQ(v["vatBands"], json::Value::array());
    EXPECT_EQ(v["cgvText"], "");
    EXPECT_EQ(v["pageNumber"], 0);
    // Company and client always write every member, 17 and 8 keys, with unset optional members as
    // null.
    EXPECT_EQ(v["company"].size(), 17u);
    EXPECT_TRUE(v["company"]["commitmentReference"].is_null());
    EXPECT_EQ(v["client"].size(), 8u);
    EXPECT_TRUE(v["client"]["sirenNumber"].is_null());

    const json::Value& document = v["document"];
    // Optional document fields differ from one another: these three are omitted when unset, while
    // date and titleIsCustom are written as null.
    EXPECT_FALSE(document.contains("vatPercentLabel"));
    EXPECT_FALSE(document.contains("revisionTag"));
    EXPECT_FALSE(document.contains("directPaymentsBreakdown"));
    ASSERT_TRUE(document.contains("date"));
    EXPECT_TRUE(document["date"].is_null());
    EXPECT_TRUE(document["titleIsCustom"].is_null());
    // The 42 keys that are null when absent.
    EXPECT_EQ(document.size(), 42u);
}

TEST(RenderDataJson, SectionsItemsAndTheirExtraEntries) {
    RenderData data;
    SectionRenderData section;
    section.section = "1 Gros œuvre";
    section.amount_ht = "1 000,00 €";
    // An extra entry with the same key as a named field replaces its written value, as the
    // amountHT check shows.
    section.extra["amountHT"] = "remplacé";
    LineRenderData item;
    item.designation = "Enduit";
    item.extra["note"] = json::Value::array({1, 2});
    section.items.push_back(item);
    data.lines.push_back(section);

    SectionRenderData untitled;
    untitled.level = std::numeric_limits<double>::infinity();
    data.lines.push_back(untitled);
    data.lines.push_back(SectionRenderData{});

    const json::Value v = serialize_render_data(data);
    const json::Value& first = v["lines"][0];
    EXPECT_EQ(first["section"], "1 Gros œuvre");
    EXPECT_EQ(first["amountHT"], "remplacé");
    // Unset section fields such as level and amountTTC are left out rather than written as null.
    EXPECT_FALSE(first.contains("level"));
    EXPECT_FALSE(first.contains("amountTTC"));
    EXPECT_EQ(first["items"][0], tree(R"({"designation":"Enduit","note":[1,2]})"));
    // A level that is not finite is still written, as null.
    ASSERT_TRUE(v["lines"][1].contains("level"));
    EXPECT_TRUE(v["lines"][1]["level"].is_null());
    // A default section writes only its section title and an empty items array.
    EXPECT_EQ(v["lines"][2], tree(R"({"section":"","items":[]})"));
}

TEST(RenderDataJson, MapsRangesSignaturesOrderAndRecap) {
    RenderData data;
    data.page_number = -2;
    data.totals_row_range = RowRange{3, 7};
    data.element_content_ranges = {{"lt-1", RowRange{0, 12}}, {"dt-2", RowRange{4, 4}}};
    data.signatures["client"] = SignatureRenderData{std::nullopt, "M. Roux", std::nullopt};
    data.order = OrderRenderData{"3 rue des Lilas",
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt,
                                 {{"lot", 4}, {"siteAddress", "écrasée"}}};
    data.level_summary = {{"Niveau 1", "1,00 €", "0,20 €", "1,20 €"}};
    data.extra["recap"] = tree(R"({"guarantees":[{"amount":5}],"x":{"y":[null]}})");
    kinds::AttestationHeading heading;
    heading.id = "h1";
    heading.html = "<p>ATTESTATION</p>";
    data.template_block_items = {{"att-1", {heading}}};

    const json::Value v = serialize_render_data(data);
    EXPECT_EQ(v["pageNumber"], -2);
    EXPECT_EQ(v["totalsRowRange"], tree(R"({"start":3,"end":7})"));
    EXPECT_EQ(v["elementContentRanges"],
              tree(R"({"dt-2":{"start":4,"end":4},"lt-1":{"start":0,"end":12}})"));
    EXPECT_EQ(v["signatures"],
              tree(R"({"client":{"signatureImage":null,"signerName":"M. Roux","signedAt":null}})"));
    // The order's extra map overrides siteAddress with "écrasée" and adds lot, and its unset
    // optional members are left out.
    EXPECT_EQ(v["order"], tree(R"({"siteAddress":"écrasée","lot":4})"));
    EXPECT_EQ(v["levelSummary"],
              tree(R"([{"title":"Niveau 1","ht":"1,00 €","tva":"0,20 €","ttc":"1,20 €"}])"));
    // The recap is written exactly as it sits in extra.
    EXPECT_EQ(v["recap"], data.extra["recap"]);
    // Compact text pins the exact form: the heading's unset order is written as 0.0, and its kind
    // adds type "heading".
    EXPECT_EQ(
        json::write_compact(v["templateBlockItems"]),
        R"({"att-1":[{"html":"<p>ATTESTATION</p>","id":"h1","order":0.0,"type":"heading"}]})");
}

TEST(RenderDataJson, DocumentBreakdownAndOptionalLabels) {
    RenderData data;
    data.document.vat_percent_label = "20%";
    data.document.direct_payments_breakdown =
        std::vector<BreakdownRenderData>{{"Sous-traitant", "10,00 €"}};
    // An explicit false is written as false, unlike absence, which gives null.
    data.document.title_is_custom = false;
    const json::Value d = serialize_render_data(data)["document"];
    EXPECT_EQ(d["vatPercentLabel"], "20%");
    EXPECT_EQ(d["directPaymentsBreakdown"],
              tree(R"([{"name":"Sous-traitant","amount":"10,00 €"}])"));
    EXPECT_EQ(d["titleIsCustom"], false);
}

// One description reads and writes the render data: what is written reads back to the same JSON.
TEST(RenderDataJson, WrittenFormReadsBackToItself) {
    RenderData data;
    data.company.name = "Rivaud & fils";
    data.contact = ContactRenderData{};
    data.contact->full_name = "Zoé Rivaud";
    data.document.vat_percent_label = "20%";
    data.document.direct_payments_breakdown =
        std::vector<BreakdownRenderData>{{"Sous-traitant", "10,00 €"}};
    data.document.title_is_custom = true;
    SectionRenderData section;
    section.section = "1 Gros œuvre";
    section.level = 2;
    section.extra["amountHT"] = "remplacé";
    LineRenderData item;
    item.id = "l-1";
    item.is_text = false;
    item.extra["note"] = json::Value::array({1, 2});
    section.items.push_back(item);
    data.lines.push_back(section);
    data.vat_bands.push_back({"20 %", "100,00 €", "20,00 €", {{"rang", 1}}});
    data.page_number = 2;
    data.total_pages = 3;
    data.is_last_chunk = false;
    data.totals_row_range = RowRange{3, 7};
    data.element_content_ranges = {{"lt-1", RowRange{0, 12}}};
    data.order =
        OrderRenderData{"3 rue des Lilas", std::nullopt, std::nullopt, std::nullopt, {{"lot", 4}}};
    data.level_summary = {{"Niveau 1", "1,00 €", "0,20 €", "1,20 €"}};
    kinds::AttestationHeading heading;
    heading.id = "h1";
    heading.html = "<p>ATTESTATION</p>";
    data.template_block_items = {{"att-1", {heading}}};
    data.signatures["client"] = SignatureRenderData{std::nullopt, "M. Roux", "2024-03-05"};
    data.extra["recap"] = tree(R"({"guarantees":[{"amount":5}]})");

    // The default RenderData checks that nulls and omitted keys read back to the same state; the
    // filled one covers optionals, extra maps, ranges, block items and signatures.
    for (const RenderData& d : {RenderData{}, data}) {
        const json::Value written = serialize_render_data(d);
        const auto read = json::from_value<RenderData>(written);
        // On a failed read the reader's error text is printed before stopping.
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(serialize_render_data(*read), written);
    }
}

} // namespace
} // namespace ormelis::donnees
