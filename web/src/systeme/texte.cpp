/*
 * Applies the shared text rules: splitting text into lines, ASCII lower-casing, hexadecimal
 * encoding and decoding, percent-encoding, and turning outside text into a file name.
 * Percent-encoding goes byte by byte through libre_dans_un_segment and ajouter_pourcent, and
 * segment_chemin also calls ajouter_pourcent for the two dot segments. nom_de_fichier first
 * replaces invalid UTF-8 with the core's decoder. It then walks the text one code point at a time,
 * using the two private predicates to blank forbidden characters and drop invisible ones, and
 * finally trims blanks and leading dots.
 */
#include "systeme/texte.hpp"

#include "text/unicode.hpp"

#include <algorithm>
#include <cstddef>

namespace ormelis::systeme {

namespace {

// Characters that change how a text reads without showing: the bidirectional marks, embeddings,
// overrides and isolates, and the zero-width space, joiners, word joiner and byte-order mark.
bool invisible(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0x200B && c <= 0x200D) || c == 0x2060 ||
           c == 0xFEFF;
}

// Tested on code points, not bytes: the C0 controls, DEL, the C1 range, and the characters the
// header lists as refused by common file systems. nom_de_fichier makes each of these a blank.
bool interdit_dans_un_nom(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '*' || c == '/' || c == ':' ||
           c == '<' || c == '>' || c == '?' || c == '\\' || c == '|';
}

// Tested on bytes, so every byte of a multi-byte UTF-8 sequence, being 0x80 or above, is escaped.
bool libre_dans_un_segment(unsigned char o) {
    return (o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o == '-' ||
           o == '.' || o == '_' || o == '~';
}

// High nibble first: byte 0x2F gives "%2F".
void ajouter_pourcent(std::string& sortie, unsigned char o) {
    sortie += '%';
    sortie += chiffre_hexa(o >> 4, Casse::Majuscules);
    sortie += chiffre_hexa(o & 0xF, Casse::Majuscules);
}

} // namespace

std::vector<std::string_view> lignes(std::string_view texte) {
    std::vector<std::string_view> r;
    // Stops as soon as the remainder is empty. So "a\n" yields only "a", "" yields nothing, and
    // "a\n\nb" yields "a", "" and "b".
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        // With no newline left, fin is npos and substr takes the rest as the last line.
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
    // valeur & 0xF keeps any input inside the 16-entry table: 26 gives 'a' in lower case.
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
    // An odd length cannot be whole bytes, so "abc" is refused before any digit is read.
    if (texte.size() % 2 != 0)
        return std::nullopt;
    // Only lower-case digits are accepted: "ab" gives one byte 0xAB, while "AB" gives nothing.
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
        // Example: "7f" gives 7 * 16 + 15 = 127.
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
    // Only the exact texts "." and ".." get the extra escape. "..a" goes through encoder_pourcent
    // with its dots left plain, since '.' is free in a segment.
    if (identifiant != "." && identifiant != "..")
        return encoder_pourcent(identifiant);
    std::string sortie;
    // ".." becomes "%2E%2E".
    for (char c : identifiant)
        ajouter_pourcent(sortie, static_cast<unsigned char>(c));
    return sortie;
}

std::string nom_de_fichier(std::string_view texte) {
    const std::string lu = text::utf8_with_replacement(texte);
    std::string propre;
    propre.reserve(lu.size());
    for (std::size_t i = 0; i < lu.size();) {
        const auto [c, n] = text::code_point_at(lu, i);
        // A forbidden character becomes a blank rather than vanishing, so "a/b" reads "a b".
        // Invisible characters are dropped outright.
        if (interdit_dans_un_nom(c))
            propre.push_back(' ');
        else if (!invisible(c))
            propre.append(lu, i, n);
        i += n;
    }
    std::string_view net = text::trim_white_space(propre);
    // Each leading dot is removed and the rest trimmed again, so ". . .x" ends as "x", and a text
    // of only dots and blanks ends empty.
    while (net.starts_with('.'))
        net = text::trim_white_space(net.substr(1));
    return std::string(net);
}

bool nom_de_fichier_sur(std::string_view nom) {
    // Checked on bytes: bytes 0x80 and above pass, so UTF-8 names are accepted, and NOM_MAX counts
    // bytes, not characters.
    return !nom.empty() && nom.size() <= NOM_MAX && nom != "." && nom != ".." &&
           std::ranges::none_of(nom, [](char c) {
               const auto o = static_cast<unsigned char>(c);
               return c == '/' || c == '\\' || o < 0x20 || o == 0x7F;
           });
}

} // namespace ormelis::systeme
