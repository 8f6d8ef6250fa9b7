#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text rules the program applies in more than one place: lines, ASCII case, hexadecimal
// digits, percent-encoding and the safe file name. Each has one home here; UTF-8 and white space
// have theirs in the core (text/unicode.hpp).
namespace ormelis::systeme {

// ---- Lines ----

// The lines of a text, cut at each "\n", which no line keeps (a "\r" before it stays); a "\n" at
// the end starts no empty line, and an empty text has none.
[[nodiscard]] std::vector<std::string_view> lignes(std::string_view texte);

// ---- ASCII case ----

// A to Z made lower case; every other byte, UTF-8 ones included, as it is.
[[nodiscard]] char minuscule_ascii(char c);
[[nodiscard]] std::string minuscules_ascii(std::string_view texte);
[[nodiscard]] bool egal_sans_casse(std::string_view a, std::string_view b);

// ---- Hexadecimal ----

enum class Casse : unsigned char { Minuscules, Majuscules };

// The digit of a value from 0 to 15.
[[nodiscard]] char chiffre_hexa(unsigned valeur, Casse casse);

// Each byte as two digits.
[[nodiscard]] std::string en_hexa(std::span<const unsigned char> octets, Casse casse);

// Two lower-case digits a byte, as en_hexa writes them; nothing for any other text.
[[nodiscard]] std::optional<std::vector<unsigned char>> depuis_hexa(std::string_view texte);

// ---- Percent-encoding ----

// Every byte but ASCII letters, digits, "-", ".", "_" and "~" as "%" and two upper-case hex
// digits: a query value, or a path segment that is not a dot segment.
[[nodiscard]] std::string encoder_pourcent(std::string_view texte);

// The identifier as one path segment: encoder_pourcent, and the dots too when the identifier is
// "." or "..", so that nothing from outside can reach another path.
[[nodiscard]] std::string segment_chemin(std::string_view identifiant);

// ---- File names ----

// The one rule for a file name made from outside text (a household item's name): the text read as
// UTF-8, invalid bytes replaced; bidirectional controls and zero-width characters dropped, since
// they make a name read otherwise than it is (a right-to-left override turns the end of a name
// round, an extension included); control characters and the characters common file systems refuse
// (" * / : < > ? \ |) made blanks; white space trimmed at both ends; leading dots dropped, with the
// blanks among them, so that the name is never a hidden file, "." or "..". Empty when nothing is
// left.
[[nodiscard]] std::string nom_de_fichier(std::string_view texte);

// The longest file name the file systems take, in bytes.
inline constexpr std::size_t NOM_MAX = 255;

// A name that can only be one plain entry of the folder it is joined to: not empty, at most
// NOM_MAX bytes, not "." or "..", without "/", "\", NUL or another control character (DEL
// included).
[[nodiscard]] bool nom_de_fichier_sur(std::string_view nom);

} // namespace ormelis::systeme
