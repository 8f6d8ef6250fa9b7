#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The program's data folder and the designer's state files in it. Below the pass and the content
// cache, which both live in it.
namespace ormelis::plateforme {

// $XDG_DATA_HOME (else ~/.local/share), "Zorvane", "Ormelis"; created (mode 0700, with its
// missing parents) at every call. Nothing when there is no home or it cannot be created.
[[nodiscard]] std::optional<std::filesystem::path> dossier_donnees();

// Where the data folder is, made or not (nothing is created).
[[nodiscard]] std::optional<std::filesystem::path> chemin_dossier_donnees();

// The data folder, `sous_dossier`, then `nom` (nothing is created below the data folder).
// Nothing without a data folder, or when `nom` would not be one plain file directly inside
// `sous_dossier`: empty, "." or "..", or with "/", "\", NUL or another control character.
[[nodiscard]] std::optional<std::filesystem::path> fichier_de_donnees(std::string_view sous_dossier,
                                                                      std::string_view nom);

// The data folder, "etat", the key and ".json" (the folder is not created). Nothing without a
// data folder, or when that name would not be one plain file directly inside "etat": a key with
// "/", "\", NUL or another control character.
[[nodiscard]] std::optional<std::filesystem::path> fichier_etat(std::string_view cle);

} // namespace ormelis::plateforme
