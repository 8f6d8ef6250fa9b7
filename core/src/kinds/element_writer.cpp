#include "kinds/element_writer.hpp"

namespace ormelis::kinds {

json::Value serialize_element(const TemplateElement& element) {
    return json::to_value(element);
}

void write_element_kind_pretty(json::TextWriter& out, const ElementKind& kind) {
    write_element_kind(out, kind);
}

void write_element_kind_compact(json::TextWriter& out, const ElementKind& kind) {
    write_element_kind(out, kind);
}

} // namespace ormelis::kinds
