#pragma once

#include "kinds/element.hpp"
#include "kinds/table_settings.hpp"
#include "render/context.hpp"
#include "render/html.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The body of the three lines tables: the piece's lines grouped in sections, with a header row,
// a heading row per section, a row per line (each carrying its line id for measuring), an
// optional continuation notice above and an optional filler below.
namespace ormelis::render {

kinds::LinesTableColumn lines_table_column(std::string_view key, std::string_view label,
                                           bool visible, double width, std::string_view align);

// The columns a kind shows when the element names none.
std::span<const kinds::LinesTableColumn> default_lines_table_columns(kinds::KindIndex kind);

// The columns drawn, in order: duplicates dropped, hidden ones left out, sorted by
// `columnOrder`, the unit right after the quantity.
std::vector<kinds::LinesTableColumn> lines_table_columns(kinds::KindIndex kind,
                                                         const kinds::LinesTableConfig& config);

// The position of the column's key in `columnOrder`, or the largest position when unlisted.
std::size_t column_order_rank(std::span<const std::string> column_order,
                              const kinds::LinesTableColumn& column);

struct RowStyle {
    std::optional<std::string> background;
    std::optional<std::string> text_color;
    double font_size = 8;
    bool bold = false;
    bool italic = false;
    bool border_top = false;
    bool border_bottom = false;
};

// The style of a row kind ("header", "section", "subtotal", "text", "line"): the kind's
// defaults with each field the `rowStyles` entry sets.
RowStyle row_style(const kinds::LinesTableConfig& config, std::string_view row_kind);

// "{width}px solid {colour}" when the flag is set and the width above 0.
std::optional<std::string> border_css(double width, std::string_view color, bool flag);

// The resolved rules of a table.
struct TableBorders {
    std::optional<std::string> top, bottom, left, right; // outer sides, absent when off
    std::string row;                                     // between rows, or "none"
    std::string column;                                  // between columns, or "none"
    std::string strong;                                  // rows that ask for a rule of their own
};

TableBorders table_borders(const kinds::LinesTableConfig& config);

// The declarations of a section heading cell.
void cell_style(CssDeclarations& out, const RowStyle& style, const kinds::LinesTableColumn& column,
                std::optional<std::string_view> align, std::string_view right_border,
                std::optional<std::string_view> padding_left, const TableBorders& borders);

// A lines table's drawing in the parts that a page keeping nodes of its own sets one by one: the
// header row and the rows as HTML, the elements around them by their attributes (values raw,
// an empty style left out). `append_lines_table` writes exactly these, as
// <div data-testid="RenderLinesTable" class="…" style="…">[<div data-testid=
// "RenderLinesTableContinuation" style="…">text</div>]<table class="w-full" style="…"><thead>
// header</thead><tbody style="…">rows</tbody></table>[<div data-testid="RenderLinesTableFiller"
// class="flex-1" style="…"></div>]</div>.
inline constexpr std::string_view lines_table_class = "flex h-full flex-col overflow-hidden";
inline constexpr std::string_view lines_table_filler_class = "flex-1";
struct LinesTableMarkup {
    std::string style;
    std::optional<std::string> continuation_style; // with the notice only
    std::string continuation_text;
    std::string table_style;
    std::string header;
    std::string body_style;
    std::string rows;
    std::optional<std::string> filler_style; // with the filler only
};
LinesTableMarkup lines_table_markup(const kinds::KnownElement& element,
                                    const RenderContext& context);

void append_lines_table(std::string& out, const kinds::KnownElement& element,
                        const RenderContext& context);
std::string render_lines_table(const kinds::KnownElement& element, const RenderContext& context);

} // namespace ormelis::render
