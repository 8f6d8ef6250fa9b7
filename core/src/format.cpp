#include "format.hpp"

#include "json/number_text.hpp"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace ormelis::donnees {

namespace {

constexpr std::string_view narrow_no_break_space = "\u202F";
constexpr std::string_view euro_suffix = "\u00A0€";

void append_decimal(std::string& out, std::uint64_t n) {
    char buffer[24];
    char* p = buffer + sizeof buffer;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.append(p, buffer + sizeof buffer);
}

// Adds one unit in the last place of a digit string; true when the carry runs off its front.
bool increment_digits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

// The shortest round-trip digits of a positive finite number, without trailing zeros, and how
// many of them stand before the point (zero or less: the point comes first, then that many zeros).
struct Digits {
    std::string digits;
    long point = 0;
};

// Most amounts and quantities have at most three decimals and fifteen significant digits. For
// those the integer y = a × 10^k gives the digits directly: y / 10^k reads back as a, and no
// other decimal of fifteen digits or fewer reads back as the same double, so y's digits are the
// shortest ones. This spares the general conversion on the common road.
bool small_decimal_digits(double a, Digits& out) {
    static constexpr double scales[] = {1, 10, 100, 1000};
    for (std::size_t k = 0; k < std::size(scales); ++k) {
        const double y = a * scales[k];
        if (y >= 1e15)
            return false;
        if (y != std::trunc(y) || y / scales[k] != a)
            continue;
        char buffer[24];
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(y));
        (void)ec;
        const auto size = static_cast<long>(end - buffer);
        while (end[-1] == '0')
            --end;
        out.digits.assign(buffer, end);
        out.point = size - static_cast<long>(k);
        return true;
    }
    return false;
}

Digits shortest(double a) {
    Digits out;
    if (small_decimal_digits(a, out))
        return out;
    json::ShortestDigits d = json::shortest_digits(a);
    out.digits = std::move(d.digits);
    out.point = static_cast<long>(d.exponent) + 1;
    return out;
}

// The decimal layout shared by the French text and the plain fixed text, with `suffix` after the
// number. The digits come from the shortest round-trip form with its exponent, never from a
// script text, so that a magnitude the script would write with an exponent still lays out as
// plain digits.
std::string decimal_text(double x, unsigned min_decimals, unsigned max_decimals,
                         std::string_view group_separator, char point, std::string_view suffix) {
    std::string out;
    if (std::isnan(x)) {
        out = "NaN";
    } else if (std::isinf(x)) {
        out = x < 0 ? "-∞" : "∞";
    }
    if (!out.empty()) {
        out += suffix;
        return out;
    }

    std::string integer(1, '0');
    std::string fraction;
    if (x != 0.0) {
        const Digits d = shortest(std::fabs(x));
        const std::size_t k = d.digits.size();
        const long n = d.point;
        if (n >= static_cast<long>(k)) {
            integer = d.digits;
            integer.append(static_cast<std::size_t>(n) - k, '0');
        } else if (n > 0) {
            integer.assign(d.digits, 0, static_cast<std::size_t>(n));
            fraction.assign(d.digits, static_cast<std::size_t>(n));
        } else {
            fraction.assign(static_cast<std::size_t>(-n), '0');
            fraction += d.digits;
        }
    }

    // Half up on the first dropped digit only; the carry may ripple into the integer digits.
    if (fraction.size() > max_decimals) {
        const char dropped = fraction[max_decimals];
        fraction.resize(max_decimals);
        if (dropped >= '5' && increment_digits(fraction) && increment_digits(integer))
            integer.insert(integer.begin(), '1');
    }
    while (fraction.size() > min_decimals && fraction.back() == '0')
        fraction.pop_back();
    if (fraction.size() < min_decimals)
        fraction.append(min_decimals - fraction.size(), '0');

    std::size_t head = integer.size() % 3;
    if (head == 0)
        head = 3;
    out.reserve(1 + integer.size() + (integer.size() - head) / 3 * group_separator.size() + 1 +
                fraction.size() + suffix.size());
    // The sign is x's own, before rounding: a negative amount that rounds to zero keeps it.
    if (x < 0)
        out += '-';
    out.append(integer, 0, head);
    for (std::size_t i = head; i < integer.size(); i += 3) {
        out += group_separator;
        out.append(integer, i, 3);
    }
    if (!fraction.empty()) {
        out += point;
        out += fraction;
    }
    out += suffix;
    return out;
}

// A column's decimals as a whole count: toward zero, not-a-number as 0, saturated at the ends of
// the 32-bit range.
std::int32_t decimals_count(double decimals) {
    if (std::isnan(decimals))
        return 0;
    if (decimals >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (decimals <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(decimals);
}

// Fraction digits of the number and text formats: a negative count means none, and no more than
// twenty are ever laid out, whatever a template asks for.
constexpr unsigned max_fixed_decimals = 20;
unsigned fixed_decimals(std::optional<double> decimals, unsigned fallback) {
    if (!decimals)
        return fallback;
    const std::int32_t n = decimals_count(*decimals);
    if (n < 0)
        return 0;
    return std::min(static_cast<unsigned>(n), max_fixed_decimals);
}

// Rounds on the double itself, with a point: the text a page script makes of a percentage. A
// negative count rounds to tens, hundreds…; beyond twenty places either way the scale would
// overflow to infinity or vanish to zero and every value would read "NaN%".
std::string percent_text(double v, std::optional<double> decimals) {
    const int places = decimals ? std::clamp<std::int32_t>(decimals_count(*decimals), -20, 20) : 2;
    const double scale = std::pow(10.0, places);
    std::string out = js_number_to_string(std::floor(v * scale + 0.5) / scale);
    out += '%';
    return out;
}

} // namespace

void append_js_number(std::string& out, double x) {
    if (x == 0.0) {
        out += '0';
        return;
    }
    if (std::isnan(x)) {
        out += "NaN";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-Infinity" : "Infinity";
        return;
    }
    const json::ShortestDigits d = json::shortest_digits(x);
    if (d.negative)
        out += '-';
    const std::string& digits = d.digits;
    const int k = static_cast<int>(digits.size());
    const int n = d.exponent + 1;
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += n - 1 >= 0 ? "e+" : "e-";
        append_decimal(out, static_cast<std::uint64_t>(n - 1 >= 0 ? n - 1 : 1 - n));
    }
}

std::string js_number_to_string(double x) {
    std::string out;
    append_js_number(out, x);
    return out;
}

std::string format_number_fr(double x, unsigned min_decimals, unsigned max_decimals) {
    return decimal_text(x, min_decimals, max_decimals, narrow_no_break_space, ',', {});
}

std::string format_plain_fixed(double x, unsigned decimals) {
    return decimal_text(x, decimals, decimals, {}, '.', {});
}

std::string format_euros_from_cents(double cents) {
    return decimal_text(cents / 100, 2, 2, narrow_no_break_space, ',', euro_suffix);
}

std::string format_column_value(double x, Unit unit, std::optional<std::string_view> format,
                                std::optional<double> decimals) {
    const std::string_view word = format.value_or("auto");
    const double v = unit == Unit::Centimes ? x / 100 : x;
    if (word == "currency") {
        if (unit == Unit::Centimes)
            return format_euros_from_cents(x);
        const unsigned d = std::fmod(v, 1.0) != 0.0 ? 2 : 0;
        return decimal_text(v, d, d, narrow_no_break_space, ',', euro_suffix);
    }
    if (word == "number")
        return format_number_fixed_fr(v, fixed_decimals(decimals, 0));
    if (word == "percent")
        return percent_text(v, decimals);
    if (word == "text")
        return format_number_fixed_fr(v, fixed_decimals(decimals, 2));
    switch (unit) {
    case Unit::Centimes:
        return format_euros_from_cents(x);
    case Unit::Percent:
        return percent_text(v, decimals);
    case Unit::Count:
        break;
    }
    return format_number_fr(v, 0, 3);
}

} // namespace ormelis::donnees
