#pragma once

#include "piece_data.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

// How much work the print press takes on for one piece. Past a limit it gives up, says why in the
// print view and publishes that the layout did not settle, so that the print screen refuses to
// print instead of waiting while the program and its web view exhaust the machine.
namespace ormelis::presse {

// The most lines the press lays out, headings and notes counted with priced lines, since each is a
// row of the sheets: ten times the largest paper of the trade. Beyond it the web view's print
// grows past 2 GB and 40 seconds, and from 10,000 rows on its print to PDF at times never
// answers: the print screen would wait for ever.
inline constexpr std::size_t lignes_maximum = 5'000;

struct LimitesPresse {
    std::size_t lignes = lignes_maximum;
    // What the program and its web view may hold in memory together, in bytes, checked after
    // each measuring pass.
    std::uint64_t memoire = std::numeric_limits<std::uint64_t>::max();

    bool operator==(const LimitesPresse&) const = default;
};

// The program's limits: the lines above, and half of the machine's physical memory (4 GB when it
// is unknown). Tests provide their own through the UI context.
[[nodiscard]] LimitesPresse limites_du_programme();

// Why a piece of `lignes` lines (all its rows) is beyond the limits; nothing when it is not.
[[nodiscard]] std::optional<std::string> au_dela_des_lignes(std::size_t lignes,
                                                            const LimitesPresse& limites);

// The rows a piece lays out, as far as its text tells before any layout: each line once, and
// once more for each line break of its label. A line of thousands of text lines takes as long as
// as many rows from the first pass that reads it line by line; the time limits that grow with the
// piece count them from the start, and more once the cut shares lines out.
[[nodiscard]] std::size_t rangees_avant_mise_en_page(std::span<const donnees::FlatLine> lignes);

// Why `memoire` bytes held are beyond the limits; nothing when they are not.
[[nodiscard]] std::optional<std::string> au_dela_de_la_memoire(std::uint64_t memoire,
                                                               const LimitesPresse& limites);

} // namespace ormelis::presse
