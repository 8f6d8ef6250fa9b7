#pragma once

#include "kinds/block_settings.hpp"
#include "render/context.hpp"
#include "render/variables.hpp"
#include "render_data.hpp"

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The grid of labelled facts in a page's header (date, validity, amounts, site…): each row
// shows the value of one placeholder under its label, rows of span 1 paired two by two.
namespace ormelis::render {

// The rows drawn, in order: those shown by their own flag or, for the two amount rows, by the
// page's `showAmountRows`; a row on a placeholder that may be missing (the original invoice,
// the sender, the site address) disappears when its value is empty. The rows are the
// configured ones themselves, not copies, plus the two built-in amount rows when they apply.
std::vector<std::reference_wrapper<const kinds::DocumentInfoRow>>
document_info_rows_filter(std::span<const kinds::DocumentInfoRow> rows,
                          const donnees::RenderData& data, std::span<const Variable> variables);

// (label, value) of one row, not escaped: the value of the row's placeholder, or "-" when the
// row names none, names an unknown one, or its value is absent.
std::pair<std::string, std::string> document_info_cell(const kinds::DocumentInfoRow& row,
                                                       std::span<const Variable> variables);

void append_document_info(std::string& out, const kinds::DocumentInfoSettings& settings,
                          const RenderContext& context);

} // namespace ormelis::render
