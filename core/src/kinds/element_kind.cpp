/*
 * Maps between kind tags, kind indices and ElementKind alternatives, and reads and writes a kind's
 * settings. Reading finds the tag's position in kind_tags and dispatches through a table of
 * readers, one per index, built from an index sequence. Each reader fills its alternative's
 * settings record from the element's retained members. Writing visits the variant, first writing
 * the tag and then the present settings.
 */
#include "kinds/element_kind.hpp"

#include "try.hpp"

#include <algorithm>

namespace ormelis::kinds {

// The 44 tags other than the four are copied in kind_tags order, then the four are appended. Each
// of the four appears once in kind_tags, so n ends at 48 and no entry stays empty.
const std::array<std::string_view, kind_count> KNOWN_ELEMENT_TYPES = [] {
    std::array<std::string_view, kind_count> out{};
    std::size_t n = 0;
    for (std::string_view tag : kind_tags)
        if (tag != "text" && tag != "image" && tag != "shape" && tag != "freeTable")
            out[n++] = tag;
    for (std::string_view tag : {"text", "image", "shape", "freeTable"})
        out[n++] = tag;
    return out;
}();

// The index is used to read kind_tags directly, so it must be one of the 48 enumerators.
std::string_view element_kind_name(KindIndex index) {
    return kind_tags[static_cast<std::size_t>(index)];
}

std::string_view element_kind_name(const ElementKind& kind) {
    return element_kind_name(kind_index(kind));
}

// The three kinds share LinesTableConfig. The pointer refers into kind, so it is valid only while
// kind lives.
const LinesTableConfig* lines_table_settings(const ElementKind& kind) {
    if (const auto* k = std::get_if<LinesTable>(&kind))
        return &k->settings;
    if (const auto* k = std::get_if<QuoteLinesTable>(&kind))
        return &k->settings;
    if (const auto* k = std::get_if<InvoiceLinesTable>(&kind))
        return &k->settings;
    return nullptr;
}

// The position in kind_tags is the index: "cgv" at position 11 gives KindIndex::Cgv.
std::optional<KindIndex> kind_of_tag(std::string_view tag) {
    auto it = std::find(kind_tags.begin(), kind_tags.end(), tag);
    if (it == kind_tags.end())
        return std::nullopt;
    return static_cast<KindIndex>(it - kind_tags.begin());
}

namespace {

template <std::size_t I>
[[nodiscard]] json::Result<ElementKind> read_kind_at(const json::Extra& members) {
    using K = std::variant_alternative_t<I, ElementKind>;
    K kind{};
    TRY(json::read_record_members(members, K::Settings::json_record(), &kind.settings));
    return ElementKind(std::in_place_index<I>, std::move(kind));
}

template <std::size_t... I>
[[nodiscard]] json::Result<ElementKind> read_kind(std::size_t index, const json::Extra& members,
                                                  std::index_sequence<I...>) {
    using Reader = json::Result<ElementKind> (*)(const json::Extra&);
    static constexpr Reader readers[] = {&read_kind_at<I>...};
    return readers[index](members);
}

} // namespace

// Fails when "type" is missing, when it is not a string, or when its tag is unknown.
json::Result<ElementKind> read_element_kind(const json::Extra& members) {
    auto type = members.find("type");
    if (type == members.end())
        return std::unexpected(json::missing_field("type"));
    if (!type->second.is_string())
        return std::unexpected(
            json::invalid_type(json::describe(type->second), "variant identifier"));
    auto index = kind_of_tag(type->second.get_ref<const std::string&>());
    if (!index)
        return std::unexpected(
            json::custom_error("unknown element type `" + type->second.get<std::string>() + "`"));
    return read_kind(static_cast<std::size_t>(*index), members,
                     std::make_index_sequence<kind_count>{});
}

void write_element_kind(json::Sink& sink, const ElementKind& kind) {
    std::visit(
        [&sink](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            json::write_type_tag(sink, K::tag);
            json::write_record_fields(sink, K::Settings::json_record(), &k.settings);
        },
        kind);
}

} // namespace ormelis::kinds
