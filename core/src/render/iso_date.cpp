/*
 * Reads the date part of an ISO date-time into views of its year, month and day, and prints it in
 * French order. read_iso_date checks only the digit counts. The views point into the caller's
 * text, which must outlive the IsoDate.
 */
#include "render/iso_date.hpp"

#include <algorithm>
#include <array>

namespace ormelis::render {

namespace {

bool ascii_digits(std::string_view text, std::size_t length) {
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int two_digit_value(std::string_view text) {
    // Assumes two ASCII digits, which read_iso_date checks before any IsoDate is made.
    return (text[0] - '0') * 10 + (text[1] - '0');
}

} // namespace

int IsoDate::month_number() const {
    return two_digit_value(month);
}

int IsoDate::day_number() const {
    return two_digit_value(day);
}

std::optional<IsoDate> read_iso_date(std::string_view text) {
    std::string_view rest = text.substr(0, text.find('T'));
    std::array<std::string_view, 3> parts;
    bool more = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dash = rest.find('-');
        parts[i] = rest.substr(0, dash);
        if (dash == std::string_view::npos) {
            if (i + 1 < parts.size())
                return std::nullopt;
            break;
        }
        rest.remove_prefix(dash + 1);
        // A dash after the third part sets `more`, so "2024-03-05-x" gives true, while "2024-03"
        // fails earlier for lack of a day.
        more = i + 1 == parts.size();
    }
    if (!ascii_digits(parts[0], 4) || !ascii_digits(parts[1], 2) || !ascii_digits(parts[2], 2))
        return std::nullopt;
    return IsoDate{parts[0], parts[1], parts[2], more};
}

std::string french_date(const IsoDate& date) {
    std::string out;
    out.reserve(10);
    out += date.day;
    out += '/';
    out += date.month;
    out += '/';
    out += date.year;
    return out;
}

} // namespace ormelis::render
