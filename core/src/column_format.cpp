/*
 * Indexes a piece's lines-table columns by key and formats a value through its column's format
 * word and decimals. The index stores pointers into the given vector. column_override returns
 * nothing for a missing index, an unknown key or a default format. format_by_column takes a
 * fallback that is already built, while format_cents_by_column builds the euro text only when
 * there is no override.
 */
#include "column_format.hpp"

#include "kinds/table_settings.hpp"

namespace ormelis::donnees {

ColumnIndex build_column_index(const std::vector<kinds::LinesTableColumn>& columns) {
    ColumnIndex index;
    for (const kinds::LinesTableColumn& column : columns)
        index.insert_or_assign(column.key ? std::string_view(*column.key) : std::string_view(),
                               &column);
    return index;
}

std::optional<std::string> column_override(const ColumnIndex* index, std::string_view key,
                                           Unit unit, double x) {
    if (index == nullptr)
        return std::nullopt;
    auto it = index->find(key);
    if (it == index->end())
        return std::nullopt;
    const kinds::LinesTableColumn& column = *it->second;
    // Empty and "auto" both mean the default text, so format_column_value is only reached with an
    // explicit word.
    if (!column.format || column.format->empty() || *column.format == "auto")
        return std::nullopt;
    return format_column_value(x, unit, *column.format, column.decimals);
}

std::string format_by_column(const ColumnIndex* index, std::string_view key, Unit unit, double x,
                             std::string fallback) {
    if (auto text = column_override(index, key, unit, x))
        return std::move(*text);
    return fallback;
}

std::string format_cents_by_column(const ColumnIndex* index, std::string_view key, double cents) {
    if (auto text = column_override(index, key, Unit::Centimes, cents))
        return std::move(*text);
    return format_euros_from_cents(cents);
}

} // namespace ormelis::donnees
