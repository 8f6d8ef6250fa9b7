#pragma once

#include "systeme/erreur_systeme.hpp"

#include <expected>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace ormelis::systeme {

// Writes `contenu` to a new file beside `cible`, then renames it over `cible`: a reader sees the
// old file or the whole new one, never a part. `mode` goes through the umask as for open(2).
[[nodiscard]] std::expected<void, ErreurSysteme>
remplacer_fichier(const std::filesystem::path& cible, std::string_view contenu, mode_t mode = 0666);

} // namespace ormelis::systeme
