#pragma once

#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "paginate.hpp"
#include "piece_data.hpp"
#include "presse/partage.hpp"
#include "render_data.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// Which sheets the print view prints, and with which lines: the cutting configuration derived
// from the template's lines table, the page plan, and the render data of each planned page.
namespace ormelis::presse {

// Pixels per millimetre of a 1123-pixel A4 height.
inline constexpr double pixels_par_mm = 3.781144781144781;

// The first lines table of a page, in element order, with its settings.
struct TableauDeLignes {
    const kinds::KnownElement* element = nullptr;
    const kinds::LinesTableConfig* reglages = nullptr;
};

[[nodiscard]] std::optional<TableauDeLignes> tableau_de_lignes(const kinds::TemplatePage& page);

// The cutting configuration of the template's lines table (of its first "cover" page and of its
// first "content" page, enabled or not); nothing when neither holds one.
[[nodiscard]] std::optional<ConfigDecoupe> capacite_lignes(const kinds::Template& modele);

[[nodiscard]] std::vector<const kinds::TemplatePage*> pages_actives(const kinds::Template& modele);

[[nodiscard]] std::vector<const kinds::LinesTableColumn*>
colonnes_visibles(std::span<const kinds::LinesTableColumn> colonnes);

// Which of the piece's lines an output page shows.
struct LignesDePage {
    enum class Genre : unsigned char { Aucune, Morceau, Toutes };

    Genre genre = Genre::Aucune;
    std::size_t morceau = 0; // Morceau: the chunk's index
    std::size_t partie = 0;  // Morceau: which sheet of the chunk, when its one line is shared

    static LignesDePage aucune() { return {Genre::Aucune, 0, 0}; }
    static LignesDePage du_morceau(std::size_t k, std::size_t partie = 0) {
        return {Genre::Morceau, k, partie};
    }
    static LignesDePage toutes() { return {Genre::Toutes, 0, 0}; }

    bool operator==(const LignesDePage&) const = default;
};

// One output page: a template page (its index among all the template's pages) and its lines.
struct PageDuPlan {
    std::size_t page = 0;
    LignesDePage lignes;

    bool operator==(const PageDuPlan&) const = default;
};

// With a lines table: the enabled pages in order, a "content" page once per chunk (at least
// once), a "cover" page without lines, any other page with all the lines.
[[nodiscard]] std::vector<PageDuPlan> plan_avec_decoupe(const kinds::Template& modele,
                                                        std::size_t morceaux);
// The same, a "content" page once per sheet of each chunk: `feuilles[k]` sheets for chunk k,
// whose one line is shared out between them when there are several.
[[nodiscard]] std::vector<PageDuPlan> plan_avec_decoupe(const kinds::Template& modele,
                                                        std::span<const std::size_t> feuilles);
// Without one: every enabled page once, with all the lines.
[[nodiscard]] std::vector<PageDuPlan> plan_sans_decoupe(const kinds::Template& modele);

// What one output page's render data is made from, besides the piece's data.
struct EntreePage {
    std::span<const donnees::FlatLine> lignes;
    std::int64_t numero = 0;
    std::int64_t total = 0;
    // A page that shows chunk k of n: k is the last one; k > 0.
    std::optional<bool> dernier_morceau;
    std::optional<bool> suite;
    // A sheet that goes on with a shared line: its row shows the line's text alone.
    bool suite_de_ligne = false;
    // The level of the section its first lines go on with, whose indent they keep.
    std::uint64_t niveau = 0;
};

// The piece's data made ready for one page: its lines replaced by the page's, the whole piece's
// section numbers and subtotals kept.
class DonneesDesPages {
public:
    explicit DonneesDesPages(const donnees::BuildParams& piece);

    [[nodiscard]] donnees::RenderData preparer_donnees_rendu(const EntreePage& entree) const;

private:
    donnees::BuildParams socle_; // the piece without its lines, numbered and summed
};

// The entry of each planned page: the k-th (from 1) gets page number k of the plan's length; its
// lines are none, its chunk's (a run of `toutes`, with the chunk facts) or all of them. A sheet of
// a shared line shows that line's copy for it, from `partagees`: the chunk facts are then those
// of its sheet, the last of the last chunk closing the piece.
[[nodiscard]] std::vector<EntreePage>
entrees_du_plan(std::span<const PageDuPlan> plan, std::span<const donnees::FlatLine> toutes,
                std::span<const ChunkRange> morceaux,
                std::span<const LignePartagee> partagees = {});

} // namespace ormelis::presse
