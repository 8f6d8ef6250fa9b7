#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/types.h>

// What processes hold in memory, read from /proc: the press gives up on a piece before the
// program and its browser exhaust the machine, and the benchmark reports the peaks.
namespace ormelis::systeme {

// The resident memory of this program, in bytes (0 when unreadable).
[[nodiscard]] std::uint64_t memoire_du_programme();

// The sum of the resident memory of every process of the group `groupe` (a browser and its
// helpers), in bytes.
[[nodiscard]] std::uint64_t memoire_du_groupe(pid_t groupe);

// The group of a process from the text of its /proc/<pid>/stat: the fifth field, counted after
// the command's closing parenthesis (the command may hold blanks and parentheses).
[[nodiscard]] std::optional<pid_t> groupe_dans_stat(std::string_view stat);

// The physical memory of the machine, in bytes (0 when unknown).
[[nodiscard]] std::uint64_t memoire_physique();

} // namespace ormelis::systeme
