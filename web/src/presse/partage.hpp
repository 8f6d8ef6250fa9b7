#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"
#include "presse/mesure.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A line taller than a sheet, shared out between as many sheets as its text needs: what the page
// read of its text, the copy of the line that each of its sheets shows, and the proof that those
// sheets read its whole text, in order.
namespace ormelis::presse {

// The text of a line's label as the page reads it once parsed: every line end a line feed.
[[nodiscard]] std::string texte_lu(const donnees::FlatLine& ligne);

// The text of each line that the page laid out line by line, by line index. A row's text counts
// only when it reads exactly the line's label: a row whose tallest cell is another (a long
// reference, say) gives nothing, since only a note's or a designation's text is shared out.
[[nodiscard]] std::map<std::size_t, TexteDeLigne>
textes_des_lignes(std::span<const donnees::FlatLine> lignes,
                  std::span<const TrancheBrute> tranches);

// A shared line and the copy of it that each of its sheets shows: the first with its run of text
// lines and every other cell, the next ones with their run alone. Its first sheet shows the lines
// of its chunk above its first copy (the headings that go with it, and what stands above them):
// `premiere` holds them, then that copy.
struct LignePartagee {
    std::size_t morceau = 0;
    std::size_t ligne = 0;
    std::vector<donnees::FlatLine> parties;
    std::vector<donnees::FlatLine> premiere{};

    bool operator==(const LignePartagee&) const = default;
};

[[nodiscard]] std::vector<LignePartagee> lignes_partagees(std::span<const donnees::FlatLine> lignes,
                                                          const Mesures& mesures,
                                                          std::span<const Partage> partages);

// The first shared line whose sheets, as the page read them in their order, do not show its parts
// one after the other, each reading its own text (something of it lost, twice or out of order);
// nothing when every one does. A line printed on several content pages starts again on each.
[[nodiscard]] std::optional<std::size_t>
premiere_ligne_mal_lue(std::span<const LignePartagee> partagees, std::span<const PartieBrute> lues);

} // namespace ormelis::presse
