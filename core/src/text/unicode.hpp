#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode rules every layer reads text by: UTF-8 decoding and the White_Space property. Each
// has its one home here.
namespace ormelis::text {

// ---- UTF-8 ----

// The length (1 to 4) of the valid UTF-8 sequence that starts at byte `i` (below the text's
// size), or 0 when the bytes there are not one: cut short, overlong, a surrogate, above U+10FFFF,
// a stray byte.
[[nodiscard]] std::size_t utf8_sequence(std::string_view text, std::size_t i);

// One character of UTF-8 text: its code point and its length in bytes.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The character that starts at byte `i` (below the text's size). A sequence that is not valid
// UTF-8 reads as U+FFFD, as long as the bytes utf8_with_replacement replaces with one: so a reader
// stepping from character to character sees what the lossy decoding shows, and never reads past
// the end.
[[nodiscard]] CodePoint code_point_at(std::string_view text, std::size_t i);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD (as a lossy decoder does:
// the longest valid prefix of a broken sequence counts as one fault).
[[nodiscard]] std::string utf8_with_replacement(std::string_view bytes);

// True when the bytes are valid UTF-8 throughout.
[[nodiscard]] bool is_utf8(std::string_view bytes);

// ---- White space ----

// The White_Space property: the ASCII blanks and controls 9 to 13, NEL, no-break spaces, the
// spaces of U+2000 to U+200A, the line and paragraph separators, the ideographic space.
[[nodiscard]] bool is_white_space(char32_t c);

// The text without the white space at both ends.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// The text without the white space at its end.
[[nodiscard]] std::string_view trim_white_space_end(std::string_view text);

} // namespace ormelis::text
