#pragma once

#include "kinds/template.hpp"
#include "paginate.hpp"
#include "piece_data.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The sample sheets of a piece: before its lines are cut, the print view lays out one row of
// each kind of row the piece holds, on sheets like the ones it will print. From them the page
// learns the typography and the room of the sheets, and lays every other line in a copy of the
// row of its kind: the first cut then comes from heights that are those of the sheets, and the
// sheets are laid out once, where they print.
namespace ormelis::presse {

// What decides a row's look besides its text: a heading and its level, a note and the level of
// the heading it stands under (its indent), or a priced line.
[[nodiscard]] std::vector<std::string> formes(std::span<const donnees::FlatLine> lignes);

// The text of the line that its row's widest cell shows: its label.
[[nodiscard]] std::string designation(const donnees::FlatLine& ligne);

// Whether the template prints chunks: it has an enabled "content" page.
[[nodiscard]] bool montre_des_morceaux(const kinds::Template& modele);

struct Etalon {
    // The sample's lines: the first line of each kind that has an id and a label to replace, a
    // note right after the heading it stands under; then twice a line alone, for a middle sheet
    // and a last one (whose closing blocks take room).
    std::vector<donnees::FlatLine> lignes;
    std::vector<ChunkRange> morceaux; // three: all the sample, then each line alone
};

// The sample of a piece whose template prints chunks on "content" pages; nothing when there is
// nothing to sample (no lines, or none with an id and a label) or no page to show it on.
[[nodiscard]] std::optional<Etalon> etalon(const kinds::Template& modele,
                                           std::span<const donnees::FlatLine> lignes);

// For the lines that no sheet shows by their id: the id of a shown line of the same kind, whose
// row the page copies, and the label of that line, which the copy's text replaces.
struct Gabarits {
    std::vector<std::optional<std::string>> par_ligne;
    std::map<std::string, std::string> textes;
};

// `montree(i)`: whether a sheet shows line i by its id.
[[nodiscard]] Gabarits gabarits(std::span<const donnees::FlatLine> lignes,
                                const std::function<bool(std::size_t)>& montree);

} // namespace ormelis::presse
