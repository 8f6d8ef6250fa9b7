#include "kinds/element.hpp"

#include "try.hpp"

#include <algorithm>

namespace ormelis::kinds {

using json::field;

const json::RecordDesc& TitleStyle::json_record() {
    static constexpr json::FieldDesc fields[] = {
        field<&TitleStyle::font_size>("fontSize"),
        field<&TitleStyle::font_weight>("fontWeight"),
        field<&TitleStyle::color>("color"),
        field<&TitleStyle::align>("align"),
    };
    static constexpr json::RecordDesc desc{"TitleStyle", fields, json::ArrayForm::Yes};
    return desc;
}

const json::RecordDesc& VisibleWhen::json_record() {
    static constexpr json::FieldDesc fields[] = {
        json::field<&VisibleWhen::field>("field"),
        json::field<&VisibleWhen::condition>("condition"),
    };
    static constexpr json::RecordDesc desc{"VisibleWhen", fields, json::ArrayForm::Yes};
    return desc;
}

namespace {

constexpr json::FieldDesc common[] = {
    field<&KnownElement::id>("id"),
    field<&KnownElement::x>("x"),
    field<&KnownElement::y>("y"),
    field<&KnownElement::w>("w"),
    field<&KnownElement::h>("h"),
    field<&KnownElement::label>("label"),
    field<&KnownElement::anchor_to>("anchorTo"),
    field<&KnownElement::anchor_gap>("anchorGap"),
    field<&KnownElement::overflow>("overflow"),
    field<&KnownElement::pin_to_bottom>("pinToBottom"),
    field<&KnownElement::reserve_below_table>("reserveBelowTable"),
    field<&KnownElement::title>("title"),
    field<&KnownElement::title_style>("titleStyle"),
    field<&KnownElement::enabled_for_types>("enabledForTypes"),
    field<&KnownElement::visible_when>("visibleWhen"),
    field<&KnownElement::fixed_on_all_pages>("fixedOnAllPages"),
};

bool is_known_type(std::string_view type) {
    return std::find(KNOWN_ELEMENT_TYPES.begin(), KNOWN_ELEMENT_TYPES.end(), type) !=
           KNOWN_ELEMENT_TYPES.end();
}

const std::string* type_member(const json::Value& value) {
    const json::Value* type = json::member(value, "type");
    if (type == nullptr || !type->is_string())
        return nullptr;
    return &type->get_ref<const std::string&>();
}

} // namespace

const json::RecordDesc& KnownElement::json_record() {
    static constexpr json::RecordDesc desc =
        json::record_with_extra<&KnownElement::extra>("KnownElement", common);
    return desc;
}

const json::RecordDesc& KnownElement::common_fields() {
    static constexpr json::RecordDesc desc{"KnownElement", common, json::ArrayForm::No};
    return desc;
}

json::Result<KnownElement> read_known_element(const json::Value& value) {
    KnownElement element;
    json::ValueSource source(value);
    TRY(json::read_record(source, KnownElement::json_record(), &element));
    element.kind = TRY(read_element_kind(element.extra));
    return element;
}

json::Result<TemplateElement> parse_template_element(json::Value value) {
    const std::string* type = type_member(value);
    if (type && is_known_type(*type))
        return TemplateElement(TRY(read_known_element(value)));
    return TemplateElement(std::move(value));
}

json::Result<std::vector<TemplateElement>> read_template_elements(const json::Value& value) {
    return json::from_value<std::vector<TemplateElement>>(value);
}

json::Result<std::vector<TemplateElement>> read_template_elements_text(json::Source& source) {
    return json::read<std::vector<TemplateElement>>(source);
}

std::string_view element_type_name(const TemplateElement& element) {
    if (const KnownElement* known = element.known())
        return element_kind_name(known->kind);
    if (const std::string* type = type_member(element.raw()))
        return *type;
    return "<untyped>";
}

} // namespace ormelis::kinds

namespace ormelis::json {

Result<void> Codec<kinds::TemplateElement>::read(Source& s, kinds::TemplateElement& out) {
    Value value = TRY(s.read_value());
    auto element = kinds::parse_template_element(std::move(value));
    if (!element)
        return std::unexpected(s.locate(std::move(element).error()));
    out = std::move(*element);
    return {};
}

void Codec<kinds::TemplateElement>::write(Sink& sink, const kinds::TemplateElement& element) {
    const kinds::KnownElement* known = element.known();
    if (!known) {
        sink.value(element.raw());
        return;
    }
    sink.begin_object();
    write_record_fields(sink, kinds::KnownElement::common_fields(), known);
    kinds::write_element_kind(sink, known->kind);
    write_extra_fields(sink, known->extra);
    sink.end_object();
}

} // namespace ormelis::json
