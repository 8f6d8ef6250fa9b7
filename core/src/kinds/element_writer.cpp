#include "kinds/element_writer.hpp"

#include <string>
#include <type_traits>
#include <variant>

namespace ormelis::kinds {

json::Value serialize_element(const TemplateElement& element) {
    return json::to_value(element);
}

std::optional<json::Value> serialized_member(const TemplateElement& element, std::string_view key) {
    const KnownElement* known = element.known();
    if (!known) {
        const json::Value* member = json::member(element.raw(), key);
        return member ? std::optional<json::Value>(*member) : std::nullopt;
    }
    // The writer's entries from the last back, since a later one replaces an earlier one of the
    // same key: the retained members, then the kind's settings and its "type", then the common
    // fields.
    if (auto it = known->extra.find(std::string(key)); it != known->extra.end())
        return it->second;
    auto of_kind = std::visit(
        [key](const auto& k) -> std::optional<json::Value> {
            using K = std::decay_t<decltype(k)>;
            if (auto setting = json::record_member(K::Settings::json_record(), &k.settings, key))
                return setting;
            if (key == "type")
                return json::Value(std::string(K::tag));
            return std::nullopt;
        },
        known->kind);
    if (of_kind)
        return of_kind;
    return json::record_member(KnownElement::common_fields(), known, key);
}

void write_element_kind_pretty(json::TextWriter& out, const ElementKind& kind) {
    write_element_kind(out, kind);
}

void write_element_kind_compact(json::TextWriter& out, const ElementKind& kind) {
    write_element_kind(out, kind);
}

} // namespace ormelis::kinds
