/*
 * Validates or repairs UTF-8 by stepping through the bytes one sequence at a time. sequence()
 * gives each step's length, positive when the sequence is well formed and negated when it is not,
 * and both public functions share it.
 */
#include "plateforme/utf8.hpp"

namespace ormelis::plateforme {

namespace {

constexpr std::string_view remplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence that starts at `i`, or, when there is none, the length
// of its longest valid beginning (at least 1), negated.
int sequence(std::string_view s, std::size_t i) {
    const auto o = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = o(i);
    if (b < 0x80)
        return 1;
    int longueur = 0;
    // The second byte's range narrows for four leads: after E0 it must be A0..BF and after F0
    // 90..BF (no overlong forms), after ED 80..9F (no surrogates), and after F4 80..8F (nothing
    // past U+10FFFF).
    unsigned char bas = 0x80, haut = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        longueur = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        longueur = 3;
        if (b == 0xE0)
            bas = 0xA0;
        if (b == 0xED)
            haut = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        longueur = 4;
        if (b == 0xF0)
            bas = 0x90;
        if (b == 0xF4)
            haut = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k < longueur; ++k) {
        // A sequence cut by the end or by a bad byte at position k keeps its k-byte valid
        // beginning as a single error. For example, E2 82 at the end gives -2, and E2 41 gives -1,
        // so 41 is then read afresh as 'A'.
        if (i + static_cast<std::size_t>(k) >= s.size())
            return -k;
        const unsigned char c = o(i + static_cast<std::size_t>(k));
        const unsigned char min = k == 1 ? bas : 0x80;
        const unsigned char max = k == 1 ? haut : 0xBF;
        if (c < min || c > max)
            return -k;
    }
    return longueur;
}

} // namespace

std::string utf8_avec_remplacement(std::string_view octets) {
    std::string sortie;
    sortie.reserve(octets.size());
    for (std::size_t i = 0; i < octets.size();) {
        const int n = sequence(octets, i);
        if (n > 0) {
            sortie.append(octets.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            sortie.append(remplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return sortie;
}

bool utf8_valide(std::string_view octets) {
    for (std::size_t i = 0; i < octets.size();) {
        const int n = sequence(octets, i);
        if (n < 0)
            return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace ormelis::plateforme
