#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"

#include "json/record.hpp"
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One measuring pass of the print view, on the program's side: the request handed to the
// measuring script, the script itself, its answer and the calibration of that answer into
// `Mesures`.
namespace ormelis::presse {

// The text of a cell the request leaves empty.
inline constexpr std::string_view cellule_vide = "-";

// One line as the request gives it: its id (the page lays out only the lines that no sheet
// shows), then a heading's title alone, or the eight cells of a priced line. A line that a sheet
// shows is sent by its id alone: the page measures it there. Any other is laid in a copy of the
// row of its `gabarit`, a shown line of the same kind, when it has one, else in the phantom
// table.
struct LigneDemande {
    std::optional<std::string> id;
    bool section = false;
    std::vector<std::string> cellules;
    bool rendue = false; // by its id alone
    std::optional<std::string> gabarit{};

    bool operator==(const LigneDemande&) const = default;
};

// A line whose text the sheets on screen share out: the page lays it whole again, in a copy of
// the row of its first sheet, whose cell shows `debut`, the start of the text.
struct PartageDemande {
    std::size_t ligne = 0;
    std::optional<std::string> id;
    std::string debut;
    std::string texte;

    bool operator==(const PartageDemande&) const = default;
};

struct Demande {
    ConfigDecoupe config;      // calibrated; its row height and budgets are not sent
    double marge_basse_mm = 0; // the theme's bottom page margin, which rows stay above
    std::vector<LigneDemande> lignes;
    // The label of each shown line that others copy the row of: the text the copy replaces.
    std::map<std::string, std::string> gabarits;
    // The least room a sheet of the cut has, when it is known: the page lays out the text lines
    // of every row taller than it (or than the least room it measures), which may need sharing.
    std::optional<double> seuil{};
    std::vector<PartageDemande> partagees{};
    // The lengths in UTF-16 code units that the text of each shown line may have, by id (a
    // heading's none, since it is never shared out): a taller row's tallest cell of another
    // length is not its text, and the page does not read its lines.
    std::map<std::string, std::vector<std::size_t>> longueurs{};
};

[[nodiscard]] LigneDemande ligne_demande(const donnees::FlatLine& ligne);
// `montree(i)`: whether a sheet of the pages measured shows line i by its id; none shows any
// when it is not given.
[[nodiscard]] Demande demande(const ConfigDecoupe& config, double marge_basse_mm,
                              std::span<const donnees::FlatLine> lignes,
                              const std::function<bool(std::size_t)>& montree = {});

// The request as compact JSON: `config` (its eight members in order), `marge_basse_mm`,
// `lignes`, each `{"id","section","cellules"}` and its `gabarit` when it has one, or `{"id"}`
// alone for a line sent by its id, then `gabarits`, then `seuil` when it is known,
// `partagees` (`{"ligne","id","debut","texte"}`) and `longueurs` when there are some.
[[nodiscard]] std::string texte_demande(const Demande& demande);

// "const DEMANDE = " + the request + ";" and a line feed, then the measuring script.
[[nodiscard]] std::string script_de_mesure(std::string_view texte_demande);

// The script's answer, as read.
struct TableBrute {
    std::string font_size;
    std::string line_height;
    std::string font_family;
    std::string padding_top;
    std::string padding_left;
    double table_width = 0;
    std::vector<double> cell_widths;
    double row_rect_height = 0;

    static const json::RecordDesc& json_record();
};

// A cell of a sheet's tables whose content reaches past its own box sideways, as the page found
// it: the worst of its sheet.
struct Debord {
    std::optional<std::string> ligne;   // its row's line id, in a lines table
    std::optional<std::string> colonne; // the header of the column it starts at
    bool toutes = false;                // it spans every column (a note)
    bool donnees = false;               // a cell of a data table
    double depassement = 0;             // px
    // Why: "caractere" (one character wider than the column), "cadre" (the cell past its
    // element's box) or "texte".
    std::string raison;

    static const json::RecordDesc& json_record();
    bool operator==(const Debord&) const = default;
};

// One sheet that shows lines, as the page laid it out.
struct FeuilleBrute {
    std::int64_t feuille = 0;             // its place among the sheets, from 1
    std::optional<std::int64_t> morceau;  // the chunk it shows, when it shows one
    std::optional<double> place;          // the room its lines tables leave to rows, px
    double depassement = 0;               // how far its worst row reaches out of its box, px
    std::optional<std::string> ligne;     // the id of its first row that does
    std::optional<std::int64_t> partie{}; // which part of its chunk's one line, when it is shared
    std::optional<Debord> debord{};       // a cell whose content reaches past it sideways

    static const json::RecordDesc& json_record();
};

// The text of a row taller than the least room of a sheet, as the page laid it out in its
// tallest cell: a row on a sheet (by its line's id), or a copy of one (by its line's index). A
// tallest cell that is not the line's text gives no text lines: its height and its column only.
struct TrancheBrute {
    std::optional<std::string> id;
    std::optional<std::int64_t> ligne;
    double bords = 0;  // what the row draws above and below its text lines
    double autres = 0; // the height its other cells need (the tallest cell's, without text)
    std::vector<std::string> textes;
    std::vector<double> hauteurs;
    std::optional<std::string> colonne{};       // the tallest cell's column, when not the text
    std::optional<std::string> colonne_autre{}; // the column of the tallest of the other cells

    static const json::RecordDesc& json_record();
    bool operator==(const TrancheBrute&) const = default;
};

// A sheet that shows one part of a shared line: the text its row reads.
struct PartieBrute {
    std::int64_t feuille = 0;
    std::int64_t ligne = 0;
    std::int64_t partie = 0;
    std::string texte;

    static const json::RecordDesc& json_record();
    bool operator==(const PartieBrute&) const = default;
};

struct MesuresBrutes {
    std::map<std::string, double> rendues;
    std::optional<TableBrute> table;
    std::vector<FeuilleBrute> feuilles;
    std::vector<std::optional<double>> fantome;
    std::vector<TrancheBrute> tranches;
    std::vector<PartieBrute> parties;

    static const json::RecordDesc& json_record();
};

// The check of one sheet in the page: whether every row of its lines tables lies whole inside
// its element's box and above the bottom margin, and every cell of its tables holds its content
// within its own width.
struct VerdictFeuille {
    std::int64_t feuille = 0;
    std::optional<std::int64_t> morceau;
    double depassement = 0; // 0 when whole
    std::optional<std::string> ligne;
    std::optional<std::int64_t> partie{}; // of a shared line's sheet
    std::optional<Debord> debord{};

    [[nodiscard]] bool entiere() const { return !(depassement > 0) && !debord; }
    bool operator==(const VerdictFeuille&) const = default;
};

// What one pass learnt: the measurements that steer the cut, and the check of the sheets that
// were measured.
struct Releve {
    Mesures mesures;
    std::vector<VerdictFeuille> controle;
    // The text of the rows that may need sharing, as read: their lines are known from the piece
    // (`textes_des_lignes`), not here.
    std::vector<TrancheBrute> tranches;
    // What the sheets of shared lines read, in the order of the sheets.
    std::vector<PartieBrute> parties;

    bool operator==(const Releve&) const = default;
};

// A CSS length to a number: blanks around removed, then every trailing "px", then the rest read
// as a decimal number that counts only when finite ("normal", "1em" or "" give nothing).
[[nodiscard]] std::optional<double> lire_nombre_fini(std::string_view texte);

// The script's answer calibrated into measurements; an answer that is not an object (or an
// array of the four members), or any member that cannot be read, gives the empty measurements:
// no partial answer is kept. The budget is the smallest room of the sheets of the first chunk
// and of those of the chunks after it.
[[nodiscard]] Releve calibrer(const json::Value& reponse);
[[nodiscard]] Releve calibrer(const MesuresBrutes& brut);

} // namespace ormelis::presse
