#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

// Files and folders that belong to the current user alone: the data folder, the session pass,
// the protection key. Errors are the system's own text ("Permission denied").
namespace ormelis::systeme {

// The system's text for an errno value.
[[nodiscard]] std::string texte_erreur_systeme(int code);

// Creates `dossier` and every missing parent with mode 0700; folders that already exist are left
// as they are. Fails when a component exists and is not a folder.
[[nodiscard]] std::expected<void, std::string>
creer_dossier_prive(const std::filesystem::path& dossier);

// The whole content of a file.
[[nodiscard]] std::expected<std::string, std::string>
lire_fichier(const std::filesystem::path& chemin);

// Writes `contenu` to a new file beside `cible` (created with `mode`, through the umask), then
// renames it over `cible`: a reader sees the old file or the whole new one, never a part.
[[nodiscard]] std::expected<void, std::string>
remplacer_fichier_prive(const std::filesystem::path& cible, std::string_view contenu,
                        mode_t mode = 0600);

} // namespace ormelis::systeme
