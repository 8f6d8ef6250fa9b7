#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ormelis::systeme {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD (as a lossy decoder does:
// the longest valid prefix of a broken sequence counts as one fault).
[[nodiscard]] std::string utf8_avec_remplacement(std::string_view octets);

// One character of valid UTF-8 text: its code point and its length in bytes.
struct PointDeCode {
    char32_t valeur;
    std::size_t longueur;
};

// The character that starts at byte `i` of valid UTF-8 text.
[[nodiscard]] PointDeCode point_de_code_a(std::string_view texte, std::size_t i);

// True when the bytes are valid UTF-8 throughout.
[[nodiscard]] bool est_utf8(std::string_view octets);

// The text without the Unicode white space at both ends.
[[nodiscard]] std::string_view sans_blancs(std::string_view texte);

// The text without the Unicode white space at its end.
[[nodiscard]] std::string_view sans_blancs_a_la_fin(std::string_view texte);

} // namespace ormelis::systeme
