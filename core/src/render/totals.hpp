#pragma once

#include "kinds/element.hpp"
#include "render/context.hpp"
#include "render/variable_rows.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The totals block: a list of labelled amounts ruled by show flags and variable mappings, or a
// free grid of cells whose rows can be split over pages.
namespace ormelis::render {

// A grid's column count comes from the template: more than this many is a mistake, and taking it
// as it stands could allocate without limit.
inline constexpr std::size_t max_totals_grid_columns = 64;

// The default label of one of the 18 totals keys; empty for any other key.
std::string_view totals_default_label(std::string_view key);

struct TotalsLine {
    std::string label;
    std::string value;
    bool bold = false;
    bool detail = false;

    bool operator==(const TotalsLine&) const = default;
};

enum class Bold : bool { No, Yes };
enum class Detail : bool { No, Yes };

// One more line (the row's label, the value) when the row exists, is visible and the value is
// present and not empty.
void push_total_line(std::vector<TotalsLine>& lines, const VariableRow* row,
                     const std::optional<std::string>& value, Bold bold, Detail detail);

// The lines of the list form, in drawing order.
std::vector<TotalsLine> totals_lines(const kinds::TotalsSettings& settings,
                                     const donnees::RenderData& data);

// The whole block; nothing on a page that is not the piece's last.
void append_totals(std::string& out, const kinds::KnownElement& element,
                   const RenderContext& context);

} // namespace ormelis::render
