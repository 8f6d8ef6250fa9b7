#pragma once

// One input of the desktop entries' fuzz target, shared by the fuzzer and by the test that
// replays the inputs it kept. The text is read two ways:
// - as a desktop entry that another program wrote: its Exec line, once read, is written in our
//   Exec form and read again to the same arguments;
// - as the scheme's open command in the Windows form that reg stores: the desktop entry written
//   for it gives back, read as the desktop reads it, the very arguments of the command, and those
//   arguments joined in the Windows form split again to themselves.

#include "systeme/gestionnaire_zorv.hpp"
#include "verdict.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ormelis::fuzz {

inline Verdict bureau_input(std::string_view texte) {
    const systeme::EntreeBureau entree = systeme::lire_entree_bureau(texte);
    if (entree.exec) {
        if (auto arguments = systeme::lire_ligne_exec(*entree.exec)) {
            const std::string exec = systeme::ligne_exec(*arguments);
            auto relus = systeme::lire_ligne_exec(exec);
            if (!relus)
                return "an Exec line written does not read back: " + exec;
            if (*relus != *arguments)
                return "an Exec line written reads back otherwise: " + exec;
        }
    }

    const std::vector<std::string> arguments = systeme::decouper_ligne_windows(texte);
    const systeme::EntreeBureau notre =
        systeme::lire_entree_bureau(systeme::texte_entree_zorv(texte));
    if (!notre.exec || notre.cachee)
        return "our desktop entry has no Exec line, or is hidden";
    auto relus = systeme::lire_ligne_exec(*notre.exec);
    if (!relus)
        return "our Exec line does not read: " + *notre.exec;
    if (*relus != arguments)
        return "our Exec line reads otherwise than the command: " + *notre.exec;
    const std::string commande = systeme::joindre_ligne_windows(arguments);
    if (systeme::decouper_ligne_windows(commande) != arguments)
        return "a command joined splits otherwise: " + commande;
    return std::nullopt;
}

} // namespace ormelis::fuzz
