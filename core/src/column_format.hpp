#pragma once

#include "format.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::kinds {
struct LinesTableColumn;
}

// A piece's lines-table columns may name a format word and decimals that replace the default
// text of the values shown in that column.
namespace ormelis::donnees {

// The columns of a piece by key (a column without one under the empty key; the last of several
// with the same key wins). The columns belong to the piece data, which outlives the index.
using ColumnIndex = std::map<std::string_view, const kinds::LinesTableColumn*>;

ColumnIndex build_column_index(const std::vector<kinds::LinesTableColumn>& columns);

// The text of the column of `key` when it has a format word that is set, not empty and not
// "auto"; nothing otherwise, including when there is no index.
std::optional<std::string> column_override(const ColumnIndex* index, std::string_view key,
                                           Unit unit, double x);

// The column's override, or `fallback` (already made by the caller).
std::string format_by_column(const ColumnIndex* index, std::string_view key, Unit unit, double x,
                             std::string fallback);

// The column's override of an amount in centimes, or its euro text, made only in that case.
std::string format_cents_by_column(const ColumnIndex* index, std::string_view key, double cents);

// format_cents_by_column bound to one column index, for the section totals.
class CentsByColumn {
public:
    explicit CentsByColumn(const ColumnIndex* index) : index_(index) {}
    std::string operator()(std::string_view key, double cents) const {
        return format_cents_by_column(index_, key, cents);
    }

private:
    const ColumnIndex* index_;
};

} // namespace ormelis::donnees
