#pragma once

#include <filesystem>
#include <vector>

// What runs killed outright (kill -9, a crash, a power cut) left behind: their browsers' folders,
// and the temporary files of what they were replacing by a rename (the registry, the desktop
// entry and mimeapps.list, the key file, the pass, the content cache, drafts, exports, PDFs).
// Each is locked while its run lives (systeme/abandons.hpp), so a live run's are kept, whatever
// the pids became; a temporary file is known as ours by the check in its name, so a user's file
// of the same look is kept too.
namespace ormelis::demarrage {

// The folders where the program writes files by a rename, as the environment places them; those
// that do not exist are there all the same. None is created.
[[nodiscard]] std::vector<std::filesystem::path> dossiers_ecrits_par_renommage();

// Removes them; nothing else is touched. Every failure is silent.
void nettoyer_restes();

} // namespace ormelis::demarrage
