#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"
#include "presse/mesure.hpp"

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
    PlaceReduite,   // one of its sheets has less room than a line of its text needs
    Bords,          // a line of its text fits, but not with the row's paddings and rules
    AutresColonnes, // its other cells alone are taller than its sheet's room
};

// The cause, and for its text the figures of the sheet of the line where it stands.
struct Pourquoi {
    Cause cause = Cause::Aucune;
    Empechement empechement{};
    double bords = 0;           // what the row draws around its text lines
    double dessus = 0;          // the lines above it on its first sheet
    bool que_des_titres = true; // those lines are headings only
    // The column to blame, when the page named it: the tallest cell that is not the text, or the
    // tallest of the other cells.
    std::string colonne{};

    bool operator==(const Pourquoi&) const = default;
};

// Why line `i`, the last of chunk `morceau` of the cut of `lignes` made from `mesures`, which
// starts at line `premiere` (`i` alone, or after the lines above it on its first sheet), cannot
// be helped.
[[nodiscard]] Pourquoi cause_du_refus(std::span<const donnees::FlatLine> lignes,
                                      const ConfigDecoupe& config, const Mesures& mesures,
                                      std::size_t morceau, std::size_t premiere, std::size_t i);

// A line that no sheet can hold, known as soon as a pass measured its row in its place on a sheet:
// taller than the most room a sheet has, and a heading (which never breaks), or a row whose
// tallest cell is not its text, or whose other cells alone are that tall (only its text is shared
// out between sheets). Its column is named when the page gave it. Nothing when there is none.
[[nodiscard]] std::optional<std::string> refus_immediat(std::span<const donnees::FlatLine> lignes,
                                                        const ConfigDecoupe& config,
                                                        const Mesures& mesures,
                                                        std::span<const TrancheBrute> tranches);

// A sheet that still fails the check: the line whose row reaches out of it, when it is known,
// and by how much.
[[nodiscard]] std::string refus_de_feuille(std::span<const donnees::FlatLine> lignes,
                                           std::optional<std::size_t> ligne, std::int64_t feuille,
                                           double depassement, const Pourquoi& pourquoi);

// A cell of sheet `feuille` whose content reaches past its column, which no cut can mend: the
// line of its row (when it is a lines table's), its column and why.
[[nodiscard]] std::string refus_de_largeur(std::span<const donnees::FlatLine> lignes,
                                           std::optional<std::size_t> ligne, std::int64_t feuille,
                                           const Debord& debord);

// Measurements that did not settle: the first line whose height changed between the last two
// passes (both heights), or else the first line the last two cuts place apart.
[[nodiscard]] std::string refus_instable(std::span<const donnees::FlatLine> lignes,
                                         std::size_t ligne,
                                         std::optional<std::pair<double, double>> hauteurs);

// A shared line whose sheets do not read its whole text, in order.
[[nodiscard]] std::string refus_de_partage(std::span<const donnees::FlatLine> lignes,
                                           std::size_t ligne);

} // namespace ormelis::presse
