#pragma once

#include "json/record.hpp"
#include <string>
#include <variant>
#include <vector>

// The items of the reduced-VAT attestation form. Every field always holds a value: an absent
// member reads as its default and null is refused.
namespace ormelis::kinds {

struct AttestationCheckboxOption {
    std::string id;
    std::string label;

    static const json::RecordDesc& json_record();
};

struct AttestationHeading {
    static constexpr std::string_view tag = "heading";
    std::string id;
    double order = 0;
    std::string html;
    static const json::RecordDesc& json_record();
};

struct AttestationParagraph {
    static constexpr std::string_view tag = "paragraph";
    std::string id;
    double order = 0;
    std::string html;
    static const json::RecordDesc& json_record();
};

struct AttestationField {
    static constexpr std::string_view tag = "field";
    std::string id;
    double order = 0;
    std::string label;
    double line_length = 0;
    static const json::RecordDesc& json_record();
};

struct AttestationCheckboxGroup {
    static constexpr std::string_view tag = "checkboxGroup";
    std::string id;
    double order = 0;
    std::string intro;
    std::vector<AttestationCheckboxOption> options;
    std::string layout;
    static const json::RecordDesc& json_record();
};

struct AttestationSignatureLine {
    static constexpr std::string_view tag = "signatureLine";
    std::string id;
    double order = 0;
    std::string label;
    bool show_date = false;
    static const json::RecordDesc& json_record();
};

struct AttestationFootnote {
    static constexpr std::string_view tag = "footnote";
    std::string id;
    double order = 0;
    std::string html;
    static const json::RecordDesc& json_record();
};

// Tagged by "type"; the alternatives in tag order (heading 0 … footnote 5).
using AttestationItem =
    std::variant<AttestationHeading, AttestationParagraph, AttestationField,
                 AttestationCheckboxGroup, AttestationSignatureLine, AttestationFootnote>;

[[nodiscard]] json::Result<AttestationItem> read_attestation_item(json::Value value);

// An object with "type" and every field of the variant, whatever its value.
void write_attestation_item(json::Sink& sink, const AttestationItem& item);

} // namespace ormelis::kinds

namespace ormelis::json {

template <>
struct Codec<kinds::AttestationItem> {
    [[nodiscard]] static Result<void> read(Source& s, kinds::AttestationItem& out);
    static void write(Sink& sink, const kinds::AttestationItem& item) {
        kinds::write_attestation_item(sink, item);
    }
};

} // namespace ormelis::json
