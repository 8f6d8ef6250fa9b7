/*
 * Sweeps what killed runs left behind. It first removes abandoned browser folders. It then lists
 * every folder the program writes by rename and removes abandoned temporary files in each one. The
 * list comes from the registry locations, the key file, the data subfolders and the export
 * folders.
 */
#include "demarrage/restes.hpp"

#include "plateforme/dossier_donnees.hpp"
#include "systeme/abandons.hpp"
#include "systeme/cle_utilisateur.hpp"
#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/registre.hpp"
#include "vue/chromium.hpp"

#include <algorithm>
#include <optional>

namespace ormelis::demarrage {

namespace fs = std::filesystem;

std::vector<fs::path> dossiers_ecrits_par_renommage() {
    std::vector<fs::path> dossiers;
    // Skips absent paths, empty paths and paths already listed, so a folder named by two sources
    // is swept only once.
    auto ajouter = [&](const std::optional<fs::path>& dossier) {
        if (dossier && !dossier->empty() && std::ranges::find(dossiers, *dossier) == dossiers.end())
            dossiers.push_back(*dossier);
    };
    if (const auto ou = systeme::emplacements_registre()) {
        // The registry file's own folder, the applications folder under the data folder, and the
        // config folder.
        ajouter(ou->fichier().parent_path());
        ajouter(ou->donnees / "applications");
        ajouter(ou->config);
        // A list kept elsewhere behind a link is rewritten where it lives.
        if (const auto cible = systeme::destination_du_lien(ou->config / "mimeapps.list"))
            ajouter(cible->parent_path());
    }
    // The folder of the key file.
    if (const auto cle = systeme::fichier_cle())
        ajouter(cle->parent_path());
    if (const auto donnees = plateforme::chemin_dossier_donnees())
        for (const char* sous_dossier : {"etat", "session", "contenu"})
            ajouter(*donnees / sous_dossier);
    // Exports and PDFs: Downloads, Documents, else the home folder.
    ajouter(systeme::dossier_telechargements());
    ajouter(systeme::dossier_documents());
    ajouter(systeme::dossier_profil());
    return dossiers;
}

void nettoyer_restes() {
    vue::supprimer_dossiers_navigateur_abandonnes();
    for (const auto& dossier : dossiers_ecrits_par_renommage())
        (void)systeme::supprimer_provisoires_abandonnes(dossier);
}

} // namespace ormelis::demarrage
