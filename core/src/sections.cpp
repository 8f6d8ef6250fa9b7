#include "sections.hpp"

#include "util.hpp"

#include <algorithm>
#include <cmath>

namespace ormelis::donnees {

namespace {

// One section still open while grouping; the innermost is last on the stack.
struct OpenSection {
    const std::string* id = nullptr; // the section line's, which outlives the grouping
    std::uint64_t level = 0;
    double ht = 0;
    double ttc = 0;
    double previous_weighted = 0;
    double cumulative_weighted = 0;
    double month_total = 0;
    bool has_advancement = false;
};

const std::string* id_of(const FlatLine& line) {
    return line.id ? &*line.id : nullptr;
}

// The HT-weighted average of the lines' percentages, half up at two decimals, with a point.
std::string average_percent(double weighted, double ht) {
    const double p = ht > 0 ? std::floor(weighted / ht * 100 + 0.5) / 100 : 0.0;
    std::string out = js_number_to_string(p);
    out += '%';
    return out;
}

// Fills a section's texts when it closes. The totals are the whole piece's when the section has a
// subtotal row; the advancement averages always weigh the lines of this call alone.
void section_amount_texts(SectionRenderData& entry, const OpenSection& open,
                          std::span<const SectionSubtotal> subtotals, const CentsByColumn& cents) {
    double ht = open.ht;
    double ttc = open.ttc;
    if (open.id != nullptr) {
        for (const SectionSubtotal& row : subtotals) {
            if (row.id == *open.id) {
                ht = row.ht;
                ttc = row.ttc;
                break;
            }
        }
    }
    entry.amount_ht = cents("amountHT", ht);
    entry.amount_ttc = cents("amountTTC", ttc);
    if (open.has_advancement) {
        entry.month_advancement = format_euros_from_cents(open.month_total);
        entry.previous_advancement = average_percent(open.previous_weighted, open.ht);
        entry.cumulative_advancement = average_percent(open.cumulative_weighted, open.ht);
    }
}

std::string text_or_empty(const std::optional<std::string>& text) {
    return text ? *text : std::string();
}

// The column's text when it overrides, else the default made on demand.
template <class Default>
std::string cell(const ColumnIndex* columns, std::string_view key, Unit unit, double x,
                 Default&& fallback) {
    if (auto text = column_override(columns, key, unit, x))
        return std::move(*text);
    return fallback();
}

LineRenderData make_item(const FlatLine& line, const ColumnIndex* columns) {
    LineRenderData item;
    item.id = line.id;
    item.is_text = is_text_line(line);
    item.ref = text_or_empty(line.reference);
    item.designation = text_or_empty(line.label);
    item.unit = line.unit ? text_or_empty(line.unit->label) : std::string();
    // The quantity column is consulted even without a quantity: a "number" format shows 0.
    item.qty = cell(columns, "quantity", Unit::Count, line.quantity.value_or(0), [&] {
        return line.quantity ? format_number_fr(*line.quantity, 0, 3) : std::string();
    });
    item.pu = line.unit_price ? cell(columns, "unitPrice", Unit::Centimes, *line.unit_price,
                                     [&] { return format_euros_from_cents(*line.unit_price); })
                              : std::string();
    if (line.vat && line.vat->rate) {
        const double percent = *line.vat->rate * 100;
        item.vat = cell(columns, "vat", Unit::Percent, percent,
                        [&] { return format_plain_fixed(percent, 0) + '%'; });
    } else {
        item.vat = std::string();
    }
    item.ht = line.amount_ht ? format_cents_by_column(columns, "amountHT", *line.amount_ht)
                             : std::string();
    item.ttc = line.amount_incl_taxes
                   ? format_cents_by_column(columns, "amountTTC", *line.amount_incl_taxes)
                   : std::string();
    item.month_advancement = text_or_empty(line.month_advancement);
    item.previous_advancement = text_or_empty(line.previous_advancement);
    item.cumulative_advancement = text_or_empty(line.cumulative_advancement);
    return item;
}

} // namespace

std::uint64_t line_level(const FlatLine& line) {
    if (!line.depth || !(*line.depth > 0))
        return 0;
    if (*line.depth >= static_cast<double>(max_section_level))
        return max_section_level;
    return static_cast<std::uint64_t>(*line.depth);
}

bool is_section_line(const FlatLine& line) {
    return !strings_differ(line.type, "section");
}

bool is_text_line(const FlatLine& line) {
    return line.type == "freeText" || line.type == "text";
}

std::vector<SectionNumber> number_sections(std::span<const FlatLine> lines) {
    std::vector<SectionNumber> numbers;
    std::vector<std::uint64_t> counters;
    for (const FlatLine& line : lines) {
        if (!is_section_line(line) || !line.id || !line.label || line.label->empty())
            continue;
        const std::uint64_t level = line_level(line);
        // Deeper counters are forgotten; a skipped level shows as 0.
        counters.resize(level + 1);
        ++counters[level];
        std::string number;
        for (std::size_t i = 0; i < counters.size(); ++i) {
            if (i != 0)
                number += '.';
            number += std::to_string(counters[i]);
        }
        numbers.push_back({*line.id, std::move(number)});
    }
    return numbers;
}

std::vector<SectionSubtotal> level_subtotals(std::span<const FlatLine> lines) {
    struct Entry {
        const std::string* id;
        std::uint64_t level;
        double ht = 0;
        double ttc = 0;
    };
    std::vector<Entry> stack;
    std::vector<SectionSubtotal> rows;
    auto emit = [&rows](const Entry& entry) {
        if (entry.id == nullptr)
            return;
        std::erase_if(rows, [&](const SectionSubtotal& row) { return row.id == *entry.id; });
        rows.push_back({*entry.id, entry.ht, entry.ttc});
    };
    for (const FlatLine& line : lines) {
        if (!is_section_line(line)) {
            for (Entry& entry : stack) {
                entry.ht += line.amount_ht.value_or(0);
                entry.ttc += line.amount_incl_taxes.value_or(0);
            }
            continue;
        }
        const std::uint64_t level = line_level(line);
        while (!stack.empty() && stack.back().level >= level) {
            emit(stack.back());
            stack.pop_back();
        }
        stack.push_back({id_of(line), level});
    }
    while (!stack.empty()) {
        emit(stack.back());
        stack.pop_back();
    }
    return rows;
}

std::vector<SectionRenderData> build_sections(std::span<const FlatLine> lines,
                                              const ColumnIndex* columns,
                                              std::span<const SectionNumber> numbers,
                                              std::span<const SectionSubtotal> subtotals,
                                              std::uint64_t continued_level) {
    const CentsByColumn cents(columns);
    std::vector<SectionRenderData> out;
    out.reserve(
        static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), is_section_line)) + 1);
    // Items always go to the section opened last, so a section's items are the lines up to the
    // next section line.
    auto items_ahead = [&lines](std::size_t from) {
        std::size_t n = 0;
        while (from + n < lines.size() && !is_section_line(lines[from + n]))
            ++n;
        return n;
    };
    // Two stacks of equal length: the open sections, and where each sits in `out`.
    std::vector<OpenSection> open;
    std::vector<std::size_t> positions;
    auto close_innermost = [&] {
        section_amount_texts(out[positions.back()], open.back(), subtotals, cents);
        open.pop_back();
        positions.pop_back();
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FlatLine& line = lines[i];
        if (is_section_line(line)) {
            const std::uint64_t level = line_level(line);
            // A sibling closes the previous one, a shallower heading everything down to its
            // level; a deeper one nests, whatever the gap.
            while (!open.empty() && open.back().level >= level)
                close_innermost();
            SectionRenderData entry;
            entry.id = line.id;
            entry.section = text_or_empty(line.label);
            if (line.id && !entry.section.empty()) {
                for (const SectionNumber& n : numbers) {
                    if (n.id == *line.id) {
                        entry.section = n.number + ' ' + entry.section;
                        break;
                    }
                }
            }
            entry.level = static_cast<double>(level);
            entry.items.reserve(items_ahead(i + 1));
            positions.push_back(out.size());
            out.push_back(std::move(entry));
            open.push_back({id_of(line), level});
            continue;
        }
        if (open.empty()) {
            // Items before the first heading (or a page that starts inside a section) go into an
            // untitled section, so that every item has one: at the level of the section they
            // continue, whose indent they keep from one sheet to the next.
            const std::uint64_t level = std::min(continued_level, max_section_level);
            SectionRenderData untitled;
            untitled.level = static_cast<double>(level);
            untitled.items.reserve(items_ahead(i));
            positions.push_back(out.size());
            out.push_back(std::move(untitled));
            open.push_back({nullptr, level});
        }
        out[positions.back()].items.push_back(make_item(line, columns));
        const double ht = line.amount_ht.value_or(0);
        for (OpenSection& section : open) {
            section.ht += ht;
            section.ttc += line.amount_incl_taxes.value_or(0);
            if (line.adv_cumulative_percent) {
                section.has_advancement = true;
                section.previous_weighted += line.adv_previous_percent.value_or(0) * ht;
                section.cumulative_weighted += *line.adv_cumulative_percent * ht;
                section.month_total += line.adv_month_amount.value_or(0);
            }
        }
    }
    while (!open.empty())
        close_innermost();
    return out;
}

std::vector<std::uint64_t> section_levels(std::span<const FlatLine> lines) {
    std::vector<std::uint64_t> levels(lines.size(), 0);
    std::uint64_t level = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Items always go to the section opened last: the last heading's level is theirs.
        if (is_section_line(lines[i]))
            level = line_level(lines[i]);
        levels[i] = level;
    }
    return levels;
}

} // namespace ormelis::donnees
