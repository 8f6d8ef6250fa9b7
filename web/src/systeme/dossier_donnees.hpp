#pragma once

#include <filesystem>
#include <optional>

// Where the user's own folders are on this desktop. Nothing here creates anything.
namespace ormelis::systeme {

// The user's home: $HOME, else the home that the password database gives.
[[nodiscard]] std::optional<std::filesystem::path> dossier_personnel();

// Roaming application data: $XDG_DATA_HOME when it is absolute, else ~/.local/share.
[[nodiscard]] std::optional<std::filesystem::path> racine_donnees_application();

// The user's configuration: $XDG_CONFIG_HOME when it is absolute, else ~/.config.
[[nodiscard]] std::optional<std::filesystem::path> racine_configuration();

} // namespace ormelis::systeme
