#pragma once

// One input of the mimeapps.list fuzz target, shared by the fuzzer and by the test that replays
// the inputs it kept. The text is a user's mimeapps.list and, after its first NUL byte, a desktop
// id. With that id made the default of zorv:// links, the list names that id alone as the
// default, stays so when made again, and keeps every line it had but the defaults it replaced.

#include "systeme/gestionnaire_zorv.hpp"
#include "systeme/texte.hpp"
#include "text/unicode.hpp"
#include "verdict.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ormelis::fuzz {

namespace detail {

// An id as we write one: one desktop file name, nothing a list's syntax reads otherwise.
inline bool id_simple(std::string_view id) {
    const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    return !id.empty() && !blanc(id.front()) && !blanc(id.back()) &&
           id.find_first_of(";\n") == std::string_view::npos;
}

} // namespace detail

inline Verdict mimeapps_input(std::string_view entree) {
    const auto nul = entree.find('\0');
    const std::string_view texte = entree.substr(0, nul);
    const std::string_view id =
        nul == std::string_view::npos ? systeme::entree_zorv : entree.substr(nul + 1);
    (void)systeme::defauts_mimeapps(texte, systeme::type_mime_zorv);
    if (!detail::id_simple(id))
        return std::nullopt;

    const std::string liste = systeme::mimeapps_avec_defaut(texte, systeme::type_mime_zorv, id);
    const auto defauts = systeme::defauts_mimeapps(liste, systeme::type_mime_zorv);
    if (defauts != std::vector<std::string>{std::string(id)})
        return "the list does not name the id alone as the default";
    if (systeme::mimeapps_avec_defaut(liste, systeme::type_mime_zorv, id) != liste)
        return "the default made again changes the list";

    // Every line of the list but the zorv:// defaults it replaced is still there, in order.
    const auto avant = systeme::lignes(texte);
    const auto apres = systeme::lignes(liste);
    std::size_t j = 0;
    for (const std::string_view ligne : avant) {
        const auto egal = ligne.find('=');
        const bool defaut_zorv =
            egal != std::string_view::npos &&
            systeme::egal_sans_casse(text::trim_white_space(ligne.substr(0, egal)),
                                     systeme::type_mime_zorv);
        // A zorv:// default may go; whether it stayed says nothing of the other lines.
        if (defaut_zorv)
            continue;
        while (j < apres.size() && apres[j] != ligne)
            ++j;
        if (j == apres.size())
            return "a line of the list is lost: " + std::string(ligne);
        ++j;
    }
    return std::nullopt;
}

} // namespace ormelis::fuzz
