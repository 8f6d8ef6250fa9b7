/*
 * Picks the self-test mode by checking three environment variables in a fixed order.
 */
#include "demarrage/preuve.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace ormelis::demarrage {

Preuve choisir_preuve(const LireVariable& lire) {
    constexpr std::array<std::pair<const char*, Preuve>, 3> ordre{{
        {"ORMELIS_PREUVE_NAVIGATEUR", Preuve::Navigateur},
        {"ORMELIS_PREUVE_PONT", Preuve::Pont},
        {"ORMELIS_PREUVE_IMPRESSION", Preuve::Impression},
    }};
    // When several variables are "1", the first in this order wins; values such as "true" or "01"
    // count as off.
    for (const auto& [variable, preuve] : ordre) {
        const char* valeur = lire(variable);
        if (valeur != nullptr && std::string_view(valeur) == "1")
            return preuve;
    }
    return Preuve::Aucune;
}

} // namespace ormelis::demarrage
