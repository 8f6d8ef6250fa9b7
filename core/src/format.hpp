#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number texts of a piece: the text a page script would print for a number, and the French texts of
// quantities and amounts (comma, narrow no-break spaces between thousands, euros from centimes).
// Every function is pure and never fails.
namespace ormelis::donnees {

// The text of Number.prototype.toString(): shortest round-trip digits, a point, plain notation
// from 1e-6 up to 1e21 and the exponent form ("1e+21", "1e-7") outside; "NaN", "Infinity".
std::string js_number_to_string(double x);
void append_js_number(std::string& out, double x);

// French text of x with at least `min` and at most `max` fraction digits, rounded half up on the
// shortest decimal digits (so 1.005 gives "1,01" at two places). The sign is that of x before
// rounding: -0.004 at two places gives "-0,00". Magnitudes the script form would write with an
// exponent are laid out in full ("1 000 000 000 000 000 000 000", "0" for 1e-7 at three places);
// not-a-number and the infinities give "NaN", "∞" and "-∞".
std::string format_number_fr(double x, unsigned min_decimals, unsigned max_decimals);
inline std::string format_number_fixed_fr(double x, unsigned decimals) {
    return format_number_fr(x, decimals, decimals);
}

// Fixed `decimals` fraction digits with a point and no grouping: (5.5, 0) gives "6".
std::string format_plain_fixed(double x, unsigned decimals);

// Euros from centimes, two decimals, a no-break space and "€": 123456 gives "1 234,56 €".
std::string format_euros_from_cents(double cents);

// What the caller's raw number is, for a column's format.
enum class Unit : std::uint8_t { Count, Centimes, Percent };

// The text that a lines-table column's format word and decimals give a value (the word is
// "auto" when absent; unknown words take the unit's default text). Decimals come from templates:
// the number and text formats lay out 0 to 20 fraction digits, the percent format rounds at most
// 20 places either side of the point.
std::string format_column_value(double x, Unit unit, std::optional<std::string_view> format,
                                std::optional<double> decimals);

} // namespace ormelis::donnees
