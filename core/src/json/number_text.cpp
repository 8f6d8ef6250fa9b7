/*
 * Turns doubles into JSON number text. shortest_digits splits the scientific text from
 * std::to_chars into a sign, a digit string and a decimal exponent. append_double lays those parts
 * out in plain notation for exponents from -5 to 15, and in exponent form otherwise. Zero, with
 * its sign kept, and values that are not finite are handled before any digits are taken.
 */
#include "json/number_text.hpp"

#include <charconv>
#include <cmath>

namespace ormelis::json {

ShortestDigits shortest_digits(double value) {
    // to_chars in scientific form gives the shortest round-trip digits: "-1.2345e+17".
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    ShortestDigits out;
    const char* p = buffer;
    if (*p == '-') {
        out.negative = true;
        ++p;
    }
    // Only the digits before the 'e' are kept, without the point: "-1.2345e+17" gives the digits
    // "12345" and the exponent 17.
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.')
            out.digits += *p;
    if (p != end) {
        ++p;
        bool negative_exponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        int e = 0;
        for (; p != end; ++p)
            e = e * 10 + (*p - '0');
        out.exponent = negative_exponent ? -e : e;
    }
    return out;
}

void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0.0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    ShortestDigits d = shortest_digits(value);
    if (d.negative)
        out += '-';
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    // Digits "15" with exponent 2 (the value 150) are padded to "150.0". With exponent 0 (the
    // value 1.5) the point goes after the first digit, giving "1.5".
    if (e >= 0 && e <= 15) {
        if (n <= e + 1) {
            out += d.digits;
            out.append(static_cast<std::size_t>(e) + 1 - d.digits.size(), '0');
            out += ".0";
        } else {
            out.append(d.digits, 0, static_cast<std::size_t>(e) + 1);
            out += '.';
            out.append(d.digits, static_cast<std::size_t>(e) + 1);
        }
    } else if (e >= -5 && e < 0) {
        // Exponent -3 with digits "25" puts -e-1 = 2 zeros after the point, giving "0.0025".
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += d.digits;
    } else {
        // 1e16 has the single digit "1" and prints as "1e+16". 1.5e-6 prints as "1.5e-6".
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += e < 0 ? "e-" : "e+";
        out += std::to_string(e < 0 ? -e : e);
    }
}

std::string double_text(double value) {
    std::string out;
    append_double(out, value);
    return out;
}

} // namespace ormelis::json
