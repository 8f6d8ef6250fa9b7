#pragma once

// One input of the registry's fuzz target, shared by the fuzzer and by the test that replays the
// inputs it kept. The text is read as the store file that the platform's programs share, and as
// a key name as reg takes one (a link's host ends up in one). A store that reads is written, read
// again and written again to the same text and keys; a key name that reads is written and read
// again to the same parts.

#include "systeme/magasin_registre.hpp"
#include "systeme/registre.hpp"
#include "verdict.hpp"

#include <string>
#include <string_view>

namespace ormelis::fuzz {

inline Verdict registre_input(std::string_view texte) {
    if (auto cles = systeme::lire_texte_magasin(texte)) {
        const std::string ecrit = systeme::texte_magasin(*cles);
        auto relues = systeme::lire_texte_magasin(ecrit);
        if (!relues)
            return "a store written does not read back: " + relues.error();
        if (*relues != *cles)
            return "a store written reads back otherwise";
        if (systeme::texte_magasin(*relues) != ecrit)
            return "a store written, read and written again, differs";
    }
    if (auto cle = systeme::lire_nom_cle(texte)) {
        std::string nom = "HKCU";
        if (!cle->parties.empty())
            nom += "\\" + cle->texte();
        auto relue = systeme::lire_nom_cle(nom);
        if (!relue)
            return "a key name written does not read back: " + nom;
        if (*relue != *cle)
            return "a key name written reads back otherwise: " + nom;
        for (const std::string& partie : cle->parties)
            if (partie.empty() || partie.find('\\') != std::string::npos)
                return "a key part is empty or holds a backslash";
    }
    return std::nullopt;
}

} // namespace ormelis::fuzz
