#pragma once

#include "designer/glisser.hpp"
#include "kinds/element.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The element boxes of the page canvas: what the canvas knows of each element it draws, the
// anchors resolved to the y a box is drawn at, the editable box with its resize handles, and the
// read-only box of an element shared by every page.
namespace ormelis::designer {

struct VueBoite {
    std::string id;
    std::string type;
    std::string libelle;
    double x = 0; // stored geometry: `y` is not the resolved one
    double y = 0;
    double w = 0;
    double h = 0;
    double y_resolu = 0; // where the box is drawn
    bool ancre = false;  // it names an anchor, found or not
    bool epingle = false;
    bool suite = false; // continues on the next page ("carry" or "split")
    bool pleine_hauteur = false;

    bool operator==(const VueBoite&) const = default;
};

// One view per element, in the input order; anchors are resolved within this list only.
[[nodiscard]] std::vector<VueBoite>
vues_des_boites(std::span<const kinds::TemplateElement> elements);

using IndexElements = std::map<std::string, const kinds::TemplateElement*, std::less<>>;

// The y an element is drawn at: below its anchor (the anchor's drawn top, its height, then the
// gap, 2 mm unless given) when the anchor is in the list, else its own y. An id seen again in
// `visites` keeps its own y, which ends every cycle.
[[nodiscard]] double resoudre_ancres(const std::string& id, const IndexElements& index,
                                     std::map<std::string, double, std::less<>>& cache,
                                     std::set<std::string, std::less<>>& visites);

// The handles in drawing order; a name says which edges it moves (n, s, w, e).
inline constexpr std::array<std::string_view, 8> POIGNEES = {"nw", "n",  "ne", "w",
                                                             "e",  "sw", "s",  "se"};

// The button that pressed a box or a handle: only the main one drags.
enum class BoutonPresse : unsigned char { Principal, Autre };

// The box's press: the drag it would start, the pointer id and the button.
using RappelGlissement = ui::Callback<GlissementBoite, std::int32_t, BoutonPresse>;
// The box's right click: the element id and the pointer's client coordinates (px).
using RappelMenu = ui::Callback<std::string, double, double>;

struct ProprietesBoite {
    VueBoite vue;
    std::string couleur; // six hexadecimal digits
    RappelGlissement on_saisir;
    RappelMenu on_menu;
    std::size_t rang = 0; // place among the editable boxes
    bool selectionnee = false;
    bool en_glissement = false;
    bool apercu = false; // the faithful preview lies under the boxes

    bool operator==(const ProprietesBoite&) const = default;
};

struct ProprietesPoignee {
    std::string element;
    std::string poignee;
    RappelGlissement on_saisir;
    Geometrie geometrie;

    bool operator==(const ProprietesPoignee&) const = default;
};

struct ProprietesBoiteDecor {
    VueBoite vue;
    bool apercu = false; // the faithful preview lies under the boxes

    bool operator==(const ProprietesBoiteDecor&) const = default;
};

// Where a box's label stands. Over the faithful preview the box's content shows through it, so
// the label stands outside the box: above its top edge, or below its bottom edge when the sheet
// has no room above (the sheet clips what passes its edges); inside, at the bottom, only for a
// box as tall as the page. Without the preview the label is all the box shows: top left, inside.
enum class PlaceLibelle : std::uint8_t { Dessus, Dessous, DedansEnBas, DedansEnHaut };

// The room a label needs outside its box, in mm of the page: its height on the smallest sheet the
// workbench draws.
inline constexpr double HAUTEUR_LIBELLE_MM = 8;

[[nodiscard]] PlaceLibelle place_libelle(const VueBoite& vue, bool apercu);

ui::Node Boite(ui::Scope& scope, const ProprietesBoite& p);
ui::Node Poignee(ui::Scope& scope, const ProprietesPoignee& p);
ui::Node BoiteDecor(ui::Scope& scope, const ProprietesBoiteDecor& p);

} // namespace ormelis::designer
