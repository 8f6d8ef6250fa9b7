/*
 * Describes the JSON members of each block's settings record, pairing a JSON member name with each
 * struct member. Every table is a function-local static constexpr returned by reference, so it is
 * built at compile time and the reference stays valid for the whole program. DocumentInfoRow and
 * SignatureBlock keep any member they do not list in their extra map; the other records name only
 * their listed members. The closing functions read settings pieces from an already parsed tree
 * rather than from text.
 */
#include "kinds/block_settings.hpp"

namespace ormelis::kinds {

using json::field;
using json::FieldDesc;
using json::RecordDesc;

const RecordDesc& VariableMapping::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&VariableMapping::visible>("visible"),
        field<&VariableMapping::label>("label"),
    };
    // The only descriptor in this file that passes ArrayForm::Yes; the rest take RecordDesc's
    // default form.
    static constexpr RecordDesc desc{"VariableMapping", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& DocumentInfoRow::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&DocumentInfoRow::label>("label"),
        field<&DocumentInfoRow::variable>("variable"),
        field<&DocumentInfoRow::visible>("visible"),
        field<&DocumentInfoRow::span>("span"),
    };
    // record_with_extra attaches the extra member. Members of a row that are not among the four
    // fields are kept there in byte order instead of being dropped.
    static constexpr RecordDesc desc =
        json::record_with_extra<&DocumentInfoRow::extra>("DocumentInfoRow", fields);
    return desc;
}

const RecordDesc& SignatureBlock::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&SignatureBlock::id>("id"),
        field<&SignatureBlock::title>("title"),
        field<&SignatureBlock::subtitle>("subtitle"),
        field<&SignatureBlock::show_date>("showDate"),
    };
    // Same retention as DocumentInfoRow: members of a block not listed here land in extra.
    static constexpr RecordDesc desc =
        json::record_with_extra<&SignatureBlock::extra>("SignatureBlock", fields);
    return desc;
}

const RecordDesc& LogoSettings::json_record() {
    // The quoted names are the JSON spellings, so maxWidth fills max_width. Renaming a struct
    // member leaves the JSON unchanged, but changing a quoted name changes the input that is
    // accepted.
    static constexpr FieldDesc fields[] = {
        field<&LogoSettings::max_width>("maxWidth"),
        field<&LogoSettings::max_height>("maxHeight"),
        field<&LogoSettings::object_fit>("objectFit"),
    };
    // Plain descriptor with no extra map, so members beyond these three are not retained in the
    // struct.
    static constexpr RecordDesc desc{"LogoSettings", fields};
    return desc;
}

const RecordDesc& CompanyInfoSettings::json_record() {
    using S = CompanyInfoSettings;
    // variableMappings has the same JSON name in ClientInfoSettings and SiteInfoSettings. Each
    // record lists it on its own, so a change to that member has to be made in all three tables.
    static constexpr FieldDesc fields[] = {
        field<&S::show_name>("showName"),
        field<&S::show_address>("showAddress"),
        field<&S::show_phone>("showPhone"),
        field<&S::show_email>("showEmail"),
        field<&S::show_siret>("showSiret"),
        field<&S::show_vat_number>("showVatNumber"),
        field<&S::show_capital>("showCapital"),
        field<&S::show_rcs>("showRcs"),
        field<&S::font_size>("fontSize"),
        field<&S::color>("color"),
        field<&S::align>("align"),
        field<&S::variable_mappings>("variableMappings"),
    };
    // Twelve members in all: eight show flags, three style members and the variable mappings.
    static constexpr RecordDesc desc{"CompanyInfoSettings", fields};
    return desc;
}

const RecordDesc& ClientInfoSettings::json_record() {
    using S = ClientInfoSettings;
    // fontSize, color and align recur across most records in this file. Each descriptor spells
    // them itself, so the names are kept in step by hand.
    static constexpr FieldDesc fields[] = {
        field<&S::show_name>("showName"),
        field<&S::show_address>("showAddress"),
        field<&S::show_postal_code>("showPostalCode"),
        field<&S::show_city>("showCity"),
        field<&S::font_size>("fontSize"),
        field<&S::color>("color"),
        field<&S::align>("align"),
        field<&S::variable_mappings>("variableMappings"),
    };
    static constexpr RecordDesc desc{"ClientInfoSettings", fields};
    return desc;
}

const RecordDesc& DocumentInfoSettings::json_record() {
    using S = DocumentInfoSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::rows>("rows"),
        field<&S::border_style>("borderStyle"),
        field<&S::border_color>("borderColor"),
        field<&S::font_size>("fontSize"),
    };
    static constexpr RecordDesc desc{"DocumentInfoSettings", fields};
    return desc;
}

const RecordDesc& DocumentTitleSettings::json_record() {
    using S = DocumentTitleSettings;
    // The largest table here, with thirteen members. titleMode and customLabel are separate
    // fields, and nothing in the descriptor links one to the other.
    static constexpr FieldDesc fields[] = {
        field<&S::prefix>("prefix"),
        field<&S::suffix>("suffix"),
        field<&S::show_code>("showCode"),
        field<&S::title_mode>("titleMode"),
        field<&S::custom_label>("customLabel"),
        field<&S::font_size>("fontSize"),
        field<&S::font_weight>("fontWeight"),
        field<&S::font_style>("fontStyle"),
        field<&S::underline>("underline"),
        field<&S::color>("color"),
        field<&S::align>("align"),
        field<&S::border_style>("borderStyle"),
        field<&S::border_color>("borderColor"),
    };
    static constexpr RecordDesc desc{"DocumentTitleSettings", fields};
    return desc;
}

const RecordDesc& SignaturesSettings::json_record() {
    using S = SignaturesSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::blocks>("blocks"),
        field<&S::line_height>("lineHeight"),
        field<&S::font_size>("fontSize"),
    };
    static constexpr RecordDesc desc{"SignaturesSettings", fields};
    return desc;
}

const RecordDesc& CgvSettings::json_record() {
    using S = CgvSettings;
    // Title and content each carry their own color, weight, style and align. The same prefix is
    // used in the JSON names and in the struct members.
    static constexpr FieldDesc fields[] = {
        field<&S::columns>("columns"),
        field<&S::font_size>("fontSize"),
        field<&S::header_font_size>("headerFontSize"),
        field<&S::title_color>("titleColor"),
        field<&S::title_font_weight>("titleFontWeight"),
        field<&S::title_font_style>("titleFontStyle"),
        field<&S::title_align>("titleAlign"),
        field<&S::content_color>("contentColor"),
        field<&S::content_font_weight>("contentFontWeight"),
        field<&S::content_font_style>("contentFontStyle"),
        field<&S::content_align>("contentAlign"),
    };
    static constexpr RecordDesc desc{"CgvSettings", fields};
    return desc;
}

const RecordDesc& FontSizeSettings::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&FontSizeSettings::font_size>("fontSize"),
    };
    static constexpr RecordDesc desc{"FontSizeSettings", fields};
    return desc;
}

const RecordDesc& LegalFooterSettings::json_record() {
    using S = LegalFooterSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::custom_text>("customText"),
        field<&S::font_size>("fontSize"),
        field<&S::color>("color"),
        field<&S::align>("align"),
    };
    static constexpr RecordDesc desc{"LegalFooterSettings", fields};
    return desc;
}

const RecordDesc& PageNumberSettings::json_record() {
    using S = PageNumberSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::format>("format"),
        field<&S::font_size>("fontSize"),
        field<&S::color>("color"),
        field<&S::align>("align"),
    };
    static constexpr RecordDesc desc{"PageNumberSettings", fields};
    return desc;
}

const RecordDesc& NoSettings::json_record() {
    // An empty field list: the descriptor names no member, so nothing read can fill one.
    static constexpr RecordDesc desc{"NoSettings", {}};
    return desc;
}

const RecordDesc& ExecutionConditionsSettings::json_record() {
    using S = ExecutionConditionsSettings;
    // Uses the same JSON names, fontSize and columns, as CgvSettings, described again here rather
    // than shared.
    static constexpr FieldDesc fields[] = {
        field<&S::font_size>("fontSize"),
        field<&S::columns>("columns"),
    };
    static constexpr RecordDesc desc{"ExecutionConditionsSettings", fields};
    return desc;
}

const RecordDesc& SiteInfoSettings::json_record() {
    using S = SiteInfoSettings;
    // Five show flags plus the variable mappings, in the same pattern as the company and client
    // records.
    static constexpr FieldDesc fields[] = {
        field<&S::font_size>("fontSize"),
        field<&S::show_address>("showAddress"),
        field<&S::show_operation>("showOperation"),
        field<&S::show_start_date>("showStartDate"),
        field<&S::show_reference>("showReference"),
        field<&S::show_manager>("showManager"),
        field<&S::variable_mappings>("variableMappings"),
    };
    static constexpr RecordDesc desc{"SiteInfoSettings", fields};
    return desc;
}

const RecordDesc& TextSettings::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&TextSettings::html>("html"),
        field<&TextSettings::font_size>("fontSize"),
        field<&TextSettings::color>("color"),
    };
    static constexpr RecordDesc desc{"TextSettings", fields};
    return desc;
}

const RecordDesc& ImageSettings::json_record() {
    // objectFit is the same JSON name that LogoSettings uses for its member of that meaning.
    static constexpr FieldDesc fields[] = {
        field<&ImageSettings::file_id>("fileId"),
        field<&ImageSettings::object_fit>("objectFit"),
    };
    static constexpr RecordDesc desc{"ImageSettings", fields};
    return desc;
}

const RecordDesc& ShapeSettings::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&ShapeSettings::shape_type>("shapeType"),
        field<&ShapeSettings::fill_color>("fillColor"),
        field<&ShapeSettings::border_color>("borderColor"),
        field<&ShapeSettings::border_width>("borderWidth"),
    };
    static constexpr RecordDesc desc{"ShapeSettings", fields};
    return desc;
}

const RecordDesc& InvoiceRevisionNoticeSettings::json_record() {
    using S = InvoiceRevisionNoticeSettings;
    // Only the three style members that recur across the file.
    static constexpr FieldDesc fields[] = {
        field<&S::font_size>("fontSize"),
        field<&S::color>("color"),
        field<&S::align>("align"),
    };
    static constexpr RecordDesc desc{"InvoiceRevisionNoticeSettings", fields};
    return desc;
}

const RecordDesc& MetricDetailTableSettings::json_record() {
    using S = MetricDetailTableSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::title_font_size>("titleFontSize"),
        field<&S::body_font_size>("bodyFontSize"),
        field<&S::title_color>("titleColor"),
        field<&S::body_color>("bodyColor"),
    };
    static constexpr RecordDesc desc{"MetricDetailTableSettings", fields};
    return desc;
}

const RecordDesc& AttestationTvaFormSettings::json_record() {
    using S = AttestationTvaFormSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::body_font_size>("bodyFontSize"),
        field<&S::header_font_size>("headerFontSize"),
        field<&S::border_color>("borderColor"),
    };
    static constexpr RecordDesc desc{"AttestationTvaFormSettings", fields};
    return desc;
}

// Reads an already parsed tree as the requested type through the json layer's from_value. The
// optional is part of that type, so its codec decides how a null or absent value is handled.
json::Result<std::optional<VariableMappings>> read_variable_mappings(const json::Value& value) {
    return json::from_value<std::optional<VariableMappings>>(value);
}

json::Result<std::optional<std::vector<DocumentInfoRow>>>
read_document_info_rows(const json::Value& value) {
    // Same for a list of document info rows; each row keeps its unlisted members in extra.
    return json::from_value<std::optional<std::vector<DocumentInfoRow>>>(value);
}

json::Result<std::optional<std::vector<SignatureBlock>>>
read_signature_blocks(const json::Value& value) {
    // Same for a list of signature blocks, whose unlisted members are likewise kept in extra.
    return json::from_value<std::optional<std::vector<SignatureBlock>>>(value);
}

} // namespace ormelis::kinds
