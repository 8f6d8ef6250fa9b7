#pragma once

#include <string>

namespace ormelis::json {

// The shortest decimal digits that read back as the same double (the nearest to its exact value
// among several of that length): value = digits[0].digits[1..] × 10^exponent.
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// For a finite, non-zero number.
ShortestDigits shortest_digits(double value);

// The JSON text of a double: 12.0, 0.5, 0.00001, 1e-6, 1e+16, -0.0; null when not finite.
void append_double(std::string& out, double value);
std::string double_text(double value);

} // namespace ormelis::json
