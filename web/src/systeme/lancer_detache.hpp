#pragma once

#include "systeme/erreur_systeme.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

namespace ormelis::systeme {

// Starts `programme` (searched in PATH when it holds no slash) with these arguments, without a
// shell, in a session of its own, and lets it go: nobody waits for it and it outlives us. Its
// environment is ours, with each "NAME=value" of `variables` in place of any of that name. The
// error is posix_spawnp's.
[[nodiscard]] std::expected<pid_t, ErreurSysteme>
lancer_detache(const std::string& programme, std::span<const std::string> arguments,
               std::span<const std::string> variables = {});

// The file that lancer_detache would start for `programme`: the name itself when it holds a slash
// (relative to the working folder), else the first executable of that name in PATH. Nothing when
// there is none.
[[nodiscard]] std::optional<std::filesystem::path> programme_trouve(const std::string& programme);

// Whether lancer_detache would start this very program: the file it would find is the running
// executable, whatever links, symbolic or hard, lead to it.
[[nodiscard]] bool est_ce_programme(const std::string& programme);

// Waits at most `delai` for a child started by lancer_detache to end. Once it has ended (and is
// reaped): its exit code, or 128 and the signal's number for one that a signal killed. Nothing
// while it still runs: it is then the caller's to reap, with recolter_plus_tard.
[[nodiscard]] std::optional<int> attendre_fin(pid_t pid, std::chrono::milliseconds delai);

// Reaps a detached child when it ends, on a thread of its own, so that a long-lived process
// leaves no zombie behind for each program it started.
void recolter_plus_tard(pid_t pid);

} // namespace ormelis::systeme
