/*
 * Checks that a BuildParams record and the records nested in it decode the same way from JSON text
 * and from a parsed json::Value tree. read_both runs both decoders on one text, and each test
 * asserts on the pair, so a difference between the two roads fails a case. The duplicate-key test
 * is the one place where the roads are expected to differ. The cases cover the defaults on empty
 * input, every field kind, the exact kind and message of each refusal, where an error is placed in
 * the text, null versus empty optional fields, the array form of small records, and the two entry
 * points.
 */
#include "piece_data.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::donnees {
namespace {

// Every case goes through both roads a piece takes: straight from its text, and from the value
// tree of that text.
template <class T>
std::pair<json::Result<T>, json::Result<T>> read_both(std::string_view text) {
    json::Result<T> from_text = json::from_text<T>(text);
    auto tree = json::parse(text);
    // A parse failure becomes the tree road's result too, so text that is not JSON at all fails
    // both roads with the same error.
    json::Result<T> from_tree =
        tree ? json::from_value<T>(*tree) : std::unexpected(std::move(tree).error());
    return {std::move(from_text), std::move(from_tree)};
}

// Used only for expected values. value() is taken unchecked, so the literal must be valid JSON.
json::Value tree(std::string_view text) {
    return json::parse(text).value();
}

// One refused input, with the error kind and the exact message expected on both roads.
struct Failure {
    const char* text;
    json::ErrorKind kind;
    const char* message;
};

// Each case must fail on both roads with the same kind and message, and SCOPED_TRACE tags any
// mismatch with its input text. ASSERT_FALSE returns from this whole function, so a case that
// unexpectedly succeeds also skips the cases after it.
template <class T>
void expect_failures(std::initializer_list<Failure> cases) {
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.text);
        auto [text, tree] = read_both<T>(c.text);
        for (const auto* r : {&text, &tree}) {
            ASSERT_FALSE(r->has_value());
            EXPECT_EQ(r->error().kind, c.kind);
            EXPECT_EQ(r->error().message, c.message);
        }
    }
}

// An empty object and an empty array both decode to a default BuildParams. Numbers are zero, lines
// is empty, company and client are null json values, and every optional field is unset.
TEST(PieceData, EmptyObjectAndEmptyArrayGiveTheDefaults) {
    for (const char* text : {"{}", "[]"}) {
        SCOPED_TRACE(text);
        auto [a, b] = read_both<BuildParams>(text);
        for (const auto* r : {&a, &b}) {
            ASSERT_TRUE(r->has_value()) << r->error().to_string();
            const BuildParams& p = **r;
            EXPECT_EQ(p.amount_ht, 0.0);
            EXPECT_EQ(p.amount_ttc, 0.0);
            EXPECT_EQ(p.page_number, 0);
            EXPECT_EQ(p.total_pages, 0);
            EXPECT_TRUE(p.lines.empty());
            EXPECT_TRUE(p.company.is_null());
            EXPECT_TRUE(p.client.is_null());
            EXPECT_FALSE(p.amount_tva || p.columns || p.vat_bands || p.project || p.recap ||
                         p.order || p.direct_payments_breakdown || p.document_date);
            EXPECT_FALSE(p.section_numbers || p.section_subtotals);
        }
    }
}

// A single object touches each field kind: free json values (client, recap), optional strings and
// numbers, nested records, lists of records in object or array form, and integers at the edge of
// i64.
TEST(PieceData, ReadsEveryKindOfField) {
    const char* text = R"({
        "company": "Plâtrerie Morvan", "client": [1, 2], "documentDate": "2024-03-15",
        "documentTitleIsCustom": true, "project": {"code": "P-7", "city": null},
        "amountHT": 1234, "amountTVA": null, "amountTTC": 1480.8, "vatPercentLabel": 5.5,
        "lines": [{"id": "s1", "type": "section", "label": "Gros œuvre", "depth": -1},
                  {"type": "line", "quantity": 2, "unitPrice": 1500, "amountHt": 3000,
                   "unit": {"label": "m²"}, "vat": {"rate": 0.2}, "advCumulativePercent": 50,
                   "amountHT": 99}],
        "columns": null, "vatBands": [[0.2, 3000, 600]],
        "directPaymentsBreakdown": [["Sous-traitant A"]],
        "pageNumber": -3, "totalPages": 9223372036854775807,
        "recap": {"invoiceCode": "F-1"}, "order": null, "AMOUNTHT": {"any": [1, "x"]}
    })";
    // The text also holds keys that are not fields: "AMOUNTHT" in other casing at the top, and
    // "amountHT" inside a line. Both are skipped without error, so key matching is case-sensitive
    // and unknown keys are ignored.
    auto [a, b] = read_both<BuildParams>(text);
    for (const auto* r : {&a, &b}) {
        ASSERT_TRUE(r->has_value()) << r->error().to_string();
        const BuildParams& p = **r;
        EXPECT_EQ(p.company, "Plâtrerie Morvan");
        EXPECT_EQ(p.client, tree("[1,2]"));
        EXPECT_EQ(p.document_date, "2024-03-15");
        EXPECT_EQ(p.document_title_is_custom, true);
        ASSERT_TRUE(p.project);
        EXPECT_EQ(p.project->code, "P-7");
        EXPECT_FALSE(p.project->city);
        EXPECT_EQ(p.amount_ht, 1234.0);
        EXPECT_FALSE(p.amount_tva);
        EXPECT_EQ(p.amount_ttc, 1480.8);
        EXPECT_EQ(p.vat_percent_label, 5.5);
        ASSERT_EQ(p.lines.size(), 2u);
        EXPECT_EQ(p.lines[0].type, "section");
        // A negative depth is kept as read; nothing bounds it at this stage.
        EXPECT_EQ(p.lines[0].depth, -1.0);
        const FlatLine& line = p.lines[1];
        EXPECT_EQ(line.quantity, 2.0);
        EXPECT_EQ(line.unit_price, 1500.0);
        // "amountHT" is not a line's key: lines spell it amountHt.
        EXPECT_EQ(line.amount_ht, 3000.0);
        EXPECT_EQ(line.unit->label, "m²");
        EXPECT_EQ(line.vat->rate, 0.2);
        EXPECT_EQ(line.adv_cumulative_percent, 50.0);
        EXPECT_FALSE(p.columns);
        ASSERT_TRUE(p.vat_bands);
        // The band was given as the array [0.2, 3000, 600], so its third position fills
        // vat_amount.
        EXPECT_EQ(p.vat_bands->at(0).vat_amount, 600.0);
        ASSERT_TRUE(p.direct_payments_breakdown);
        EXPECT_EQ(p.direct_payments_breakdown->at(0).name, "Sous-traitant A");
        // The array-form entry held only the name, so the missing amount falls back to 0.
        EXPECT_EQ(p.direct_payments_breakdown->at(0).amount, 0.0);
        EXPECT_EQ(p.page_number, -3);
        // The largest i64 is accepted here, and one more is refused in the failure test below.
        EXPECT_EQ(p.total_pages, 9223372036854775807);
        // recap is kept as a raw json value and compared against a parsed tree.
        EXPECT_EQ(p.recap, tree(R"({"invoiceCode":"F-1"})"));
        EXPECT_FALSE(p.order);
    }
}

// Each refusal pins both the error kind and the exact message text.
TEST(PieceData, RefusesWhatTheRecordsDoNotAllow) {
    using json::ErrorKind;
    // Integer fields take only integer tokens, and even 1e1 is reported as the float 10.0. lines
    // may not be null, while vatBands may be. In object form a VatBandInput needs rate and
    // vatAmount. In array form VatBandInput and ProjectData need exactly their element count. A
    // FlatLine array above its length is refused. LinesTableColumn has no array form. A boolean
    // refuses 1.
    expect_failures<BuildParams>({
        {"null", ErrorKind::InvalidType, "invalid type: null, expected struct BuildParams"},
        {R"("devis")", ErrorKind::InvalidType,
         "invalid type: string \"devis\", expected struct BuildParams"},
        {"12", ErrorKind::InvalidType, "invalid type: integer `12`, expected struct BuildParams"},
        {R"({"amountHT":"1234"})", ErrorKind::InvalidType,
         "invalid type: string \"1234\", expected f64"},
        {R"({"amountHT":null})", ErrorKind::InvalidType, "invalid type: null, expected f64"},
        {R"({"pageNumber":2.0})", ErrorKind::InvalidType,
         "invalid type: floating point `2.0`, expected i64"},
        {R"({"pageNumber":2.5})", ErrorKind::InvalidType,
         "invalid type: floating point `2.5`, expected i64"},
        {R"({"pageNumber":1e1})", ErrorKind::InvalidType,
         "invalid type: floating point `10.0`, expected i64"},
        {R"({"pageNumber":9223372036854775808})", ErrorKind::InvalidValue,
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"lines":null})", ErrorKind::InvalidType, "invalid type: null, expected a sequence"},
        {R"({"lines":["x"]})", ErrorKind::InvalidType,
         "invalid type: string \"x\", expected struct FlatLine"},
        {R"({"lines":[{"type":null}]})", ErrorKind::InvalidType,
         "invalid type: null, expected a string"},
        {R"({"lines":[[null,"a",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]]})",
         ErrorKind::InvalidLength, "invalid length 18, expected fewer elements in array"},
        {R"({"lines":[{"vat":{"rate":"0.2"}}]})", ErrorKind::InvalidType,
         "invalid type: string \"0.2\", expected f64"},
        {R"({"vatBands":[{"rate":0.2,"baseHT":100}]})", ErrorKind::MissingField,
         "missing field `vatAmount`"},
        {R"({"vatBands":[{"vatAmount":20}]})", ErrorKind::MissingField, "missing field `rate`"},
        {R"({"vatBands":[[0.2,100]]})", ErrorKind::InvalidLength,
         "invalid length 2, expected struct VatBandInput with 3 elements"},
        {R"({"project":[]})", ErrorKind::InvalidLength,
         "invalid length 0, expected struct ProjectData with 6 elements"},
        {R"({"directPaymentsBreakdown":[{"name":null}]})", ErrorKind::InvalidType,
         "invalid type: null, expected a string"},
        {R"({"columns":[["quantity","Qté"]]})", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct LinesTableColumn"},
        {R"({"documentTitleIsCustom":1})", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a boolean"},
    });
}

// A value at the end of its line was once named at the start of the next one.
TEST(PieceData, AnErrorNamesTheLineOfItsValue) {
    auto r = json::from_text<BuildParams>("{\n  \"amountHT\": \"x\"\n}");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(),
              "invalid type: string \"x\", expected f64 at line 2 column 15");
}

// A null in an optional list, record or number reads as unset rather than failing. company is a
// free json value, so null is kept as a json null.
TEST(PieceData, NullOptionalListsAndRecordsReadAsNothing) {
    const char* text = R"({"vatBands":null,"directPaymentsBreakdown":null,"columns":null,
                           "project":null,"recap":null,"company":null,"amountTVA":null})";
    auto [a, b] = read_both<BuildParams>(text);
    for (const auto* r : {&a, &b}) {
        ASSERT_TRUE(r->has_value()) << r->error().to_string();
        EXPECT_FALSE((*r)->vat_bands || (*r)->direct_payments_breakdown || (*r)->columns ||
                     (*r)->project || (*r)->recap || (*r)->amount_tva);
        EXPECT_TRUE((*r)->company.is_null());
    }
    // Present and empty is not the same as absent.
    auto empty = json::from_text<BuildParams>(R"({"vatBands":[],"columns":[{"key":"vat","x":1}]})");
    ASSERT_TRUE(empty.has_value());
    ASSERT_TRUE(empty->vat_bands);
    EXPECT_TRUE(empty->vat_bands->empty());
    ASSERT_EQ(empty->columns->size(), 1u);
    EXPECT_EQ(empty->columns->front().key, "vat");
    EXPECT_EQ(empty->columns->front().extra.at("x"), 1);
}

TEST(PieceData, SmallRecordsInTheirArrayForm) {
    // Only one road is checked per record here: .first is the text road and .second the tree road.
    // ProjectData reads six positions, with nulls leaving the optional fields unset.
    auto project = read_both<ProjectData>(R"(["P-7",null,null,null,null,null])").first;
    ASSERT_TRUE(project.has_value());
    EXPECT_EQ(project->code, "P-7");
    EXPECT_FALSE(project->name || project->city);

    // An empty array is enough for VatRef and leaves its rate unset.
    auto vat = read_both<VatRef>("[]").second;
    ASSERT_TRUE(vat.has_value());
    EXPECT_FALSE(vat->rate);

    // An empty object gives a FlatLine with an empty type and none of its optional fields.
    auto line = read_both<FlatLine>("{}").first;
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->type, "");
    EXPECT_FALSE(line->id || line->label || line->amount_ht || line->vat);
}

// The text reader refuses a repeated key. The parsed tree already holds only the last occurrence,
// so from_value sees a single lines list of two.
TEST(PieceData, AKeyGivenTwiceFailsInTextAndKeepsTheLastInATree) {
    const char* text = R"({"lines":[{"id":"a"}],"lines":[{"id":"b"},{"id":"c"}]})";
    auto [from_text, from_tree] = read_both<BuildParams>(text);
    ASSERT_FALSE(from_text.has_value());
    EXPECT_EQ(from_text.error().kind, json::ErrorKind::DuplicateField);
    EXPECT_EQ(from_text.error().message, "duplicate field `lines`");
    ASSERT_TRUE(from_tree.has_value());
    ASSERT_EQ(from_tree->lines.size(), 2u);
    EXPECT_EQ(from_tree->lines[0].id, "b");
}

TEST(PieceData, EntryPointsReadOneValue) {
    json::TextReader reader(R"({"documentCode":"D-1"} )");
    // The entry point reads one value and leaves the reader after it. finish() is called
    // separately and succeeds because only whitespace remains.
    auto text = read_build_params_text(reader);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(reader.finish().has_value());
    EXPECT_EQ(text->document_code, "D-1");

    // The tree entry point takes an already parsed value.
    auto value = read_build_params_value(tree(R"({"documentCode":"D-2"})"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->document_code, "D-2");
}

} // namespace
} // namespace ormelis::donnees
