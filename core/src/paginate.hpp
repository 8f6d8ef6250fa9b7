#pragma once

#include "piece_data.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// Cutting a piece's lines into one chunk per output page, from the row heights that the print
// view measured in the web view. Works in pixels and knows nothing of HTML.
namespace ormelis {

// The cutting configuration derived from the template's lines table. The measured calibration
// overrides the first nine fields before each use.
struct ConfigDecoupe {
    std::string font_family;
    double font_size = 0;
    double line_height_px = 0;
    double padding_v = 2;
    double padding_h = 3;
    double designation_ratio = 0.45;
    double row_height_px = 0;
    double table_width_px = 0;
    double designation_cell_width_px = 0;
    double first_page_max_height = 0;
    double other_pages_max_height = 0;
    bool first_page_has_own_limit = false;

    bool operator==(const ConfigDecoupe&) const = default;
};

// Room for lines on the first page and on the others, in px.
struct Budget {
    double first_page_max_height = 0;
    double other_pages_max_height = 0;

    bool operator==(const Budget&) const = default;
};

// The lines table's typography as the web view laid it out.
struct CalibrageTable {
    std::optional<double> row_height_px;
    std::optional<double> table_width_px;
    std::optional<double> designation_cell_width_px;
    std::optional<std::string> font_family;
    double font_size = 0;
    double line_height_px = 0;
    double padding_v = 0;
    double padding_h = 0;
    double designation_ratio = 0;

    bool operator==(const CalibrageTable&) const = default;
};

// How the page laid out the text of a line taller than a sheet, in its own row: each line of its
// text (what it reads and how high it is), what the row draws around them (paddings and rules),
// and how high its other cells are, which only its first sheet shows.
struct TexteDeLigne {
    std::vector<std::string> textes;
    std::vector<double> hauteurs;
    double bords = 0;
    double autres = 0;

    bool operator==(const TexteDeLigne&) const = default;
};

// The calibrated measurements of one measuring pass.
struct Mesures {
    std::optional<Budget> budget;
    std::optional<CalibrageTable> calibrage;
    std::vector<std::optional<double>> fantome; // the phantom height of each line, by index
    // The rendered height of each line, by id: looked up once per line and cut, so hashed; the
    // report sorts it when it is written.
    std::unordered_map<std::string, double> rendues;
    // What each chunk's limit loses, by chunk index: the overflow that the check in the page found
    // on that chunk's sheet, summed over the passes. Carried from pass to pass, never measured.
    std::vector<double> abaissements;
    // The text of each line taller than a sheet, by line index, when the page laid it out.
    std::map<std::size_t, TexteDeLigne> textes;

    // Exact equality; numbers compare with ==, so a NaN never settles.
    bool operator==(const Mesures&) const = default;
};

inline bool memes_mesures(const Mesures& a, const Mesures& b) {
    return a == b;
}

ConfigDecoupe apply_page_setup_overrides(ConfigDecoupe config, const CalibrageTable& calibrage);

// The height of line `index` (its id when it has one): its rendered height, else its phantom
// height, else the calibrated row height, else one line of text with its padding.
double hauteur_ligne(const Mesures& mesures, const ConfigDecoupe& calibrated,
                     const std::optional<std::string>& id, std::size_t index);

// The page limits of a cut: the calibrated configuration's, lowered by a measured budget, and
// each chunk's lowered again by what its sheet overflowed.
struct Limites {
    double first = 0;
    double other = 0;
    bool first_page_has_own_limit = false;
    std::vector<double> abaissements; // by chunk index; missing entries lower nothing

    // The limit of chunk `index`, given whether it is the first one.
    [[nodiscard]] double of_chunk(std::size_t index) const;
    // The limit of the sheet that shows part `part` of the line that chunk `chunk` shares out:
    // the other pages' for the next parts, which continue it, lowered as the chunk is; for its
    // first part, the chunk's own, except on the first chunk's sheet, which has the first page's
    // room (it shows no notice that it continues) even where the lines that stay whole keep to
    // the other pages' limit: the part fills it to the foot.
    [[nodiscard]] double of_part(std::size_t chunk, std::size_t part) const;
};

Limites limites_de_coupe(const ConfigDecoupe& calibrated, const Mesures& mesures);

// Whether line `i`, laid at the foot of chunk `k` with `room` px left on its sheet under the
// chunk's limit by the lines ahead of it, can go on over the sheets after it.
using Partageable = std::function<bool(std::size_t i, std::size_t k, double room)>;

// The cut itself, on line indices: `height(i)` is asked once per attempt, `is_section(i)` says
// whether line i is a section heading. Always at least one chunk; every index in exactly one.
// A chunk that holds something else never ends with headings: the whole run of headings at its
// end moves on with the line that did not fit, unless that line would not stand whole under them
// on the next sheet either and `shareable` says it can go on over sheets from the room they leave
// it here: the chunk then takes it, and its first part fills the sheet under its headings. A
// chunk of headings alone takes such a line too: headings stand above its first part, never alone
// at the foot of a sheet.
std::vector<std::vector<std::size_t>> decouper(std::size_t count, const Limites& limites,
                                               const std::function<double(std::size_t)>& height,
                                               const std::function<bool(std::size_t)>& is_section,
                                               const Partageable& shareable = {});

// The piece's lines cut into one chunk per output page: the calibrated configuration when the
// measurements carry a calibration, each line's height by `hauteur_ligne`, and a line whose type
// is exactly "section" kept with the line that follows it. Chunks hold copies, in input order.
std::vector<std::vector<donnees::FlatLine>>
paginate_measured(std::span<const donnees::FlatLine> lines, const ConfigDecoupe& config,
                  const Mesures& mesures);

// The same cut as runs of consecutive lines, each given by its first index and its length: what
// a caller that keeps the lines takes instead of copies.
struct ChunkRange {
    std::size_t first = 0;
    std::size_t count = 0;

    bool operator==(const ChunkRange&) const = default;
};

std::vector<ChunkRange> paginate_measured_ranges(std::span<const donnees::FlatLine> lines,
                                                 const ConfigDecoupe& config,
                                                 const Mesures& mesures);

// A chunk whose last line is taller than the room its limit leaves it, printed over as many
// sheets as its text needs: each sheet shows a run of the line's text lines, in order. The lines
// of the chunk before it (the headings that go with it, and what stands above them) are on its
// first sheet, above it.
struct Partage {
    std::size_t morceau = 0;
    std::size_t ligne = 0;
    std::vector<ChunkRange> parties; // runs of text lines, one per sheet
    std::size_t dessus = 0;          // the lines of its chunk before it, on its first sheet

    bool operator==(const Partage&) const = default;
};

// Why a line's text cannot be shared out between sheets.
enum class Obstacle : unsigned char {
    LigneDeTexte,   // one line of its text alone is taller than a sheet's room
    Bords,          // a line of its text fits a sheet's room, but not with the row's paddings
    AutresColonnes, // its other cells are taller than its first sheet's room
};

// The obstacle, the sheet of the line where it stands (0 for the first) and the figures: that
// sheet's room and the height that did not fit it (the text line's, or the other cells').
struct Empechement {
    Obstacle obstacle = Obstacle::LigneDeTexte;
    std::size_t feuille = 0;
    double place = 0;
    double besoin = 0;

    bool operator==(const Empechement&) const = default;
};

// The text lines cut into runs, one per sheet, each as long as fits `limite(j)`, the room of
// sheet j, with the row's paddings and rules; the first sheet also holds the row's other cells.
[[nodiscard]] std::expected<std::vector<ChunkRange>, Empechement>
partager_en_detail(const TexteDeLigne& texte, const std::function<double(std::size_t)>& limite);

[[nodiscard]] std::expected<std::vector<ChunkRange>, Obstacle>
partager(const TexteDeLigne& texte, const std::function<double(std::size_t)>& limite);

// The room of each sheet of a line laid at the foot of chunk `k` with `premiere` px left on its
// first sheet (the limit of its first part less the lines above it), then the rooms of the sheets
// that continue it. Keeps a reference to `limites`.
[[nodiscard]] std::function<double(std::size_t)> places_de_partage(const Limites& limites,
                                                                   std::size_t k, double premiere);

// The text of a line laid at the foot of chunk `k` with `place` px left on its sheet under the
// limit the chunk's whole lines keep to, cut into the runs of its sheets. The first chunk's sheet
// may have more room than that limit (`Limites::of_part`): the first part takes it; when all the
// text then fits there, as no whole line over its limit may, its last text line goes on over the
// next sheet.
[[nodiscard]] std::expected<std::vector<ChunkRange>, Empechement>
partager_au_pied(const TexteDeLigne& texte, const Limites& limites, std::size_t k, double place);

// The chunks of `morceaux` (the cut of `lines`) whose last line, alone or after a heading, is
// taller than the room the chunk's limit leaves it under the lines above it, is not a heading and
// has its text in the measurements, each shared out between the sheets it needs. A line whose
// text cannot be shared out stays whole on its sheet.
[[nodiscard]] std::vector<Partage> paginate_parts(std::span<const donnees::FlatLine> lines,
                                                  const ConfigDecoupe& config,
                                                  const Mesures& mesures,
                                                  std::span<const ChunkRange> morceaux);

} // namespace ormelis
