#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The user's known folders, as the desktop names them. An unknown folder is std::nullopt; none of
// these functions creates anything.
namespace ormelis::systeme {

// The profile folder: $HOME, else the home that the password database gives.
[[nodiscard]] std::optional<std::filesystem::path> dossier_profil();

// Downloads and Documents, from XDG_DOWNLOAD_DIR and XDG_DOCUMENTS_DIR in user-dirs.dirs
// ($XDG_CONFIG_HOME, else ~/.config). Unknown when the file does not name the folder, names the
// home folder itself (the desktop's way of saying "none"), or names a folder that does not exist.
[[nodiscard]] std::optional<std::filesystem::path> dossier_telechargements();
[[nodiscard]] std::optional<std::filesystem::path> dossier_documents();

// Roaming application data: $XDG_DATA_HOME, else ~/.local/share (not checked to exist).
[[nodiscard]] std::optional<std::filesystem::path> dossier_donnees_itinerantes();

// The value of `cle` (such as "XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs file, with
// "$HOME" replaced by `profil`; the last assignment wins, as when the shell reads the file.
// Values that are neither "$HOME..." nor absolute are ignored.
[[nodiscard]] std::optional<std::filesystem::path>
valeur_user_dirs(std::string_view texte, std::string_view cle, const std::filesystem::path& profil);

} // namespace ormelis::systeme
