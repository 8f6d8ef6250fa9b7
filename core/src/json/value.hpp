#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace ormelis::json {

// The value tree: objects are std::map (keys in byte order, one entry per key, an insertion
// replaces), numbers keep their kind (unsigned, signed, double).
using Value = nlohmann::json;

// The retained members of a record: member name to the value as read, in byte order.
using Extra = std::map<std::string, Value>;

} // namespace ormelis::json
