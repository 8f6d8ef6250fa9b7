#include "demarrage/restes.hpp"

#include "plateforme/dossier_donnees.hpp"
#include "systeme/abandons.hpp"
#include "vue/chromium.hpp"

#include <string_view>

namespace ormelis::demarrage {

namespace {

// A draft file's temporary name while it is written: a dot, then the draft file's own name
// ("morvelin:brouillon:…", or "morvelin:brouillon#…" for a key too long for a file name).
constexpr std::string_view prefixe_brouillon_provisoire = ".morvelin:brouillon";

} // namespace

void nettoyer_restes() {
    vue::supprimer_dossiers_navigateur_abandonnes();
    // Looked for where the data folder is, without making it.
    if (const auto donnees = plateforme::chemin_dossier_donnees())
        (void)systeme::supprimer_fichiers_abandonnes(*donnees / "etat",
                                                     prefixe_brouillon_provisoire);
}

} // namespace ormelis::demarrage
