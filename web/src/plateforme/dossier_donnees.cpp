/*
 * Builds paths in the program's data folder. chemin_dossier_donnees only locates the folder, while
 * dossier_donnees also creates it. fichier_de_donnees and fichier_etat place a checked file name
 * under a subfolder without creating that subfolder.
 */
#include "plateforme/dossier_donnees.hpp"

#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include <string>

namespace ormelis::plateforme {

namespace fs = std::filesystem;

std::optional<fs::path> chemin_dossier_donnees() {
    auto racine = systeme::dossier_donnees_itinerantes();
    if (!racine)
        return std::nullopt;
    return *racine / "Zorvane" / "Ormelis";
}

std::optional<fs::path> dossier_donnees() {
    auto dossier = chemin_dossier_donnees();
    if (!dossier || !systeme::creer_dossiers_manquants(*dossier, 0700))
        return std::nullopt;
    return dossier;
}

std::optional<fs::path> fichier_de_donnees(std::string_view sous_dossier, std::string_view nom) {
    // The name is checked before the data folder is created, so a rejected name creates nothing on
    // disk.
    if (!systeme::nom_de_fichier_sur(nom))
        return std::nullopt;
    auto dossier = dossier_donnees();
    if (!dossier)
        return std::nullopt;
    return *dossier / sous_dossier / nom;
}

std::optional<fs::path> fichier_etat(std::string_view cle) {
    return fichier_de_donnees("etat", std::string(cle) + ".json");
}

} // namespace ormelis::plateforme
