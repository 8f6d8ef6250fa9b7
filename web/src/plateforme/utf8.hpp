#pragma once

#include <string>
#include <string_view>

namespace ormelis::plateforme {

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one replacement for each
// maximal part of a sequence that cannot be completed (as browsers decode).
[[nodiscard]] std::string utf8_avec_remplacement(std::string_view octets);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms, nothing past
// U+10FFFF).
[[nodiscard]] bool utf8_valide(std::string_view octets);

} // namespace ormelis::plateforme
