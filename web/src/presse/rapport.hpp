#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"
#include "presse/mesure.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The pagination report that the print view publishes in the web view's document for the print
// screen, at the end of the press's loop: whether the measurements settled, and the cut.
namespace ormelis::presse {

struct RapportPagination {
    // True when the last two passes measured the same and every sheet passed the check.
    bool converge = false;
    std::uint32_t passes = 0;
    // The ids of each chunk's lines, chunk by chunk; lines without an id are left out.
    std::vector<std::vector<std::string>> decoupage;
    std::map<std::string, double> hauteurs;
    std::optional<Budget> budget;
    // The check of each sheet that shows lines, on the pages the last pass measured.
    std::vector<VerdictFeuille> controle;

    bool operator==(const RapportPagination&) const = default;
};

// Whether the measurements settled and every sheet passed the check.
enum class Convergence : unsigned char { Non, Oui };

// `morceaux`: runs of `lignes`.
[[nodiscard]] RapportPagination rapport(Convergence convergence, std::uint32_t passes,
                                        std::span<const donnees::FlatLine> lignes,
                                        std::span<const ChunkRange> morceaux,
                                        const Mesures& mesures,
                                        std::vector<VerdictFeuille> controle = {});

// The report as one JSON object, members in byte order of their names (budget, controle,
// converge, decoupage, hauteurs, passes); the members of the budget and of each verdict
// (depassement, entiere, feuille, ligne, morceau) likewise.
[[nodiscard]] std::string texte_rapport(const RapportPagination& rapport);

} // namespace ormelis::presse
