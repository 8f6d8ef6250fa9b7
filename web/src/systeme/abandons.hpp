#pragma once

#include "systeme/descripteur.hpp"
#include "systeme/erreur_systeme.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

// What a run leaves behind when it is killed outright (kill -9, a crash, a power cut): its
// browser's temporary folder, a file half written. The next run finds such things by a lock: a
// live run holds an flock on each of them for as long as it lives, and the system lets go of it
// when the process is gone, whatever its pid becomes. Only what this program names, owned by the
// user, with its lock free, is ever removed.
namespace ormelis::systeme {

// The lock file of a folder that lives as long as its run.
inline constexpr std::string_view nom_verrou_de_vie = ".vivant";

// Makes the lock file in `dossier` and holds its lock for as long as the descriptor lives. The
// file shows under its name only once it is locked, so that no look at the folder ever finds it
// free while its run lives.
[[nodiscard]] std::expected<Descripteur, ErreurSysteme>
poser_verrou_de_vie(const std::filesystem::path& dossier);

// Writes into the lock file (held as `verrou`) the process group of what the run started there:
// a browser that outlives its run for a moment may still write into the folder, so the folder
// stays until that group is gone too.
void noter_groupe(int verrou, pid_t groupe);

// Whether `fichier` is a file of the user's whose lock nobody holds: its run is gone.
[[nodiscard]] bool abandonne(const std::filesystem::path& fichier);

// Removes, with everything in them, the folders of `parent` whose name starts with `prefixe`,
// owned by the user, whose lock file (nom_verrou_de_vie) is there and free, and whose process
// group noted in it, if any, is gone. A folder without a lock file is left alone: it is not known
// to be ours, or not known to be dead. How many went.
std::size_t supprimer_dossiers_abandonnes(const std::filesystem::path& parent,
                                          std::string_view prefixe);

// Removes the temporary files of remplacer_fichier (fichier.hpp) that runs killed while they
// wrote left in `dossier`: plain files whose name est_nom_provisoire proves ours (its check),
// owned by the user, unlocked (their writer holds the lock while it writes). Each is removed while
// this holds its lock, so that no writer can take it meanwhile. How many went.
std::size_t supprimer_provisoires_abandonnes(const std::filesystem::path& dossier);

} // namespace ormelis::systeme
