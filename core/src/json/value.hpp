#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ormelis::json {

// The value tree: objects are std::map (keys in byte order, one entry per key, an insertion
// replaces), numbers keep their kind (unsigned, signed, double).
using Value = nlohmann::json;

// The retained members of a record: member name to the value as read, in byte order.
using Extra = std::map<std::string, Value>;

// A member of an object by name; nullptr when the value is not an object or has no such member.
inline const Value* member(const Value& object, std::string_view name) {
    if (!object.is_object())
        return nullptr;
    const auto& members = object.get_ref<const Value::object_t&>();
    const auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

} // namespace ormelis::json
