/*
 * Resolves the user's known folders: the profile, Downloads and Documents from user-dirs.dirs, and
 * the roaming data root. dossier_utilisateur ties them together. It takes the profile, picks the
 * configuration folder and reads user-dirs.dirs there. It hands the text to valeur_user_dirs to
 * parse, then drops the home folder itself and anything that is not an existing folder.
 * valeur_user_dirs works on text alone, so it can be tested without touching the disk.
 */
#include "systeme/dossiers_connus.hpp"

#include "systeme/fichier.hpp"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace ormelis::systeme {

namespace {

namespace fs = std::filesystem;

// An XDG variable counts only when it holds an absolute path; a relative one is invalid.
std::optional<fs::path> variable_absolue(const char* nom) {
    const char* valeur = std::getenv(nom);
    if (valeur == nullptr || valeur[0] != '/')
        return std::nullopt;
    return fs::path(valeur);
}

// Normalising makes "/home/u/" and "/home/u" compare equal: a trailing separator leaves an empty
// filename, so the parent is taken; "/" has no relative path and is kept as it is.
fs::path sans_barre_finale(const fs::path& p) {
    auto n = p.lexically_normal();
    if (n.has_relative_path() && !n.has_filename())
        n = n.parent_path();
    return n;
}

std::optional<fs::path> dossier_utilisateur(std::string_view cle) {
    const auto profil = dossier_profil();
    if (!profil)
        return std::nullopt;
    const fs::path config = variable_absolue("XDG_CONFIG_HOME").value_or(*profil / ".config");
    const auto texte = lire_fichier(config / "user-dirs.dirs");
    if (!texte)
        return std::nullopt;
    auto dossier = valeur_user_dirs(*texte, cle, *profil);
    // A value equal to the profile, even one written with a trailing slash, is the desktop's way
    // of saying "none", so it gives nothing.
    if (!dossier || sans_barre_finale(*dossier) == sans_barre_finale(*profil))
        return std::nullopt;
    std::error_code erreur;
    // With the error_code, is_directory does not throw; an error counts as "not a folder".
    if (!fs::is_directory(*dossier, erreur))
        return std::nullopt;
    return dossier;
}

} // namespace

std::optional<fs::path> dossier_profil() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home);
    // sysconf gives -1 when the system sets no limit; the buffer then takes 16384 bytes.
    long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(taille > 0 ? static_cast<std::size_t>(taille) : 16384);
    passwd entree{};
    passwd* resultat = nullptr;
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &resultat) != 0 ||
        resultat == nullptr || resultat->pw_dir == nullptr || resultat->pw_dir[0] == '\0')
        return std::nullopt;
    return fs::path(resultat->pw_dir);
}

std::optional<fs::path> dossier_telechargements() {
    return dossier_utilisateur("XDG_DOWNLOAD_DIR");
}

std::optional<fs::path> dossier_documents() {
    return dossier_utilisateur("XDG_DOCUMENTS_DIR");
}

std::optional<fs::path> dossier_donnees_itinerantes() {
    if (auto donnees = variable_absolue("XDG_DATA_HOME"))
        return donnees;
    const auto profil = dossier_profil();
    if (!profil)
        return std::nullopt;
    return *profil / ".local" / "share";
}

std::optional<fs::path> valeur_user_dirs(std::string_view texte, std::string_view cle,
                                         const fs::path& profil) {
    std::optional<fs::path> trouve;
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        // On the last line without a newline, find gives npos, so the whole rest is consumed and
        // the loop ends after it.
        texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);

        while (!ligne.empty() && (ligne.front() == ' ' || ligne.front() == '\t'))
            ligne.remove_prefix(1);
        // The key must be followed directly by =": a longer name such as XDG_DOWNLOAD_DIR2, a
        // space before '=', or a line starting with '#' is skipped.
        if (!ligne.starts_with(cle) || ligne.substr(cle.size()).rfind("=\"", 0) != 0)
            continue;
        ligne.remove_prefix(cle.size() + 2);

        // The file is shell syntax: a double-quoted value where \ escapes the next character.
        std::string valeur;
        bool ferme = false;
        for (std::size_t i = 0; i < ligne.size(); ++i) {
            // A backslash at the very end of the line has nothing to escape, so it falls through
            // and is kept as an ordinary character.
            if (ligne[i] == '\\' && i + 1 < ligne.size()) {
                valeur += ligne[++i];
            } else if (ligne[i] == '"') {
                ferme = true;
                break;
            } else {
                valeur += ligne[i];
            }
        }
        // A value whose closing quote is missing is dropped, and any earlier assignment stays in
        // force.
        if (!ferme)
            continue;
        if (valeur == "$HOME")
            trouve = profil;
        else if (valeur.starts_with("$HOME/"))
            trouve = profil / valeur.substr(6);
        else if (valeur.starts_with('/'))
            trouve = fs::path(valeur);
    }
    return trouve;
}

} // namespace ormelis::systeme
