#pragma once

// One input of the file-name rule's fuzz target, shared by the fuzzer and by the test that
// replays the inputs it kept. Whatever a household item's name holds, the name the rule makes is
// text that reads as it is: valid UTF-8, no control, bidirectional or zero-width character, none
// of the characters file systems refuse, no white space at either end, never hidden, safe to
// write as one entry of a folder, and the same when the rule is applied again.

#include "systeme/texte.hpp"
#include "text/unicode.hpp"
#include "verdict.hpp"

#include <string>
#include <string_view>

namespace ormelis::fuzz {

namespace detail {

// The characters the rule must never leave, stated apart from the rule itself.
inline bool jamais_dans_un_nom(char32_t c) {
    const bool controle = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                      (c >= 0x2066 && c <= 0x2069);
    const bool largeur_nulle = (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
    return controle || bidi || largeur_nulle ||
           std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
}

} // namespace detail

inline Verdict nom_fichier_input(std::string_view nom) {
    const std::string fait = systeme::nom_de_fichier(nom);
    if (!text::is_utf8(fait))
        return "not UTF-8";
    for (std::size_t i = 0; i < fait.size();) {
        const auto [c, n] = text::code_point_at(fait, i);
        if (detail::jamais_dans_un_nom(c))
            return "a character that must go is left at byte " + std::to_string(i);
        i += n;
    }
    if (text::trim_white_space(fait) != fait)
        return "white space at an end";
    if (fait.starts_with('.'))
        return "a hidden file";
    if (systeme::nom_de_fichier(fait) != fait)
        return "the rule applied again changes the name";
    // The length is cut by the caller that adds the extension; only a name short enough to
    // carry one must come out safe as it stands.
    if (!fait.empty() && fait.size() + 4 <= systeme::NOM_MAX &&
        (!systeme::nom_de_fichier_sur(fait) || !systeme::nom_de_fichier_sur(fait + ".pdf")))
        return "the name is not safe to write";
    return std::nullopt;
}

} // namespace ormelis::fuzz
