#pragma once

#include "kinds/element_kind.hpp"

#include "json/record.hpp"
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::kinds {

struct TitleStyle {
    std::optional<double> font_size;
    std::optional<std::string> font_weight;
    std::optional<std::string> color;
    std::optional<std::string> align;

    bool operator==(const TitleStyle&) const = default;
    static const json::RecordDesc& json_record();
};

// A condition on a render-data field; the renderer knows "notZero" and "notEmpty".
struct VisibleWhen {
    std::string field;
    std::string condition;

    bool operator==(const VisibleWhen&) const = default;
    static const json::RecordDesc& json_record();
};

// One typed element: geometry in millimetres on the A4 page, the common options, its kind with
// the kind's settings, and every member but the 16 common ones as read ("type" and the settings
// included), written back last so that the values as read win.
struct KnownElement {
    std::string id;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    std::optional<std::string> label;
    std::optional<std::string> anchor_to;
    std::optional<double> anchor_gap;
    std::optional<std::string> overflow;
    std::optional<bool> pin_to_bottom;
    std::optional<bool> reserve_below_table;
    std::optional<std::string> title;
    std::optional<TitleStyle> title_style;
    std::optional<std::vector<std::string>> enabled_for_types;
    std::optional<VisibleWhen> visible_when;
    std::optional<bool> fixed_on_all_pages;
    ElementKind kind;
    json::Extra extra;

    bool operator==(const KnownElement&) const = default;

    // The 16 common fields and the retained members; the kind is read from those members.
    static const json::RecordDesc& json_record();
    // The 16 common fields alone, in their order, for the writers.
    static const json::RecordDesc& common_fields();
};

// An element of a page: a known element, or any other JSON value kept exactly as read.
//
// The slot is one JSON value wide whatever the form, so that a page's list stays small: a raw
// element is its value, and a known element, allocated on its own, is a value that no reading
// ever gives — a negative quiet NaN whose payload is the owning pointer. A NaN handed in as a raw
// element is kept as the positive one (it is written as null either way), so the two never meet.
class TemplateElement {
public:
    TemplateElement() = default;
    explicit TemplateElement(KnownElement known);
    explicit TemplateElement(json::Value raw);

    TemplateElement(const TemplateElement& other);
    TemplateElement& operator=(const TemplateElement& other);
    // A moved-from element is the raw null.
    TemplateElement(TemplateElement&& other) noexcept : slot_(std::move(other.slot_)) {}
    TemplateElement& operator=(TemplateElement&& other) noexcept;
    ~TemplateElement();

    bool is_known() const { return known() != nullptr; }
    KnownElement* known();
    const KnownElement* known() const;
    // The raw value; null for a known element.
    const json::Value& raw() const;

    // Same form and same contents: the typed record for a known element, the value for a raw one.
    friend bool operator==(const TemplateElement& a, const TemplateElement& b);

private:
    json::Value slot_;
};

static_assert(sizeof(TemplateElement) == sizeof(json::Value));

// A known element when the value is an object whose "type" is one of the 48 tags (and it then
// fails when the element is malformed); the value unchanged otherwise.
[[nodiscard]] json::Result<TemplateElement> parse_template_element(json::Value value);
[[nodiscard]] json::Result<KnownElement> read_known_element(const json::Value& value);
[[nodiscard]] json::Result<std::vector<TemplateElement>>
read_template_elements(const json::Value& value);
// The same from text; each item is first read whole, so a repeated member keeps its last value.
[[nodiscard]] json::Result<std::vector<TemplateElement>>
read_template_elements_text(json::Source& source);

// What an element whose JSON carries no "type" text is named by.
inline constexpr std::string_view untyped_element_name = "<untyped>";

// The kind's tag for a known element; the "type" string of a raw one, else untyped_element_name.
std::string_view element_type_name(const TemplateElement& element);

} // namespace ormelis::kinds

namespace ormelis::json {

template <>
struct Codec<kinds::TemplateElement> {
    [[nodiscard]] static Result<void> read(Source& s, kinds::TemplateElement& out);
    static void write(Sink& sink, const kinds::TemplateElement& element);
};

} // namespace ormelis::json
