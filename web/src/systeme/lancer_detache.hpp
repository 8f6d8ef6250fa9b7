#pragma once

#include "systeme/erreur_systeme.hpp"

#include <expected>
#include <span>
#include <string>
#include <sys/types.h>

namespace ormelis::systeme {

// Starts `programme` (searched in PATH when it holds no slash) with these arguments, without a
// shell, in a session of its own, and lets it go: nobody waits for it and it outlives us. The
// error is posix_spawnp's.
[[nodiscard]] std::expected<pid_t, ErreurSysteme>
lancer_detache(const std::string& programme, std::span<const std::string> arguments);

// Reaps a detached child when it ends, on a thread of its own, so that a long-lived process
// leaves no zombie behind for each program it started.
void recolter_plus_tard(pid_t pid);

} // namespace ormelis::systeme
