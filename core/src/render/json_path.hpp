#pragma once

#include "json/value.hpp"
#include <string_view>

namespace ormelis::render {

// The value at a dotted path ("document.code"), each piece a member name looked up from the
// root; nothing as soon as a piece names no member or the value is not an object.
const json::Value* lookup_json_path(const json::Value& root, std::string_view dotted_path);

} // namespace ormelis::render
