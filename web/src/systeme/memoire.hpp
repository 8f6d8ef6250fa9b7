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

// Sets the allocator up for a program that goes, print after print, through buffers of megabytes
// (sheets of HTML, edit batches, the web view's answers) between long quiet spells. Left as they
// are, the allocator's thresholds rise with the first large block freed, so that later ones are
// carved out of its arenas, one per thread that allocates, where what they leave free stays the
// program's: its resident memory grew by tens of megabytes a print while what it held in use
// stayed the same. Large blocks are mapped apart and given back when freed, and two arenas serve
// all the threads. Called first thing, before any thread starts.
void regler_l_allocateur();

// Gives back to the system what the allocator holds free, in every arena, once a large piece of
// work (a print) is over.
void rendre_la_memoire_liberee();

} // namespace ormelis::systeme
