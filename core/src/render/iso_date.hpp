#pragma once

#include <optional>
#include <string>
#include <string_view>

// The date of an ISO date-time as the household writes it ("2024-03-05T10:00:00Z"), read once for
// every block that prints one.
namespace ormelis::render {

struct IsoDate {
    std::string_view year;  // four ASCII digits
    std::string_view month; // two
    std::string_view day;   // two
    // Something followed the day: another "-" part (whatever stands after a "T" is never read).
    bool more_parts = false;

    // The month and day as numbers, without any check of their range.
    [[nodiscard]] int month_number() const;
    [[nodiscard]] int day_number() const;
};

// What stands before the first "T", split at "-": its first three parts, when they are four, two
// and two ASCII digits; nothing otherwise. The callers decide what more they ask of it: the data
// table wants exactly three parts and a real month and day, the signatures only the digits.
[[nodiscard]] std::optional<IsoDate> read_iso_date(std::string_view text);

// "DD/MM/YYYY".
[[nodiscard]] std::string french_date(const IsoDate& date);

} // namespace ormelis::render
