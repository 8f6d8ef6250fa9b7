#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ormelis::systeme {

// Writes `contenu` to a fresh temporary file beside `cible` with exactly `mode` (whatever the
// umask), syncs it, then renames it over `cible`: readers see the old file or the new one whole.
// The error is "call: system message".
[[nodiscard]] std::expected<void, std::string>
ecrire_atomiquement(const std::filesystem::path& cible, std::string_view contenu, mode_t mode);

// Creates the missing folders of `dossier`, each new one with `mode`.
[[nodiscard]] std::expected<void, std::string> creer_dossiers(const std::filesystem::path& dossier,
                                                              mode_t mode);

// The whole file, or nothing when it does not exist; an error for any other failure.
[[nodiscard]] std::expected<std::optional<std::string>, std::string>
lire_fichier(const std::filesystem::path& chemin);

} // namespace ormelis::systeme
