/*
 * Four independent helpers with no shared state; the JSON ones turn a missing or mismatched value
 * into an empty optional rather than an error.
 */
#include "util.hpp"

#include <algorithm>
#include <cmath>

namespace ormelis {

bool strings_differ(std::string_view a, std::string_view b) {
    return a != b;
}

std::optional<double> json_f64(const json::Value& value, std::string_view key) {
    const json::Value* number = json::member(value, key);
    if (number == nullptr || !number->is_number())
        return std::nullopt;
    return number->get<double>();
}

double min_ignoring_nan(double a, double b) {
    // Testing a first means two NaNs return b, which is NaN.
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return std::min(a, b);
}

std::optional<json::Value> clone_opt_value(const json::Value* value) {
    if (value == nullptr)
        return std::nullopt;
    return *value;
}

} // namespace ormelis
