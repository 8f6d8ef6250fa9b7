/*
 * Finds the user's home and the XDG data and configuration roots, creating nothing. Each root
 * takes its XDG variable only when that variable is absolute. Otherwise it falls back to
 * dossier_personnel's home plus the usual suffix, so a home that cannot be found leaves the root
 * unknown too.
 */
#include "systeme/dossier_donnees.hpp"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace ormelis::systeme {

namespace fs = std::filesystem;

namespace {

// The base-directory convention ignores a relative value as invalid.
std::optional<fs::path> variable_absolue(const char* nom) {
    const char* valeur = std::getenv(nom);
    if (valeur == nullptr || valeur[0] != '/')
        return std::nullopt;
    return fs::path(valeur);
}

} // namespace

std::optional<fs::path> dossier_personnel() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home);
    // sysconf gives -1 when the system sets no limit; the buffer then takes 16384 bytes.
    const long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string tampon(taille > 0 ? static_cast<std::size_t>(taille) : 16384, '\0');
    passwd entree{};
    passwd* resultat = nullptr;
    // A failed lookup, no entry for this uid, or an empty home directory all give nothing rather
    // than an empty path.
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &resultat) != 0 ||
        resultat == nullptr || resultat->pw_dir == nullptr || resultat->pw_dir[0] == '\0')
        return std::nullopt;
    return fs::path(resultat->pw_dir);
}

std::optional<fs::path> racine_donnees_application() {
    if (auto xdg = variable_absolue("XDG_DATA_HOME"))
        return xdg;
    auto personnel = dossier_personnel();
    if (!personnel)
        return std::nullopt;
    return *personnel / ".local" / "share";
}

std::optional<fs::path> racine_configuration() {
    if (auto xdg = variable_absolue("XDG_CONFIG_HOME"))
        return xdg;
    auto personnel = dossier_personnel();
    if (!personnel)
        return std::nullopt;
    return *personnel / ".config";
}

} // namespace ormelis::systeme
