#include "demarrage/renvois.hpp"

#include "systeme/appels.hpp"
#include "systeme/dossier_execution.hpp"
#include "systeme/fichier.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::demarrage {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Far more than a run's hand-offs ever take.
constexpr std::size_t taille_compte_max = 4096;

std::vector<std::int64_t> instants_lus(int fd) {
    std::string texte;
    char tampon[1024];
    while (texte.size() < taille_compte_max) {
        auto lu = systeme::lire(fd, tampon);
        if (!lu || *lu == 0)
            break;
        texte.append(tampon, *lu);
    }
    std::vector<std::int64_t> instants;
    std::string_view reste = texte;
    while (!reste.empty()) {
        const auto fin = reste.find('\n');
        const auto ligne = reste.substr(0, fin);
        reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
        std::int64_t instant = 0;
        const auto [p, e] = std::from_chars(ligne.data(), ligne.data() + ligne.size(), instant);
        if (e == std::errc{} && p == ligne.data() + ligne.size())
            instants.push_back(instant);
    }
    return instants;
}

} // namespace

Renvoi compter_renvoi(const fs::path& compte, std::chrono::system_clock::time_point maintenant) {
    auto fd = systeme::ouvrir_fichier_prive(compte);
    // Starts handing links on side by side count one after the other.
    if (!fd || !systeme::verrouiller(fd->get()))
        return Renvoi::SansCompte;

    const std::int64_t present =
        std::chrono::duration_cast<milliseconds>(maintenant.time_since_epoch()).count();
    // Times after now come from a clock set back, and no longer tell anything.
    std::vector<std::int64_t> recents;
    std::int64_t dernier = 0;
    for (const auto instant : instants_lus(fd->get()))
        if (instant <= present) {
            recents.push_back(instant);
            dernier = std::max(dernier, instant);
        }
    // The run is over once its last hand-off is that far behind: this one starts a new one.
    if (recents.empty() || present - dernier >= milliseconds(intervalle_renvois).count())
        recents.clear();
    if (recents.size() >= renvois_max)
        return Renvoi::TropRapproches;

    recents.push_back(present);
    std::string texte;
    for (const auto instant : recents)
        texte += std::to_string(instant) + "\n";
    if (!systeme::vider(fd->get()) || !systeme::ecrire_tout(fd->get(), texte))
        return Renvoi::SansCompte;
    return Renvoi::Permis;
}

std::optional<fs::path> fichier_compte_renvois() {
    constexpr const char* nom = "ormelis-renvois";
    if (const auto execution = systeme::dossier_execution())
        return *execution / nom;
    // Made private, or found so: a folder of that name that another user made first is not used.
    const fs::path repli = "/tmp/ormelis-" + std::to_string(systeme::utilisateur_effectif());
    if (!systeme::creer_dossiers_manquants(repli, 0700) || !systeme::dossier_prive(repli))
        return std::nullopt;
    return repli / nom;
}

Renvoi compter_renvoi_du_programme() {
    const auto compte = fichier_compte_renvois();
    if (!compte)
        return Renvoi::SansCompte;
    return compter_renvoi(*compte, std::chrono::system_clock::now());
}

} // namespace ormelis::demarrage
