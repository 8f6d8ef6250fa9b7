#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"
#include "presse/mesure.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// The end of a measuring pass: whether the measurements settled, and the pagination report that
// the print view publishes in the web view's document for the print screen.
namespace ormelis::presse {

// The last pass runs with this count: at most eight passes follow the first.
inline constexpr std::uint32_t passes_maximum = 8;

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

// `morceaux`: runs of `lignes`.
[[nodiscard]] RapportPagination rapport(bool converge, std::uint32_t passes,
                                        std::span<const donnees::FlatLine> lignes,
                                        std::span<const ChunkRange> morceaux,
                                        const Mesures& mesures,
                                        std::vector<VerdictFeuille> controle = {});

// The report as one JSON object, members in byte order of their names (budget, controle,
// converge, decoupage, hauteurs, passes); the members of the budget and of each verdict
// (depassement, entiere, feuille, ligne, morceau) likewise.
[[nodiscard]] std::string texte_rapport(const RapportPagination& rapport);

// A cut of the piece's lines, and the measurements it was made from.
struct Decoupe {
    Mesures mesures;
    std::vector<ChunkRange> morceaux;

    bool operator==(const Decoupe&) const = default;
};

// Decided after a pass: publish this report, or measure once more (the sheets of a new cut, or
// the same sheets again). The sheets measured are settled when they are the cut of what they
// measured: the same measurements as the pass before, or measurements whose cut is the one on
// screen. Settled sheets publish only when the check found every sheet whole; a sheet with a row
// cut lowers its chunk's limit by the overflow for one more pass, unless its chunk holds a single
// line (nothing can leave it) or the passes are spent: then the report says the layout did not
// settle, and no PDF is written. A pass over the sample sheets never settles: it gives the
// heights the first cut is made from.
struct Publier {
    RapportPagination rapport;
};
struct Continuer {
    std::optional<Decoupe> suivante; // nothing: the sheets stay as they are
};
using Suite = std::variant<Publier, Continuer>;

// Which sheets a pass measured: the sample's, or those of the cut it was given.
enum class PagesMesurees : unsigned char { Etalon, Decoupe };

// `releve` was measured by the pass that ran with count `passe` on `pages`: the sample, or the
// sheets of `a_l_ecran`, the cut on screen (the sample's sheets come before any measurement: with
// them it is the empty cut of nothing measured). The new measurements are cut once, here: that cut
// is the report's, or the next pass's sheets.
[[nodiscard]] Suite apres_la_passe(std::span<const donnees::FlatLine> lignes,
                                   const ConfigDecoupe& config, Releve releve,
                                   const Decoupe& a_l_ecran, std::uint32_t passe,
                                   PagesMesurees pages = PagesMesurees::Decoupe);

} // namespace ormelis::presse
