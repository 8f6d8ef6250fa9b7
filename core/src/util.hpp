#pragma once

#include "json/value.hpp"
#include <optional>
#include <string_view>

namespace ormelis {

// True unless the two texts are equal byte for byte (no folding, no normalisation).
bool strings_differ(std::string_view a, std::string_view b);

// The member `key` of an object when it is a JSON number (integers converted); nothing for a
// missing key, any other kind of member, or a value that is not an object.
std::optional<double> json_f64(const json::Value& value, std::string_view key);

// The smaller of two numbers, a NaN on one side yielding the other (and NaN only from two).
double min_ignoring_nan(double a, double b);

// A deep copy of the value when there is one.
std::optional<json::Value> clone_opt_value(const json::Value* value);

} // namespace ormelis
