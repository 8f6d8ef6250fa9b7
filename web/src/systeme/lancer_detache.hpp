#pragma once

#include <expected>
#include <span>
#include <string>
#include <sys/types.h>

namespace ormelis::systeme {

// Starts `programme` (searched in PATH when it holds no slash) with these arguments, without a
// shell, in a session of its own, and lets it go: nobody waits for it and it outlives us. The
// error is "posix_spawnp: system message".
[[nodiscard]] std::expected<pid_t, std::string>
lancer_detache(const std::string& programme, std::span<const std::string> arguments);

} // namespace ormelis::systeme
