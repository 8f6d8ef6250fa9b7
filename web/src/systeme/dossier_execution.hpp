#pragma once

#include <filesystem>
#include <optional>

// The user's runtime folder: private to the user, short of path, emptied at the end of the
// session. What lives only as long as a few starts of the program goes there (a count of recent
// hand-offs, a browser's folder when the temporary folder's path is too long for its sockets).
namespace ormelis::systeme {

// Whether `dossier` is itself a folder (not a link to one), the user's, that nobody else may
// enter or list.
[[nodiscard]] bool dossier_prive(const std::filesystem::path& dossier);

// $XDG_RUNTIME_DIR when it is an absolute path to a private folder; else the one the session
// manager makes, /run/user/<uid>, when it is private (for a program whose environment was
// cleared). Nothing otherwise; nothing is created.
[[nodiscard]] std::optional<std::filesystem::path> dossier_execution();

} // namespace ormelis::systeme
