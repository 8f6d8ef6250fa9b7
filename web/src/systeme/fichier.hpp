#pragma once

#include "systeme/descripteur.hpp"
#include "systeme/erreur_systeme.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ormelis::systeme {

// Writes `contenu` to a new file beside `cible`, then renames it over `cible`: a reader sees the
// old file or the whole new one, never a part. `mode` goes through the umask as for open(2).
// The new file is locked while it is written, under a temporary name that says it is ours
// (est_nom_provisoire): one that a killed run leaves is known as such and unlocked.
[[nodiscard]] std::expected<void, ErreurSysteme>
remplacer_fichier(const std::filesystem::path& cible, std::string_view contenu, mode_t mode = 0666);

// What sets the temporary names of remplacer_fichier apart: a dot, the target's name (cut when
// long), this mark, twelve random lower-case letters and digits, a hyphen, and a check of all
// that comes before it (sixteen hexadecimal digits of its SHA-256). A start removes such files
// when a killed run left them: the check is what proves a name ours, since a user's own file of
// the same look ("~/Documents/.budget.ormelis-202401011") never has it.
inline constexpr std::string_view marque_provisoire = ".ormelis-";

// A new temporary name for a file that will replace `nom_cible`, random each time.
[[nodiscard]] std::string nom_provisoire(std::string_view nom_cible);

// Whether `nom` is such a temporary name, its check right.
[[nodiscard]] bool est_nom_provisoire(std::string_view nom);

// Takes the lock of the open file `fd` without waiting, and checks that it is still the file
// named `chemin`: false when another holds the lock, or when the name went (or now names another
// file) meanwhile.
[[nodiscard]] bool verrouiller_a_son_nom(int fd, const std::filesystem::path& chemin);

// The whole file.
[[nodiscard]] std::expected<std::string, ErreurSysteme>
lire_fichier(const std::filesystem::path& chemin);

// The whole file, or nothing when it does not exist.
[[nodiscard]] std::expected<std::optional<std::string>, ErreurSysteme>
lire_fichier_si_present(const std::filesystem::path& chemin);

// Opens for reading and writing the file `chemin`, made 0600 when it is missing, provided it is
// ours: a regular file of the effective user, not reached through a symbolic link. Another
// user's file of that name, or something else than a file, is refused (EPERM).
[[nodiscard]] std::expected<Descripteur, ErreurSysteme>
ouvrir_fichier_prive(const std::filesystem::path& chemin);

// Takes the exclusive lock of the open file `fd`, waiting for whoever holds it.
[[nodiscard]] std::expected<void, ErreurSysteme> verrouiller(int fd);

// Cuts the open file `fd` to nothing and sets its position back at its start.
[[nodiscard]] std::expected<void, ErreurSysteme> vider(int fd);

// What the symbolic link `lien` names, as it is written in the link.
[[nodiscard]] std::expected<std::string, ErreurSysteme>
cible_du_lien(const std::filesystem::path& lien);

// Where the symbolic link `lien` leads in the end, as a path free of links; nothing when `lien`
// is no link, or leads nowhere.
[[nodiscard]] std::optional<std::filesystem::path>
destination_du_lien(const std::filesystem::path& lien);

// Deletes the file; one that is already gone (or whose folder is) is not an error.
[[nodiscard]] std::expected<void, ErreurSysteme>
supprimer_fichier(const std::filesystem::path& chemin);

// Takes every permission of the group and of others from the folder, when it has any (a folder
// made before us with a looser mode): it becomes 0700.
[[nodiscard]] std::expected<void, ErreurSysteme>
reserver_au_proprietaire(const std::filesystem::path& dossier);

// Creates the missing folders of `dossier`, each new one with `mode` (through the umask); the
// folders that exist are left as they are. Fails when a part exists and is not a folder.
[[nodiscard]] std::expected<void, ErreurSysteme>
creer_dossiers_manquants(const std::filesystem::path& dossier, mode_t mode);

} // namespace ormelis::systeme
