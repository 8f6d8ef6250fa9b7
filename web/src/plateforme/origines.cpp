/*
 * Reads the editor and household origins from ORMELIS_ORIGINE and ORMELIS_MAISON at every call,
 * through the program's environment wrapper and UTF-8 check.
 */
#include "plateforme/origines.hpp"

#include "systeme/environnement.hpp"
#include "text/unicode.hpp"

namespace ormelis::plateforme {

namespace {

constexpr const char* origine_editeur_integree = "https://editeur.zorvane.fr";
constexpr const char* origine_maison_integree = "https://maison.zorvane.fr";

std::string origine(const char* variable, const char* integree) {
    const char* valeur = systeme::variable_environnement(variable);
    if (valeur == nullptr || !text::is_utf8(valeur))
        return integree;
    return valeur;
}

} // namespace

std::string origine_editeur() {
    return origine("ORMELIS_ORIGINE", origine_editeur_integree);
}

std::string origine_maison() {
    return origine("ORMELIS_MAISON", origine_maison_integree);
}

} // namespace ormelis::plateforme
