#pragma once

#include "json/record.hpp"
#include <map>
#include <optional>
#include <string>
#include <vector>

// The settings records of the kinds that are not tables. Every key is optional and nothing is
// defaulted here: the page renderer applies its own defaults. Each record's fields are in the
// order of its keys, which is also the order in which the writers write them.
namespace ormelis::kinds {

// The display override of one line of a party or site block.
struct VariableMapping {
    std::optional<bool> visible;
    std::optional<std::string> label;

    bool operator==(const VariableMapping&) const = default;
    static const json::RecordDesc& json_record();
};

// Keyed by variable name, in byte order. A present map, even empty, takes over from the block's
// show flags; hence absent and empty differ.
using VariableMappings = std::map<std::string, VariableMapping>;

// One row of the documentInfo table.
struct DocumentInfoRow {
    std::optional<std::string> label;
    // A text with placeholders such as "{{document.amountHT}}".
    std::optional<std::string> variable;
    std::optional<bool> visible;
    std::optional<double> span;
    json::Extra extra;

    bool operator==(const DocumentInfoRow&) const = default;
    static const json::RecordDesc& json_record();
};

// One box of the signatures kind.
struct SignatureBlock {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<bool> show_date;
    json::Extra extra;

    bool operator==(const SignatureBlock&) const = default;
    static const json::RecordDesc& json_record();
};

struct LogoSettings {
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<std::string> object_fit;

    bool operator==(const LogoSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct CompanyInfoSettings {
    std::optional<bool> show_name;
    std::optional<bool> show_address;
    std::optional<bool> show_phone;
    std::optional<bool> show_email;
    std::optional<bool> show_siret;
    std::optional<bool> show_vat_number;
    std::optional<bool> show_capital;
    std::optional<bool> show_rcs;
    std::optional<double> font_size;
    std::optional<std::string> color;
    std::optional<std::string> align;
    std::optional<VariableMappings> variable_mappings;

    bool operator==(const CompanyInfoSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct ClientInfoSettings {
    std::optional<bool> show_name;
    std::optional<bool> show_address;
    std::optional<bool> show_postal_code;
    std::optional<bool> show_city;
    std::optional<double> font_size;
    std::optional<std::string> color;
    std::optional<std::string> align;
    std::optional<VariableMappings> variable_mappings;

    bool operator==(const ClientInfoSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct DocumentInfoSettings {
    std::optional<std::vector<DocumentInfoRow>> rows;
    std::optional<std::string> border_style;
    std::optional<std::string> border_color;
    std::optional<double> font_size;

    bool operator==(const DocumentInfoSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct DocumentTitleSettings {
    std::optional<std::string> prefix;
    // "code" or "title" after the prefix; other words add nothing.
    std::optional<std::string> suffix;
    std::optional<bool> show_code;
    std::optional<std::string> title_mode;
    std::optional<std::string> custom_label;
    std::optional<double> font_size;
    std::optional<std::string> font_weight;
    std::optional<std::string> font_style;
    std::optional<bool> underline;
    std::optional<std::string> color;
    std::optional<std::string> align;
    std::optional<std::string> border_style;
    std::optional<std::string> border_color;

    bool operator==(const DocumentTitleSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct SignaturesSettings {
    std::optional<std::vector<SignatureBlock>> blocks;
    std::optional<double> line_height;
    std::optional<double> font_size;

    bool operator==(const SignaturesSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct CgvSettings {
    // A CSS column count here, unlike the tables' lists of columns.
    std::optional<double> columns;
    std::optional<double> font_size;
    std::optional<double> header_font_size;
    std::optional<std::string> title_color;
    std::optional<std::string> title_font_weight;
    std::optional<std::string> title_font_style;
    std::optional<std::string> title_align;
    std::optional<std::string> content_color;
    std::optional<std::string> content_font_weight;
    std::optional<std::string> content_font_style;
    std::optional<std::string> content_align;

    bool operator==(const CgvSettings&) const = default;
    static const json::RecordDesc& json_record();
};

// firstPageContent and financialConditions.
struct FontSizeSettings {
    std::optional<double> font_size;

    bool operator==(const FontSizeSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct LegalFooterSettings {
    std::optional<std::string> custom_text;
    std::optional<double> font_size;
    std::optional<std::string> color;
    std::optional<std::string> align;

    bool operator==(const LegalFooterSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct PageNumberSettings {
    // "pageOfTotal" adds " / " and the page count.
    std::optional<std::string> format;
    std::optional<double> font_size;
    std::optional<std::string> color;
    std::optional<std::string> align;

    bool operator==(const PageNumberSettings&) const = default;
    static const json::RecordDesc& json_record();
};

// advanceTable: every member besides the common ones is ignored.
struct NoSettings {
    bool operator==(const NoSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct ExecutionConditionsSettings {
    std::optional<double> font_size;
    // A column count, as for cgv.
    std::optional<double> columns;

    bool operator==(const ExecutionConditionsSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct SiteInfoSettings {
    std::optional<double> font_size;
    std::optional<bool> show_address;
    std::optional<bool> show_operation;
    std::optional<bool> show_start_date;
    std::optional<bool> show_reference;
    std::optional<bool> show_manager;
    std::optional<VariableMappings> variable_mappings;

    bool operator==(const SiteInfoSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct TextSettings {
    std::optional<std::string> html;
    std::optional<double> font_size;
    std::optional<std::string> color;

    bool operator==(const TextSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct ImageSettings {
    std::optional<std::string> file_id;
    std::optional<std::string> object_fit;

    bool operator==(const ImageSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct ShapeSettings {
    // "line", "roundRect" or "ellipse"; anything else is a rectangle.
    std::optional<std::string> shape_type;
    std::optional<std::string> fill_color;
    std::optional<std::string> border_color;
    std::optional<double> border_width;

    bool operator==(const ShapeSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct InvoiceRevisionNoticeSettings {
    std::optional<double> font_size;
    std::optional<std::string> color;
    std::optional<std::string> align;

    bool operator==(const InvoiceRevisionNoticeSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct MetricDetailTableSettings {
    std::optional<double> title_font_size;
    std::optional<double> body_font_size;
    std::optional<std::string> title_color;
    std::optional<std::string> body_color;

    bool operator==(const MetricDetailTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct AttestationTvaFormSettings {
    std::optional<double> body_font_size;
    std::optional<double> header_font_size;
    std::optional<std::string> border_color;

    bool operator==(const AttestationTvaFormSettings&) const = default;
    static const json::RecordDesc& json_record();
};

// The readers of the nested block values, for callers that hold one value; `null` is not set.
[[nodiscard]] json::Result<std::optional<VariableMappings>>
read_variable_mappings(const json::Value& value);
[[nodiscard]] json::Result<std::optional<std::vector<DocumentInfoRow>>>
read_document_info_rows(const json::Value& value);
[[nodiscard]] json::Result<std::optional<std::vector<SignatureBlock>>>
read_signature_blocks(const json::Value& value);

} // namespace ormelis::kinds
