#include "systeme/texte.hpp"

#include <algorithm>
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

// Characters that change how a text reads without showing: the bidirectional marks, embeddings,
// overrides and isolates, and the zero-width space, joiners, word joiner and byte-order mark.
bool invisible(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0x200B && c <= 0x200D) || c == 0x2060 ||
           c == 0xFEFF;
}

bool interdit_dans_un_nom(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '*' || c == '/' || c == ':' ||
           c == '<' || c == '>' || c == '?' || c == '\\' || c == '|';
}

bool libre_dans_un_segment(unsigned char o) {
    return (o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o == '-' ||
           o == '.' || o == '_' || o == '~';
}

void ajouter_pourcent(std::string& sortie, unsigned char o) {
    sortie += '%';
    sortie += chiffre_hexa(o >> 4, Casse::Majuscules);
    sortie += chiffre_hexa(o & 0xF, Casse::Majuscules);
}

} // namespace

bool est_blanc(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

PointDeCode point_de_code_a(std::string_view texte, std::size_t i) {
    std::size_t faute = 0;
    if (const auto n = sequence_valide(texte, i, faute); n != 0)
        return {point_de_code(texte, i, n), n};
    return {U'\uFFFD', faute};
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
        const auto [c, n] = point_de_code_a(texte, debut);
        if (!est_blanc(c))
            break;
        debut += n;
    }
    std::size_t fin = texte.size();
    while (fin > debut) {
        // Step back to the start of the last code point.
        std::size_t d = fin - 1;
        while (d > debut && (static_cast<std::uint8_t>(texte[d]) & 0xC0) == 0x80)
            --d;
        const auto [c, n] = point_de_code_a(texte, d);
        if (n != fin - d || !est_blanc(c))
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

std::vector<std::string_view> lignes(std::string_view texte) {
    std::vector<std::string_view> r;
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        r.push_back(texte.substr(0, fin));
        if (fin == std::string_view::npos)
            break;
        texte.remove_prefix(fin + 1);
    }
    return r;
}

char minuscule_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string minuscules_ascii(std::string_view texte) {
    std::string r(texte);
    std::ranges::transform(r, r.begin(), minuscule_ascii);
    return r;
}

bool egal_sans_casse(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](char x, char y) { return minuscule_ascii(x) == minuscule_ascii(y); });
}

char chiffre_hexa(unsigned valeur, Casse casse) {
    static constexpr char minuscules[] = "0123456789abcdef";
    static constexpr char majuscules[] = "0123456789ABCDEF";
    return (casse == Casse::Minuscules ? minuscules : majuscules)[valeur & 0xF];
}

std::string en_hexa(std::span<const unsigned char> octets, Casse casse) {
    std::string texte;
    texte.reserve(octets.size() * 2);
    for (unsigned char o : octets) {
        texte += chiffre_hexa(o >> 4, casse);
        texte += chiffre_hexa(o & 0xF, casse);
    }
    return texte;
}

std::optional<std::vector<unsigned char>> depuis_hexa(std::string_view texte) {
    if (texte.size() % 2 != 0)
        return std::nullopt;
    const auto chiffre = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> octets;
    octets.reserve(texte.size() / 2);
    for (std::size_t i = 0; i < texte.size(); i += 2) {
        const int haut = chiffre(texte[i]);
        const int bas = chiffre(texte[i + 1]);
        if (haut < 0 || bas < 0)
            return std::nullopt;
        octets.push_back(static_cast<unsigned char>(haut * 16 + bas));
    }
    return octets;
}

std::string encoder_pourcent(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (char c : texte) {
        const auto o = static_cast<unsigned char>(c);
        if (libre_dans_un_segment(o))
            sortie += c;
        else
            ajouter_pourcent(sortie, o);
    }
    return sortie;
}

std::string segment_chemin(std::string_view identifiant) {
    if (identifiant != "." && identifiant != "..")
        return encoder_pourcent(identifiant);
    std::string sortie;
    for (char c : identifiant)
        ajouter_pourcent(sortie, static_cast<unsigned char>(c));
    return sortie;
}

std::string nom_de_fichier(std::string_view texte) {
    const std::string lu = utf8_avec_remplacement(texte);
    std::string propre;
    propre.reserve(lu.size());
    for (std::size_t i = 0; i < lu.size();) {
        const auto [c, n] = point_de_code_a(lu, i);
        if (interdit_dans_un_nom(c))
            propre.push_back(' ');
        else if (!invisible(c))
            propre.append(lu, i, n);
        i += n;
    }
    std::string_view net = sans_blancs(propre);
    while (net.starts_with('.'))
        net = sans_blancs(net.substr(1));
    return std::string(net);
}

bool nom_de_fichier_sur(std::string_view nom) {
    return !nom.empty() && nom.size() <= NOM_MAX && nom != "." && nom != ".." &&
           std::ranges::none_of(nom, [](char c) {
               const auto o = static_cast<unsigned char>(c);
               return c == '/' || c == '\\' || o < 0x20 || o == 0x7F;
           });
}

} // namespace ormelis::systeme
