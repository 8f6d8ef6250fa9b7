#include "render/json_path.hpp"

namespace ormelis::render {

const json::Value* lookup_json_path(const json::Value& root, std::string_view dotted_path) {
    const json::Value* current = &root;
    while (true) {
        if (!current->is_object())
            return nullptr;
        const std::size_t dot = dotted_path.find('.');
        const auto& object = current->get_ref<const json::Value::object_t&>();
        const auto it = object.find(dotted_path.substr(0, dot));
        if (it == object.end())
            return nullptr;
        current = &it->second;
        if (dot == std::string_view::npos)
            return current;
        dotted_path.remove_prefix(dot + 1);
    }
}

} // namespace ormelis::render
