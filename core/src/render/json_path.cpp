/*
 * Walks a dotted path one member at a time: "document.code" reads member "document" of the root,
 * then "code" of that, and the first missing member ends the walk with null.
 */
#include "render/json_path.hpp"

namespace ormelis::render {

const json::Value* lookup_json_path(const json::Value& root, std::string_view dotted_path) {
    const json::Value* current = &root;
    while (true) {
        const std::size_t dot = dotted_path.find('.');
        current = json::member(*current, dotted_path.substr(0, dot));
        if (current == nullptr)
            return nullptr;
        if (dot == std::string_view::npos)
            return current;
        dotted_path.remove_prefix(dot + 1);
    }
}

} // namespace ormelis::render
