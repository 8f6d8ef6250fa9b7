#pragma once

#include "column_format.hpp"
#include "piece_data.hpp"
#include "render_data.hpp"

#include <cstdint>
#include <span>
#include <vector>

// A piece's flat line list grouped into numbered sections: section lines ("section") open a
// section at the level their depth gives, every other line becomes an item of the innermost open
// section, and each section closes with its totals and advancement texts.
namespace ormelis::donnees {

// The deepest section level. Depth is served data: without a bound, one line could ask the
// numbering for billions of counters.
inline constexpr std::uint64_t max_section_level = 64;

// A line's level: its depth truncated toward zero, 0 when absent, negative or not a number, and
// at most max_section_level.
std::uint64_t line_level(const FlatLine& line);

bool is_section_line(const FlatLine& line);
bool is_text_line(const FlatLine& line);

// "1", "1.1", "1.0.1"… for each section line that has an id and a non-empty label, in order.
std::vector<SectionNumber> number_sections(std::span<const FlatLine> lines);

// The HT and TTC sums below each section line that has an id, in closing order, one row per id
// (the section that closed last wins).
std::vector<SectionSubtotal> level_subtotals(std::span<const FlatLine> lines);

// The render data's `lines`: one entry per section line, with an untitled section in front when
// items come before the first section line, at `continued_level` (0 unless the lines go on with
// a section of an earlier page). Titles take their numbers from `numbers`; totals come from
// `subtotals` when the section's id has a row there, else from the lines given here.
std::vector<SectionRenderData> build_sections(std::span<const FlatLine> lines,
                                              const ColumnIndex* columns,
                                              std::span<const SectionNumber> numbers,
                                              std::span<const SectionSubtotal> subtotals,
                                              std::uint64_t continued_level = 0);

// The level of the section each line stands in once the lines before it are read: that of the
// last heading before it (its own for a heading), 0 before the first.
std::vector<std::uint64_t> section_levels(std::span<const FlatLine> lines);

} // namespace ormelis::donnees
