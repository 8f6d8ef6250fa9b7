#pragma once

#include "paginate.hpp"
#include "piece_data.hpp"

#include "json/record.hpp"
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One measuring pass of the print view, on the program's side: the request handed to the
// measuring script, the script itself, its answer and the calibration of that answer into
// `Mesures`.
namespace ormelis::presse {

// The text of a cell the request leaves empty.
inline constexpr std::string_view cellule_vide = "-";

// One line as the phantom table lays it: a heading's title alone, or the eight cells of a
// priced line.
struct LigneDemande {
    bool section = false;
    std::vector<std::string> cellules;

    bool operator==(const LigneDemande&) const = default;
};

struct Demande {
    ConfigDecoupe config; // calibrated; its row height and budgets are not sent
    std::vector<LigneDemande> lignes;
};

[[nodiscard]] LigneDemande ligne_demande(const donnees::FlatLine& ligne);
[[nodiscard]] Demande demande(const ConfigDecoupe& config,
                              std::span<const donnees::FlatLine> lignes);

// The request as compact JSON: `config` (its eight members in order), then `lignes`.
[[nodiscard]] std::string texte_demande(const Demande& demande);

// "const DEMANDE = " + the request + ";" and a line feed, then the measuring script.
[[nodiscard]] std::string script_de_mesure(std::string_view texte_demande);

// The script's answer, as read.
struct BruteTable {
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

struct BruteGeometrie {
    double page_height = 0;
    double above_first = 0;
    double above_continuation = 0;
    std::optional<double> footer_top;

    static const json::RecordDesc& json_record();
};

struct BrutMesures {
    std::map<std::string, double> rendues;
    std::optional<BruteTable> table;
    std::optional<BruteGeometrie> geometrie;
    std::vector<std::optional<double>> fantome;

    static const json::RecordDesc& json_record();
};

// A CSS length to a number: blanks around removed, then every trailing "px", then the rest read
// as a decimal number that counts only when finite ("normal", "1em" or "" give nothing).
[[nodiscard]] std::optional<double> lire_nombre_fini(std::string_view texte);

// The script's answer calibrated into measurements; an answer that is not an object (or an
// array of the four members), or any member that cannot be read, gives the empty measurements:
// no partial answer is kept. `marge_basse_mm` is the theme's bottom page margin.
[[nodiscard]] Mesures calibrer(const json::Value& reponse, double marge_basse_mm);
[[nodiscard]] Mesures calibrer(const BrutMesures& brut, double marge_basse_mm);

} // namespace ormelis::presse
