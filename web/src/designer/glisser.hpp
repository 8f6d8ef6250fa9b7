#pragma once

#include "designer/element.hpp"
#include "designer/feuille.hpp"
#include "vue/pont.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Dragging a box on the page canvas: the state held from the press to the release, the arithmetic
// that turns a pointer movement into the element's new geometry, with the magnetic guides it
// snapped to, and the pointer capture (the pages bar's tab drag uses it too). The arrow keys'
// step shares the rounding and the page's limits.
namespace ormelis::designer {

// A moved box keeps its top-left corner within these, whatever its size.
inline constexpr double X_MAX_MM = LARGEUR_PAGE_MM - 5;
inline constexpr double Y_MAX_MM = HAUTEUR_PAGE_MM - 5;
// A point snaps to a candidate strictly closer than this.
inline constexpr double DISTANCE_AIMANT_MM = 3.0;

// The workbench's magnetic-guides toggle, as a move and the arrow keys read it.
enum class Guides : std::uint8_t { Inactifs, Actifs };

[[nodiscard]] constexpr Guides guides_selon(bool bascule) {
    return bascule ? Guides::Actifs : Guides::Inactifs;
}

// What a resize moves: the dragged edge alone, or both opposite edges (Control or Meta held).
enum class Redimension : std::uint8_t { UnBord, Symetrique };

// The drag under way: the pressed element, the handle (none for a move), where the pointer was
// pressed (client px) and the element's stored geometry then.
struct GlissementBoite {
    std::string element;
    std::optional<std::string> poignee;
    double depart_x = 0;
    double depart_y = 0;
    Geometrie geometrie;

    bool operator==(const GlissementBoite&) const = default;
};

enum class Axe : unsigned char { X, Y };

// One guide line: a vertical line at an x (axis X) or a horizontal one at a y (axis Y), in mm.
struct Repere {
    double position = 0;
    Axe axe = Axe::X;

    bool operator==(const Repere&) const = default;
};

// The snapping candidates of an axis: the page's edges, its margins and its middle, then
// the start and end of each geometry on that axis, in order, duplicates kept.
[[nodiscard]] std::vector<double> reperes_magnetiques(Axe axe,
                                                      std::span<const Geometrie> geometries);

struct Aimantage {
    double debut = 0;
    std::optional<double> repere;

    bool operator==(const Aimantage&) const = default;
};

// Snaps a span (its start and size) by its start, end or centre to the nearest candidate closer
// than 3 mm; on equal distances the earlier candidate wins, then start, end, centre.
[[nodiscard]] Aimantage aimanter(double debut, double taille, std::span<const double> candidats);

// The nearest multiple of the step, halves away from zero.
[[nodiscard]] double arrondir_au_pas(double valeur, double pas);

struct ResultatGlissement {
    Geometrie geometrie;
    std::vector<Repere> reperes;

    bool operator==(const ResultatGlissement&) const = default;
};

// The element's geometry once the pointer moved by (dx, dy) mm since the press. A move snaps only
// with the guides on, a resize whatever they say; `autres` are the other elements of the page.
[[nodiscard]] ResultatGlissement calculer_glissement(const GlissementBoite& glissement, double dx,
                                                     double dy, Guides guides,
                                                     Redimension redimension,
                                                     std::span<const Geometrie> autres);

// The script that routes every later event of pointer `p` to the element of that id; a missing
// element does nothing.
[[nodiscard]] std::string script_capture_pointeur(std::string_view id, std::int32_t p);

// Runs that script in the page without waiting for it. A press that captures should rather
// declare the capture on its listener (the page then captures before the button can be
// released); this serves a capture decided later, such as a tab dragged past a threshold.
void capturer_pointeur(vue::Pont& pont, std::string_view id, std::int32_t p);

// An arrow key's move of the geometry by (dx, dy) mm: rounded to 0.5 mm with the guides on,
// 1 mm with them off, then kept on the page.
[[nodiscard]] Geometrie decaler(Geometrie geometrie, double dx, double dy, Guides guides);

} // namespace ormelis::designer
