/*
 * Reads, holds and writes the elements of a page. parse_template_element looks at the "type"
 * member: a known tag leads to a KnownElement, read from its 16 common fields and its retained
 * members, with the kind then read from those members; any other value is kept raw.
 * TemplateElement keeps either form in one JSON value. A raw element is the value itself; a known
 * element is a heap record whose pointer is boxed in a negative quiet NaN. A copy allocates a new
 * record, a move hands the slot over, and the destructor frees the record through unbox.
 */
#include "kinds/element.hpp"

#include "try.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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

// The common members in the order the writer emits them; every member not listed here is kept in
// the element's extra, "type" and the kind's settings included.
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

// A linear search over the 48 tags, compared byte for byte, so "Text" or "text " does not match
// and the element stays raw.
bool is_known_type(std::string_view type) {
    return std::find(KNOWN_ELEMENT_TYPES.begin(), KNOWN_ELEMENT_TYPES.end(), type) !=
           KNOWN_ELEMENT_TYPES.end();
}

// The pointer refers into value, so it stays valid only while value lives unchanged.
const std::string* type_member(const json::Value& value) {
    const json::Value* type = json::member(value, "type");
    if (type == nullptr || !type->is_string())
        return nullptr;
    return &type->get_ref<const std::string&>();
}

} // namespace

// Reading uses this record, which gathers unlisted members into extra; the writer uses
// common_fields instead and writes extra itself, after the kind.
const json::RecordDesc& KnownElement::json_record() {
    static constexpr json::RecordDesc desc =
        json::record_with_extra<&KnownElement::extra>("KnownElement", common);
    return desc;
}

const json::RecordDesc& KnownElement::common_fields() {
    static constexpr json::RecordDesc desc{"KnownElement", common, json::ArrayForm::No};
    return desc;
}

namespace {

// The known form's value: sign, exponent and quiet bit set, and the pointer, shifted by its
// alignment, in the 51 bits below. A raw NaN is kept positive, and a null pointer is never boxed.
constexpr std::uint64_t boxed_tag = 0xFFF8'0000'0000'0000;
constexpr std::uint64_t payload_bits = 0x0007'FFFF'FFFF'FFFF;
// An aligned pointer has its low 3 bits at zero, so dropping them loses nothing; the static_assert
// below holds that alignment at 8 or more.
constexpr int alignment_shift = 3;
static_assert(alignof(KnownElement) >= (1u << alignment_shift));
static_assert(sizeof(std::uintptr_t) <= sizeof(std::uint64_t));

// Example: address 0x7F00'1234'5670 shifts to payload 0x0FE0'0246'8ACE, which fits under
// payload_bits, and is boxed as 0xFFF8'0FE0'0246'8ACE. An address with bits above the 54th, or
// with any of its low 3 bits set, would not survive the round trip, so it aborts.
json::Value box(KnownElement* known) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(known));
    const std::uint64_t payload = address >> alignment_shift;
    // User-space addresses of the 64-bit platforms we build for stay far below 2^54.
    if ((payload & ~payload_bits) != 0 || (payload << alignment_shift) != address)
        std::abort();
    return json::Value(std::bit_cast<double>(boxed_tag | payload));
}

// Any non-float value, and any float whose high 13 bits differ from the tag, is raw. A zero
// payload is rejected as well, so the bare tag never reads as a pointer.
KnownElement* unbox(const json::Value& slot) {
    if (!slot.is_number_float())
        return nullptr;
    const auto bits = std::bit_cast<std::uint64_t>(slot.get<double>());
    if ((bits & ~payload_bits) != boxed_tag || (bits & payload_bits) == 0)
        return nullptr;
    // The pointer boxed above, back from its bits: a round trip through an integer on purpose.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<KnownElement*>(
        static_cast<std::uintptr_t>((bits & payload_bits) << alignment_shift));
}

// A static, so that raw() can return a reference that outlives the call.
const json::Value null_value;

} // namespace

// The slot owns the new record from here on, and the destructor deletes it.
TemplateElement::TemplateElement(KnownElement known)
    : slot_(box(new KnownElement(std::move(known)))) {}

// Without this step, a raw NaN with bits such as 0xFFF8'0000'0000'0010 would unbox as a pointer.
// Every NaN becomes 0x7FF8'0000'0000'0000, whose sign bit keeps it apart from the tag.
TemplateElement::TemplateElement(json::Value raw) : slot_(std::move(raw)) {
    if (slot_.is_number_float() && std::isnan(slot_.get<double>()))
        slot_ = json::Value(std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0000'0000}));
}

// A known element gets a fresh record, so the two never share one; a raw value is copied as it is.
TemplateElement::TemplateElement(const TemplateElement& other)
    : slot_(other.is_known() ? box(new KnownElement(*other.known())) : other.slot_) {}

// The deep copy is built before the move assignment frees this element's own record.
TemplateElement& TemplateElement::operator=(const TemplateElement& other) {
    if (this != &other)
        *this = TemplateElement(other);
    return *this;
}

// The old record is freed before the slot is replaced. Other is reset to null so that its
// destructor frees nothing.
TemplateElement& TemplateElement::operator=(TemplateElement&& other) noexcept {
    if (this != &other) {
        delete known();
        slot_ = std::move(other.slot_);
        other.slot_ = nullptr;
    }
    return *this;
}

// For a raw element, known() is null and the delete does nothing.
TemplateElement::~TemplateElement() {
    delete known();
}

KnownElement* TemplateElement::known() {
    return unbox(slot_);
}

const KnownElement* TemplateElement::known() const {
    return unbox(slot_);
}

const json::Value& TemplateElement::raw() const {
    return is_known() ? null_value : slot_;
}

// A known element never equals a raw one, even when the raw value has the same JSON.
bool operator==(const TemplateElement& a, const TemplateElement& b) {
    const KnownElement* ka = a.known();
    const KnownElement* kb = b.known();
    if ((ka != nullptr) != (kb != nullptr))
        return false;
    return ka != nullptr ? *ka == *kb : a.slot_ == b.slot_;
}

// The kind is read from extra, so a known element fails here when its settings are malformed.
json::Result<KnownElement> read_known_element(const json::Value& value) {
    KnownElement element;
    json::ValueSource source(value);
    TRY(json::read_record(source, KnownElement::json_record(), &element));
    element.kind = TRY(read_element_kind(element.extra));
    return element;
}

// A missing "type", one that is not a string, or an unknown tag keeps the value raw without error;
// only a known tag can fail.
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
    return untyped_element_name;
}

} // namespace ormelis::kinds

namespace ormelis::json {

// The place is taken before reading, so a failure deep inside the element is reported at the
// element's start.
Result<void> Codec<kinds::TemplateElement>::read(Source& s, kinds::TemplateElement& out) {
    // Read whole first, then decided: an error inside is named at the start of the whole.
    const Source::Place at = s.place();
    Value value = TRY(s.read_value());
    auto element = kinds::parse_template_element(std::move(value));
    if (!element)
        return std::unexpected(s.locate_at(std::move(element).error(), at));
    out = std::move(*element);
    return {};
}

// The order is the common fields, then "type" and the settings, then the retained members.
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
