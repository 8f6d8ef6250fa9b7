/*
 * Tests the typed settings each known kind reads from its element object. every_key lists, per
 * kind in kind_tags order, every settings key with a value of that key's type. Helpers add the
 * common members, parse the element, and write the kind alone with write_element_kind, into text
 * or a tree. Later tests set each key to null or to another JSON kind, list malformed settings
 * with their exact messages, and use settings_of to check defaults, shared records, retained
 * members and keys whose type depends on the kind.
 */
#include "kinds/element.hpp"
#include "kinds/table_settings.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::kinds {
namespace {

// Every key of every kind, in the order of the kind's keys, each value of its key's type. Numbers
// carry a fraction or ".0" so that the typed writer gives back the same text.
#define STYLE                                                                                      \
    R"("headerBgColor":"1f3a5f","headerTextColor":"ffffff","headerFontSize":8.5,)"                 \
    R"("bodyFontSize":8.0,"fontSize":9.0,"borderStyle":"solid")"
// The second column has only its key, so unset column members must not be written back for the
// round trip to match.
#define COLUMNS                                                                                    \
    R"("columns":[{"key":"designation","label":"Désignation","visible":true,"width":90.0,)"       \
    R"("align":"left","padding":1.5,"format":"text","decimals":0.0,"minWidth":20},{"key":"unit"}])"
// The phone mapping is empty, so unset mapping members must be omitted when writing.
#define MAPPINGS R"("variableMappings":{"address":{"visible":false,"label":"Adresse"},"phone":{}})"

// The tag, plus the settings members as JSON text without braces. An empty settings string means
// the case gives no settings keys.
struct KindCase {
    const char* tag;
    const char* settings;
};

// The first test asserts both the count and the order of these entries against kind_tags. Several
// kinds reuse one block: STYLE for the table style keys, and LINES_TABLE for the three lines-table
// kinds. Adding a kind means adding its entry at the same position.
const KindCase every_key[] = {
    {"logo", R"("maxWidth":45.5,"maxHeight":22.0,"objectFit":"contain")"},
    {"companyInfo",
     R"("showName":true,"showAddress":true,"showPhone":false,"showEmail":true,"showSiret":true,)"
     R"("showVatNumber":false,"showCapital":true,"showRcs":false,"fontSize":8.5,)"
     R"("color":"1f2937","align":"left",)" MAPPINGS},
    {"clientInfo", R"("showName":true,"showAddress":false,"showPostalCode":true,"showCity":true,)"
                   R"("fontSize":9.0,"color":"111827","align":"right",)" MAPPINGS},
    {"documentInfo",
     R"("rows":[{"label":"Date","variable":"{{document.date}}","visible":true,"span":2.0,)"
     R"("note":"gardée"},{}],"borderStyle":"solid","borderColor":"d1d5db","fontSize":8.5)"},
    {"documentTitle",
     R"("prefix":"Devis","suffix":"code","showCode":true,"titleMode":"custom",)"
     R"("customLabel":"Devis n° {{document.code}}","fontSize":18.0,"fontWeight":"bold",)"
     R"("fontStyle":"italic","underline":false,"color":"1f3a5f","align":"center",)"
     R"("borderStyle":"solid","borderColor":"c2410c")"},
#define LINES_TABLE                                                                                \
    COLUMNS R"(,"columnOrder":["designation","unit"],)"                                            \
            R"("rowStyles":{"header":{"bgColor":"1f3a5f","textColor":"ffffff","fontSize":8.0,)"    \
            R"("bold":true,"italic":false,"borderTop":true,"borderBottom":false},"line":{}},)"     \
            R"("headerBgColor":"1f3a5f","headerTextColor":"ffffff","headerFontSize":8.0,)"         \
            R"("bodyFontSize":8.5,"borderStyle":"solid","border":{"color":"d1d5db","width":0.5,)"  \
            R"("sides":{"top":true,"bottom":true,"left":false,"right":false,"inner":false,)"       \
            R"("innerHorizontal":true,"innerVertical":false}},"stripedRows":true,)"                \
            R"("stripedColor":"f9fafb","showTitleNumbering":true,"showMetricDetail":false,)"       \
            R"("sectionBgColor":"e5e7eb","sectionTextColor":"111827",)"                            \
            R"("continuationText":"Suite du détail","lineFilter":{"includeSections":true,)"       \
            R"("includeBillable":true,"includeFreeText":false},"fillPageHeight":true)"
    {"linesTable", LINES_TABLE},
    {"quoteLinesTable", LINES_TABLE},
    {"invoiceLinesTable", LINES_TABLE},
    {"totals",
     R"("showCumulativeAdvancementHT":true,"showPreviousAdvancementHT":false,)"
     R"("showAdvancementHT":true,"showAdvancementTVA":false,"showAdvancementTTC":true,)"
     R"("showRevisionHT":false,"showRevisionTVA":true,"showRevisionTTC":false,"showHT":true,)"
     R"("showTVA":true,"showTTC":true,"showDeductions":false,"showDirectPayments":true,)"
     R"("showDirectPaymentsBreakdown":false,"showCreditNotes":true,)"
     R"("showWarrantyRetention":false,"showNetToPay":true,"showSoldeAPayer":false,)"
     R"("bgColor":"f3f4f6","textColor":"1f2937","fontSize":9.0,"borderStyle":"solid",)" MAPPINGS
     R"(,"grid":{"columns":2.0,"colWidths":[3.0,2.0],"rows":[{"id":"ttc",)"
     R"("cells":["Total TTC","{{totaux.ttc}}"],"bold":true,"bgColor":"1f3a5f","borderTop":true,)"
     R"("borderBottom":false,"couleurTexte":"ffffff"}]},"heightMode":"fixed",)"
     R"("overflowToNextPage":false)"},
    {"vatBands", STYLE},
    {"signatures",
     R"("blocks":[{"id":"client","title":"Le client","subtitle":"Bon pour accord",)"
     R"("showDate":true,"mention":"Lu et approuvé"}],"lineHeight":20.0,"fontSize":8.5)"},
    {"cgv", R"("columns":2.0,"fontSize":6.5,"headerFontSize":7.0,"titleColor":"1f3a5f",)"
            R"("titleFontWeight":"bold","titleFontStyle":"normal","titleAlign":"left",)"
            R"("contentColor":"374151","contentFontWeight":"normal","contentFontStyle":"italic",)"
            R"("contentAlign":"justify")"},
    {"firstPageContent", R"("fontSize":9.0)"},
    {"legalFooter",
     R"("customText":"SARL Durand – RCS Lyon","fontSize":6.5,"color":"6b7280","align":"center")"},
    {"pageNumber", R"("format":"pageOfTotal","fontSize":7.0,"color":"6b7280","align":"right")"},
    {"moratoryInterestTable", COLUMNS "," STYLE R"(,"showPeriodDetails":true)"},
    {"advanceTable", ""},
    {"dataTable",
     R"("dataSource":"previousInvoices","columns":[{"id":"code","header":"Facture",)"
     R"("width":30.0,"align":"left","cellTemplate":"<span data-variable=\"row.code\"></span>",)"
     R"("tri":"asc"}],)" STYLE R"(,"emptyText":"Aucune facture","typeKey":"invoice")"},
    {"obligationsTable", STYLE R"(,"showLegalText":true)"},
    {"personnelTable",
     R"("emptyRows":3.0,)" STYLE R"(,"showLegalText":false,"dataSource":"personnel")"},
    {"executionConditions", R"("fontSize":8.0,"columns":2.0)"},
    {"financialConditions", R"("fontSize":8.0)"},
    {"siteInfo", R"("fontSize":7.0,"showAddress":true,"showOperation":false,"showStartDate":true,)"
                 R"("showReference":false,"showManager":true,)" MAPPINGS},
    {"text", R"("html":"<p>Madame, Monsieur,</p>","fontSize":9.0,"color":"1f2937")"},
    {"image", R"("fileId":"photo-facade","objectFit":"cover")"},
    {"shape",
     R"("shapeType":"roundRect","fillColor":"f3f4f6","borderColor":"c2410c","borderWidth":0.75)"},
    {"freeTable", R"("headers":["Lot","Entreprise"],"rows":[["1","Durand"],["2"]],)" STYLE},
    {"commandSummaryFtpTable", STYLE R"(,"showCategorySubtotals":true,"showGrandTotal":false)"},
    {"acompteCalculationTable", STYLE R"(,"showPreviousInvoices":true,"showAdjustments":true)"},
    {"previousBillingFtpList", STYLE},
    {"ftpMonthlyRecap", STYLE},
    {"guaranteeTable", STYLE},
    {"cautionsTable", STYLE},
    {"validationWorkflowTable", STYLE},
    {"paymentBreakdownTable",
     STYLE R"(,"entreprisesLabel":"Entreprises","monthColumnLabel":"Mois",)"
           R"("cumulColumnLabel":"Cumul","mandatLabel":"Mandat","retentionLabel":"Retenue",)"
           R"("penaltiesLabel":"Pénalités","restePayerLabel":"Reste à payer",)"
           R"("showRetention":true,"showPenalties":false,"titulaireLabel":"Titulaire",)"
           R"("subcontractorLabel":"Sous-traitant","siretLabel":"SIRET","vatLabel":"TVA",)"
           R"("ibanLabel":"IBAN","bicLabel":"BIC","commitmentLabel":"Engagement",)"
           R"("showSiret":true,"showVat":false,"showIban":true,"showBic":false,)"
           R"("showCommitment":true)"},
    {"beneficiarySubDetailTable", STYLE},
    {"subcontractorMarketTable", STYLE},
    {"subcontractorDeductionTable", STYLE},
    {"revisionModalitiesTable", STYLE},
    {"revisionCalculationsTable", STYLE},
    {"revisionSummaryTable",
     STYLE R"(,"onlyDefinitivePaid":true,"showBeneficiarySplit":false,)" COLUMNS
           R"(,"footerLabel":"Total révisions")"},
    {"invoiceRevisionNotice", R"("fontSize":8.0,"color":"1f2937","align":"left")"},
    {"metricDetailTable",
     R"("titleFontSize":9.0,"bodyFontSize":7.5,"titleColor":"1f3a5f","bodyColor":"374151")"},
    {"levelSummaryTable", STYLE},
    {"attestationTvaForm", R"("bodyFontSize":8.0,"headerFontSize":10.0,"borderColor":"111827")"},
    {"doeStakeholdersTable", STYLE R"(,"showRole":true,"showLot":true,"showContact":false)"},
    {"doeGuaranteesTable", STYLE},
    {"doeAttachmentsList", STYLE R"(,"showDate":true)"},
};

#undef LINES_TABLE

std::string members_text(const KindCase& c) {
    // Builds the member list after the type tag. For advanceTable the empty settings give only the
    // tag.
    std::string out = R"("type":")" + std::string(c.tag) + "\"";
    // Skipping the comma keeps the text valid JSON when a kind has no settings.
    if (*c.settings != '\0')
        out += std::string(",") + c.settings;
    return out;
}

json::Value element_value(const std::string& members) {
    // Adds the six common members every known kind needs, so only the settings vary between cases.
    return json::parse(R"({"id":"e","x":0,"y":0,"w":10,"h":5,)" + members + "}").value();
}

// The typed entries of the kind alone, as the text writer writes them.
std::string kind_text(const ElementKind& kind) {
    std::string out;
    json::TextWriter writer(out, json::Layout::Compact);
    // write_element_kind writes members only, so the caller opens and closes the object around
    // them.
    writer.begin_object();
    write_element_kind(writer, kind);
    writer.end_object();
    return out;
}

// Same as kind_text, but into a tree, so tests can ask whether a key is present with contains.
json::Value kind_value(const ElementKind& kind) {
    json::ValueBuilder builder;
    builder.begin_object();
    write_element_kind(builder, kind);
    builder.end_object();
    return builder.take();
}

// A value of another JSON kind than the one given: numbers, texts, flags, lists and maps each
// refuse every other kind.
json::Value wrong_kind(const json::Value& v) {
    // Numbers become the text "12", texts the number 12, flags the integer 1, and lists an empty
    // map. Maps and null fall through to the text "x".
    if (v.is_number())
        return "12";
    if (v.is_string())
        return 12;
    if (v.is_boolean())
        return 1;
    if (v.is_array())
        return json::Value::object();
    return "x";
}

TEST(KindSettings, EveryKeyOfEveryKindReadsAndComesBackInKeyOrder) {
    // One case per kind is required, so a kind added without a case fails here.
    ASSERT_EQ(std::size(every_key), kind_count);
    for (std::size_t i = 0; i < kind_count; ++i) {
        const KindCase& c = every_key[i];
        SCOPED_TRACE(c.tag);
        // Comparing tags position by position ties every_key to kind_tags order.
        ASSERT_EQ(c.tag, kind_tags[i]);
        std::string members = members_text(c);
        auto element = parse_template_element(element_value(members));
        ASSERT_TRUE(element.has_value()) << element.error().to_string();
        ASSERT_TRUE(element->is_known());
        // The variant index must equal the position, so the tag selected the matching kind
        // alternative.
        EXPECT_EQ(static_cast<std::size_t>(element->known()->kind.index()), i);
        // The written settings must equal the input members byte for byte, tag included. This
        // shows that key order and number spelling both survive.
        EXPECT_EQ(kind_text(element->known()->kind), "{" + members + "}");
    }
}

TEST(KindSettings, NullLeavesAKeyUnsetAndAnotherJsonKindFailsTheElement) {
    for (const KindCase& c : every_key) {
        json::Value full = element_value(members_text(c));
        for (const auto& [key, value] : full.items()) {
            // Only settings keys are varied; the common members and the tag are skipped.
            if (key == "type" || key == "id" || key == "x" || key == "y" || key == "w" ||
                key == "h")
                continue;
            SCOPED_TRACE(std::string(c.tag) + "." + key);

            json::Value with_null = full;
            // A null setting reads as unset. It is absent from the written kind, yet kept as null
            // among the retained members.
            with_null[key] = nullptr;
            auto unset = parse_template_element(with_null);
            ASSERT_TRUE(unset.has_value()) << unset.error().to_string();
            EXPECT_FALSE(kind_value(unset->known()->kind).contains(key));
            EXPECT_TRUE(unset->known()->extra.at(key).is_null());

            json::Value with_wrong = full;
            // Any other JSON kind for the same key must fail the whole element with InvalidType.
            with_wrong[key] = wrong_kind(value);
            auto wrong = parse_template_element(with_wrong);
            ASSERT_FALSE(wrong.has_value());
            EXPECT_EQ(wrong.error().kind, json::ErrorKind::InvalidType) << wrong.error().message;
        }
    }
}

// Members text without braces, as element_value takes it, with the error the read must give.
struct Failure {
    const char* members;
    json::ErrorKind kind;
    const char* message;
};

TEST(KindSettings, MalformedSettingsFailNamingTheExpectation) {
    using json::ErrorKind;
    // Records that accept an array form require a fixed count. Too few elements names the struct
    // and its count; too many reports the length with "expected fewer elements". Records without
    // an array form, such as DocumentInfoRow and LinesTableColumn, refuse an array as a sequence.
    // When two keys are bad, only the first one read is reported.
    const Failure cases[] = {
        {R"("type":"logo","maxWidth":"120")", ErrorKind::InvalidType,
         "invalid type: string \"120\", expected f64"},
        {R"("type":"companyInfo","showName":1)", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a boolean"},
        {R"("type":"companyInfo","variableMappings":[])", ErrorKind::InvalidType,
         "invalid type: sequence, expected a map"},
        {R"("type":"clientInfo","variableMappings":{"name":[false]})", ErrorKind::InvalidLength,
         "invalid length 1, expected struct VariableMapping with 2 elements"},
        {R"("type":"clientInfo","variableMappings":{"name":[]})", ErrorKind::InvalidLength,
         "invalid length 0, expected struct VariableMapping with 2 elements"},
        {R"("type":"clientInfo","variableMappings":{"name":[true,"a",1]})",
         ErrorKind::InvalidLength, "invalid length 3, expected fewer elements in array"},
        {R"("type":"siteInfo","variableMappings":{"name":"x"})", ErrorKind::InvalidType,
         "invalid type: string \"x\", expected struct VariableMapping"},
        {R"("type":"documentInfo","rows":{})", ErrorKind::InvalidType,
         "invalid type: map, expected a sequence"},
        {R"("type":"documentInfo","rows":[null])", ErrorKind::InvalidType,
         "invalid type: null, expected struct DocumentInfoRow"},
        {R"("type":"documentInfo","rows":[["Date"]])", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct DocumentInfoRow"},
        {R"("type":"signatures","blocks":[{"showDate":"oui"}])", ErrorKind::InvalidType,
         "invalid type: string \"oui\", expected a boolean"},
        {R"("type":"signatures","blocks":[7])", ErrorKind::InvalidType,
         "invalid type: integer `7`, expected struct SignatureBlock"},
        {R"("type":"totals","showNetToPay":"true")", ErrorKind::InvalidType,
         "invalid type: string \"true\", expected a boolean"},
        {R"("type":"linesTable","columns":{})", ErrorKind::InvalidType,
         "invalid type: map, expected a sequence"},
        {R"("type":"linesTable","columns":[["designation"]])", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct LinesTableColumn"},
        {R"("type":"linesTable","columns":[null])", ErrorKind::InvalidType,
         "invalid type: null, expected struct LinesTableColumn"},
        {R"("type":"linesTable","columns":[{"key":"unit","visible":"yes"}])",
         ErrorKind::InvalidType, "invalid type: string \"yes\", expected a boolean"},
        {R"("type":"linesTable","border":["d1d5db"])", ErrorKind::InvalidLength,
         "invalid length 1, expected struct LinesTableBorderConfig with 3 elements"},
        {R"("type":"linesTable","border":["d1d5db",0.5,null,1])", ErrorKind::InvalidLength,
         "invalid length 4, expected fewer elements in array"},
        {R"("type":"linesTable","border":{"sides":[true]})", ErrorKind::InvalidLength,
         "invalid length 1, expected struct LinesTableBorderSides with 7 elements"},
        {R"("type":"linesTable","border":"solid")", ErrorKind::InvalidType,
         "invalid type: string \"solid\", expected struct LinesTableBorderConfig"},
        {R"("type":"linesTable","rowStyles":{"header":null})", ErrorKind::InvalidType,
         "invalid type: null, expected struct LinesTableRowStyle"},
        {R"("type":"linesTable","rowStyles":{"header":["eee"]})", ErrorKind::InvalidLength,
         "invalid length 1, expected struct LinesTableRowStyle with 7 elements"},
        {R"("type":"linesTable","rowStyles":[])", ErrorKind::InvalidType,
         "invalid type: sequence, expected a map"},
        {R"("type":"invoiceLinesTable","lineFilter":[true,false])", ErrorKind::InvalidLength,
         "invalid length 2, expected struct LineFilter with 3 elements"},
        {R"("type":"quoteLinesTable","lineFilter":1)", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected struct LineFilter"},
        {R"("type":"totals","grid":[2])", ErrorKind::InvalidLength,
         "invalid length 1, expected struct TotalsGridConfig with 3 elements"},
        {R"("type":"totals","grid":{"colWidths":[1,null]})", ErrorKind::InvalidType,
         "invalid type: null, expected f64"},
        {R"("type":"totals","grid":{"rows":[{"cells":["a",1]}]})", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a string"},
        {R"("type":"totals","grid":{"rows":[["a"]]})", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct TotalsGridRow"},
        {R"("type":"dataTable","columns":[["code"]])", ErrorKind::InvalidType,
         "invalid type: sequence, expected struct DataTableColumn"},
        {R"("type":"freeTable","rows":[["a"],null])", ErrorKind::InvalidType,
         "invalid type: null, expected a sequence"},
        {R"("type":"freeTable","rows":["a"])", ErrorKind::InvalidType,
         "invalid type: string \"a\", expected a sequence"},
        {R"("type":"paymentBreakdownTable","showIban":"true")", ErrorKind::InvalidType,
         "invalid type: string \"true\", expected a boolean"},
        {R"("type":"vatBands","headerFontSize":"9")", ErrorKind::InvalidType,
         "invalid type: string \"9\", expected f64"},
        // The kind decides a key's kind: a list of columns here, a column count for cgv.
        {R"("type":"cgv","columns":[])", ErrorKind::InvalidType,
         "invalid type: sequence, expected f64"},
        {R"("type":"moratoryInterestTable","columns":2)", ErrorKind::InvalidType,
         "invalid type: integer `2`, expected a sequence"},
        // A bad own setting and a bad style setting: the own keys are read first, whatever the
        // byte order of the names.
        {R"("type":"doeStakeholdersTable","bodyFontSize":"9","showRole":1)", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a boolean"},
        {R"("type":"dataTable","borderStyle":2,"columns":{})", ErrorKind::InvalidType,
         "invalid type: map, expected a sequence"},
        {R"("type":"dataTable","borderStyle":2,"columns":[])", ErrorKind::InvalidType,
         "invalid type: integer `2`, expected a string"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.members);
        auto element = parse_template_element(element_value(c.members));
        ASSERT_FALSE(element.has_value());
        EXPECT_EQ(element.error().kind, c.kind);
        EXPECT_EQ(element.error().message, c.message);
    }
}

// Visits the kind variant and returns its settings when the alternative's Settings type matches
// the one asked for. Any other alternative throws, so a wrong expectation fails the test with an
// exception.
template <class Settings>
const Settings& settings_of(const TemplateElement& element) {
    return std::visit(
        [](const auto& kind) -> const Settings& {
            // Matching on the Settings type, not on the kind, lets every kind that shares a record
            // be read through the same call.
            if constexpr (std::is_same_v<typename std::decay_t<decltype(kind)>::Settings, Settings>)
                return kind.settings;
            else
                throw std::logic_error("another settings record");
        },
        element.known()->kind);
}

// A parse failure is reported without stopping the test, and a default-constructed element is
// returned in its place.
TemplateElement read_ok(const char* members) {
    auto element = parse_template_element(element_value(members));
    EXPECT_TRUE(element.has_value()) << members << ": " << element.error().to_string();
    return element ? std::move(*element) : TemplateElement();
}

TEST(KindSettings, BlockSettingsEdgeCases) {
    // Nothing but the common keys: every setting unset.
    EXPECT_EQ(settings_of<LogoSettings>(read_ok(R"("type":"logo")")), LogoSettings{});
    // 120 and 120.0 alike.
    EXPECT_EQ(settings_of<LogoSettings>(read_ok(R"("type":"logo","maxWidth":120)")).max_width,
              120.0);
    EXPECT_EQ(settings_of<LogoSettings>(read_ok(R"("type":"logo","maxWidth":120.0)")).max_width,
              120.0);

    // A key of another kind, or of another case, stays only among the retained members.
    TemplateElement logo = read_ok(R"("type":"logo","html":"<p/>","MaxWidth":3)");
    EXPECT_EQ(settings_of<LogoSettings>(logo), LogoSettings{});
    // The keys that fill no logo setting are still kept, each with its value as written.
    EXPECT_EQ(logo.known()->extra.at("html"), "<p/>");
    EXPECT_EQ(logo.known()->extra.at("MaxWidth"), 3);

    auto company = settings_of<CompanyInfoSettings>(
        read_ok(R"("type":"companyInfo","showName":false,"showPhone":null,"variableMappings":{})"));
    EXPECT_EQ(company.show_name, false);
    EXPECT_FALSE(company.show_phone.has_value());
    ASSERT_TRUE(company.variable_mappings.has_value());
    EXPECT_TRUE(company.variable_mappings->empty());

    auto client = settings_of<ClientInfoSettings>(read_ok(
        R"("type":"clientInfo","variableMappings":{"phone":[false,"Tél."],"city":[null,null],)"
        R"("name":{"visible":true,"couleur":"red"}})"));
    const VariableMappings& mappings = *client.variable_mappings;
    EXPECT_EQ(mappings.at("phone"), (VariableMapping{false, "Tél."}));
    EXPECT_EQ(mappings.at("city"), VariableMapping{});
    EXPECT_EQ(mappings.at("name"), (VariableMapping{true, std::nullopt}));

    auto rows = settings_of<DocumentInfoSettings>(
        read_ok(R"("type":"documentInfo","rows":[{"label":"Réf.","zone":{"a":1},"span":2}])"));
    ASSERT_EQ(rows.rows->size(), 1u);
    EXPECT_EQ(rows.rows->front().span, 2.0);
    EXPECT_EQ(rows.rows->front().extra, (json::Extra{{"zone", {{"a", 1}}}}));
    // An empty rows list is set, not unset.
    EXPECT_TRUE(
        settings_of<DocumentInfoSettings>(read_ok(R"("type":"documentInfo","rows":[])")).rows);

    auto blocks =
        settings_of<SignaturesSettings>(read_ok(R"("type":"signatures","blocks":[{"title":"A"}])"));
    // A block with only a title leaves every other member unset and its extra empty.
    EXPECT_EQ(blocks.blocks->front(),
              (SignatureBlock{std::nullopt, "A", std::nullopt, std::nullopt, {}}));

    // The two kinds that share one record stay two kinds.
    TemplateElement first = read_ok(R"("type":"firstPageContent","fontSize":9,"color":"a")");
    TemplateElement financial = read_ok(R"("type":"financialConditions","fontSize":9)");
    EXPECT_EQ(settings_of<FontSizeSettings>(first), settings_of<FontSizeSettings>(financial));
    // The settings are equal, yet the kinds compare unequal, so the kind keeps which tag was read.
    EXPECT_NE(first.known()->kind, financial.known()->kind);

    // advanceTable ignores whatever it carries, even values of strange kinds.
    TemplateElement advance = read_ok(R"("type":"advanceTable","fontSize":"big","columns":{})");
    EXPECT_EQ(kind_index(advance.known()->kind), KindIndex::AdvanceTable);
    // The three retained members are type, fontSize and columns. advanceTable reads none of them,
    // so their odd types raise no error.
    EXPECT_EQ(advance.known()->extra.size(), 3u);
}

TEST(KindSettings, TableSettingsEdgeCases) {
    // A lines table has no font size of its own: it stays among the retained members.
    TemplateElement lines = read_ok(R"("type":"linesTable","fontSize":12)");
    // A default LinesTableConfig shows that fontSize filled nothing.
    EXPECT_EQ(settings_of<LinesTableConfig>(lines), LinesTableConfig{});
    EXPECT_EQ(lines.known()->extra.at("fontSize"), 12);

    auto style = settings_of<TableStyle>(
        read_ok(R"("type":"vatBands","headerBgColor":"eee","fontSize":8,"zebra":true)"));
    // fontSize 8 reads as 8.0 into the style. zebra fills nothing, and the other four members stay
    // unset.
    EXPECT_EQ(style,
              (TableStyle{"eee", std::nullopt, std::nullopt, std::nullopt, 8.0, std::nullopt}));

    auto totals = settings_of<TotalsSettings>(read_ok(R"("type":"totals","headerBgColor":"eee")"));
    // totals has no headerBgColor setting, so all its settings stay unset.
    EXPECT_EQ(totals, TotalsSettings{});

    EXPECT_FALSE(
        settings_of<LinesTableConfig>(read_ok(R"("type":"linesTable","columns":null)")).columns);
    auto empty = settings_of<LinesTableConfig>(read_ok(R"("type":"linesTable","columns":[])"));
    ASSERT_TRUE(empty.columns.has_value());
    EXPECT_TRUE(empty.columns->empty());

    auto columns = settings_of<LinesTableConfig>(
        read_ok(R"("type":"linesTable","columns":[{"key":"vat"},{"key":"unit","sticky":1}])"));
    // A column with only a key equals a default column given that key. sticky is kept in the
    // second column's extra.
    LinesTableColumn vat;
    vat.key = "vat";
    EXPECT_EQ(columns.columns->at(0), vat);
    EXPECT_EQ(columns.columns->at(1).extra, (json::Extra{{"sticky", 1}}));

    auto border = settings_of<LinesTableConfig>(
        read_ok(R"("type":"linesTable","border":["d1d5db",0.5,null],)"
                R"("lineFilter":[true,false,true],"headerFontSize":9.5)"));
    EXPECT_EQ(border.border, (LinesTableBorderConfig{"d1d5db", 0.5, std::nullopt}));
    EXPECT_EQ(border.line_filter, (LineFilter{true, false, true}));
    EXPECT_EQ(border.header_font_size, 9.5);
    auto sides = settings_of<LinesTableConfig>(read_ok(
        R"("type":"linesTable","border":{"sides":[true,true,false,false,null,true,false]})"));
    EXPECT_EQ(sides.border->sides,
              (LinesTableBorderSides{true, true, false, false, std::nullopt, true, false}));

    // Row kinds in byte order; one that nothing looks up is kept all the same.
    auto styles = settings_of<LinesTableConfig>(
        read_ok(R"("type":"linesTable","rowStyles":{"zz":{},"header":{"bold":false}})"));
    // Both entries are kept, and iteration starts at header although zz came first, so the map is
    // ordered by key.
    ASSERT_EQ(styles.row_styles->size(), 2u);
    EXPECT_EQ(styles.row_styles->begin()->first, "header");
    EXPECT_EQ(styles.row_styles->at("header").bold, false);

    auto free = settings_of<FreeTableSettings>(
        read_ok(R"("type":"freeTable","rows":[["Lot 1","Maçonnerie"],["Lot 2"]])"));
    EXPECT_EQ(free.rows,
              (std::vector<std::vector<std::string>>{{"Lot 1", "Maçonnerie"}, {"Lot 2"}}));

    auto payment = settings_of<PaymentBreakdownTableSettings>(
        read_ok(R"("type":"paymentBreakdownTable","showIban":true,"ibanLabel":"IBAN",)"
                R"("headerBgColor":"eee")"));
    EXPECT_EQ(payment.show_iban, true);
    EXPECT_EQ(payment.iban_label, "IBAN");
    EXPECT_EQ(payment.style.header_bg_color, "eee");

    // The same key, two JSON kinds, decided by the kind.
    EXPECT_EQ(settings_of<CgvSettings>(read_ok(R"("type":"cgv","columns":2)")).columns, 2.0);
    // For revisionSummaryTable, columns is a list of column records.
    EXPECT_EQ(settings_of<RevisionSummaryTableSettings>(
                  read_ok(R"("type":"revisionSummaryTable","columns":[{"key":"k"}])"))
                  .columns->size(),
              1u);
}

// Streamed from text, a repeated typed key such as label is refused with a position. A value tree
// has already kept only the last value, so there B wins. A repeated untyped key in text is
// accepted, and its last value is retained.
TEST(KindSettings, PieceColumnsFromTextRefuseARepeatedKeyThatAValueCannotHold) {
    const char* text = R"([{"key":"designation","label":"A","label":"B","x":1,"x":2}])";
    json::TextReader reader(text);
    auto from_text = read_lines_table_column_text(reader);
    ASSERT_FALSE(from_text.has_value());
    EXPECT_EQ(from_text.error().kind, json::ErrorKind::DuplicateField);
    EXPECT_EQ(from_text.error().message, "duplicate field `label`");
    EXPECT_TRUE(from_text.error().has_position());

    auto from_value = read_lines_table_column_value(json::parse(text).value());
    ASSERT_TRUE(from_value.has_value());
    EXPECT_EQ(from_value->value().front().label, "B");

    json::TextReader retained(R"([{"key":"k","x":1,"x":2}])");
    EXPECT_EQ(read_lines_table_column_text(retained)->value().front().extra.at("x"), 2);
    // null reads as no columns, from text and from a value alike.
    json::TextReader null_text("null");
    EXPECT_EQ(read_lines_table_column_text(null_text).value(), std::nullopt);
    EXPECT_EQ(read_lines_table_column_value(nullptr).value(), std::nullopt);
}

} // namespace
} // namespace ormelis::kinds
