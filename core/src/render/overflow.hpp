#pragma once

#include "kinds/element_kind.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// How an element's box treats content that does not fit it.
namespace ormelis::render {

enum class OverflowStrategy : std::uint8_t { Clip, Grow, Carry, Split, Shrink };

std::string_view overflow_strategy_name(OverflowStrategy strategy);

// The strategy the element's kind gets when it names none (an element of no known kind clips).
// `height_mode` and `overflow_to_next_page` count for "totals" only.
OverflowStrategy default_overflow_strategy(std::optional<kinds::KindIndex> kind,
                                           const std::optional<std::string>& height_mode,
                                           std::optional<bool> overflow_to_next_page);

// The named strategy, else the kind's default; a name outside the five fails with
// "unknown overflow strategy: {name}".
[[nodiscard]] std::expected<OverflowStrategy, std::string>
overflow_strategy(std::optional<kinds::KindIndex> kind, const std::optional<std::string>& overflow,
                  const std::optional<std::string>& height_mode,
                  std::optional<bool> overflow_to_next_page);

} // namespace ormelis::render
