#include "systeme/environnement.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
// environ, as the C library declares it: a declaration of our own would clash with its own in a
// unity group where another file includes this header.
#include <unistd.h>

namespace ormelis::systeme {

const char* variable_environnement(const char* nom) {
    return std::getenv(nom);
}

bool variable_non_vide(const char* nom) {
    const char* valeur = variable_environnement(nom);
    return valeur != nullptr && valeur[0] != '\0';
}

void retirer_variable_environnement(const char* nom) {
    ::unsetenv(nom);
}

Environnement::Environnement(std::span<const std::string> variables)
    : variables_(variables.begin(), variables.end()) {
    for (auto& v : variables_)
        envp_.push_back(v.data());
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entree = *e;
        const bool remplacee = std::ranges::any_of(variables_, [&](const std::string& v) {
            return entree.starts_with(std::string_view(v).substr(0, v.find('=') + 1));
        });
        if (!remplacee)
            envp_.push_back(*e);
    }
    envp_.push_back(nullptr);
}

} // namespace ormelis::systeme
