#include "systeme/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace ormelis::systeme {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 with `faute` set to the bytes that make up the
// broken sequence (at least 1), following the "maximal subpart" rule of lossy decoders.
std::size_t sequence_valide(std::string_view s, std::size_t i, std::size_t& faute) {
    const auto octet = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = octet(i);
    faute = 1;
    if (b0 < 0x80)
        return 1;
    std::size_t longueur = 0;
    std::uint8_t bas = 0x80;
    std::uint8_t haut = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        longueur = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        longueur = 3;
        if (b0 == 0xE0)
            bas = 0xA0;
        else if (b0 == 0xED)
            haut = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        longueur = 4;
        if (b0 == 0xF0)
            bas = 0x90;
        else if (b0 == 0xF4)
            haut = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < longueur; ++k) {
        if (i + k >= s.size())
            return faute = k, 0;
        const std::uint8_t b = octet(i + k);
        const std::uint8_t min = k == 1 ? bas : 0x80;
        const std::uint8_t max = k == 1 ? haut : 0xBF;
        if (b < min || b > max)
            return faute = k, 0;
    }
    return longueur;
}

// Decodes the code point of a valid sequence.
char32_t point_de_code(std::string_view s, std::size_t i, std::size_t longueur) {
    const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<std::uint8_t>(s[i + k]));
    };
    switch (longueur) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

bool est_blanc(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

PointDeCode point_de_code_a(std::string_view texte, std::size_t i) {
    const auto b0 = static_cast<std::uint8_t>(texte[i]);
    const std::size_t longueur = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    return {point_de_code(texte, i, longueur), longueur};
}

std::string utf8_avec_remplacement(std::string_view octets) {
    std::string texte;
    texte.reserve(octets.size());
    std::size_t i = 0;
    while (i < octets.size()) {
        std::size_t faute = 0;
        if (const auto n = sequence_valide(octets, i, faute); n != 0) {
            texte.append(octets.substr(i, n));
            i += n;
        } else {
            texte.append("\xEF\xBF\xBD");
            i += faute;
        }
    }
    return texte;
}

bool est_utf8(std::string_view octets) {
    std::size_t i = 0;
    while (i < octets.size()) {
        std::size_t faute = 0;
        const auto n = sequence_valide(octets, i, faute);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string_view sans_blancs(std::string_view texte) {
    // Works on whole code points from each end; the text is valid UTF-8 here (decoded lossily
    // before), so a sequence never straddles the cut.
    std::size_t debut = 0;
    while (debut < texte.size()) {
        std::size_t faute = 0;
        const auto n = sequence_valide(texte, debut, faute);
        if (n == 0 || !est_blanc(point_de_code(texte, debut, n)))
            break;
        debut += n;
    }
    std::size_t fin = texte.size();
    while (fin > debut) {
        // Step back to the start of the last code point.
        std::size_t d = fin - 1;
        while (d > debut && (static_cast<std::uint8_t>(texte[d]) & 0xC0) == 0x80)
            --d;
        std::size_t faute = 0;
        const auto n = sequence_valide(texte, d, faute);
        if (n != fin - d || !est_blanc(point_de_code(texte, d, n)))
            break;
        fin = d;
    }
    return texte.substr(debut, fin - debut);
}

std::string_view sans_blancs_a_la_fin(std::string_view texte) {
    const auto interieur = sans_blancs(texte);
    if (interieur.empty())
        return {};
    return texte.substr(0, static_cast<std::size_t>(interieur.data() - texte.data()) +
                               interieur.size());
}

} // namespace ormelis::systeme
