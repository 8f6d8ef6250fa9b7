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

// A chunk whose one line is shared out between sheets: its line's id and how many sheets it takes.
struct PartageRapport {
    std::size_t morceau = 0;
    std::optional<std::string> ligne;
    std::size_t feuilles = 0;

    bool operator==(const PartageRapport&) const = default;
};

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
    // The chunks whose line is shared out between sheets, in chunk order.
    std::vector<PartageRapport> partages{};
    // Why the press refused the layout, naming the line to blame, when it knows.
    std::optional<std::string> refus{};

    bool operator==(const RapportPagination&) const = default;
};

// Whether the measurements settled and every sheet passed the check.
enum class Convergence : unsigned char { Non, Oui };

// `morceaux`: runs of `lignes`.
[[nodiscard]] RapportPagination
rapport(Convergence convergence, std::uint32_t passes, std::span<const donnees::FlatLine> lignes,
        std::span<const ChunkRange> morceaux, const Mesures& mesures,
        std::vector<VerdictFeuille> controle = {}, std::span<const Partage> partages = {},
        std::optional<std::string> refus = std::nullopt);

// The report as one JSON object, members in byte order of their names (budget, controle,
// converge, decoupage, hauteurs, partages, passes, refus); the members of the budget, of each
// verdict (depassement, entiere, feuille, ligne, morceau, partie) and of each shared chunk
// (feuilles, ligne, morceau) likewise. What only a shared line brings (`partages`, a verdict's
// `partie`) and `refus` are written only when there are some.
[[nodiscard]] std::string texte_rapport(const RapportPagination& rapport);

} // namespace ormelis::presse
