#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

// Why the press refuses a layout: the print screen's sentence for a layout that cannot print, then
// one that names the line to blame. The print screen shows it and the print self-test ends on it
// at once, so that the user knows which line to mend.
namespace ormelis::presse {

// How a refusal names line `i`: its number among the piece's lines, headings and notes counted,
// and the start of its text ("la ligne 12 (« Pose de carrelage… »)").
[[nodiscard]] std::string nom_de_ligne(std::span<const donnees::FlatLine> lignes, std::size_t i);

// Why no other cut can help a line that is still cut on its sheet.
enum class Cause : unsigned char {
    Aucune,         // no cut could: it is alone on its sheet
    Titre,          // a heading, which never breaks
    TexteIllisible, // its tallest cell is not its text (a long reference, say)
    LigneDeTexte,   // one line of its text alone is taller than a sheet's room
    AutresColonnes, // its other cells alone are taller than its sheet's room
};

// Why line `i`, alone on chunk `morceau` of the cut of `lignes` made from `mesures`, cannot be
// helped.
[[nodiscard]] Cause cause_du_refus(std::span<const donnees::FlatLine> lignes,
                                   const ConfigDecoupe& config, const Mesures& mesures,
                                   std::size_t morceau, std::size_t i);

// A sheet that still fails the check: the line whose row reaches out of it, when it is known,
// and by how much.
[[nodiscard]] std::string refus_de_feuille(std::span<const donnees::FlatLine> lignes,
                                           std::optional<std::size_t> ligne, std::int64_t feuille,
                                           double depassement, Cause cause);

// Measurements that did not settle: the first line whose height changed between the last two
// passes (both heights), or else the first line the last two cuts place apart.
[[nodiscard]] std::string refus_instable(std::span<const donnees::FlatLine> lignes,
                                         std::size_t ligne,
                                         std::optional<std::pair<double, double>> hauteurs);

// A shared line whose sheets do not read its whole text, in order.
[[nodiscard]] std::string refus_de_partage(std::span<const donnees::FlatLine> lignes,
                                           std::size_t ligne);

} // namespace ormelis::presse
