/*
 * Converts overflow strategies to and from their stored names and picks the strategy an element's
 * kind gets by default. The name table is laid out in enumerator order, so a strategy's underlying
 * value indexes its name and a matching index casts back to the strategy. overflow_strategy uses
 * the kind's default only when no name is given; a name that matches none fails instead of falling
 * back.
 */
#include "render/overflow.hpp"

#include <array>
#include <fmt/format.h>

namespace ormelis::render {

namespace {

// The order must stay Clip, Grow, Carry, Split, Shrink, because both lookups treat the index as
// the enum's underlying value.
constexpr std::array<std::string_view, 5> strategy_names = {"clip", "grow", "carry", "split",
                                                            "shrink"};

} // namespace

std::string_view overflow_strategy_name(OverflowStrategy strategy) {
    return strategy_names[static_cast<std::size_t>(strategy)];
}

OverflowStrategy default_overflow_strategy(std::optional<kinds::KindIndex> kind,
                                           const std::optional<std::string>& height_mode,
                                           std::optional<bool> overflow_to_next_page) {
    using kinds::KindIndex;
    if (!kind)
        return OverflowStrategy::Clip;
    if (kinds::is_lines_table_kind(*kind))
        return OverflowStrategy::Split;
    // For totals, overflow_to_next_page set to true wins over the height mode: "fixed" with true
    // still gives Split. Without it, "fixed" clips and any other or absent mode grows.
    if (*kind == KindIndex::Totals) {
        if (overflow_to_next_page == true)
            return OverflowStrategy::Split;
        if (height_mode == "fixed")
            return OverflowStrategy::Clip;
        return OverflowStrategy::Grow;
    }
    if (*kind == KindIndex::DocumentInfo || *kind == KindIndex::FirstPageContent)
        return OverflowStrategy::Grow;
    return OverflowStrategy::Clip;
}

std::expected<OverflowStrategy, std::string>
overflow_strategy(std::optional<kinds::KindIndex> kind, const std::optional<std::string>& overflow,
                  const std::optional<std::string>& height_mode,
                  std::optional<bool> overflow_to_next_page) {
    if (!overflow)
        return default_overflow_strategy(kind, height_mode, overflow_to_next_page);
    // The match is exact and case-sensitive, so "Clip" fails.
    for (std::size_t i = 0; i < strategy_names.size(); ++i)
        if (*overflow == strategy_names[i])
            return static_cast<OverflowStrategy>(i);
    return std::unexpected(fmt::format("unknown overflow strategy: {}", *overflow));
}

} // namespace ormelis::render
