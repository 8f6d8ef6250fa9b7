#pragma once

#include "render/html.hpp"
#include "ui/event.hpp"

#include <string>
#include <string_view>

// The A4 sheet the designer lays elements on: its size, the renderer's, and the margin that the
// magnetic guides and the context menu's alignments keep to, in millimetres; the size the
// faithful preview draws the page at, in CSS pixels; and the ids the page knows it by.
namespace ormelis::designer {

inline constexpr double LARGEUR_PAGE_MM = render::page_width_mm;
inline constexpr double HAUTEUR_PAGE_MM = render::page_height_mm;
inline constexpr double MARGE_MM = 15;

// The smallest box a resize or the panel's fields leave.
inline constexpr double LARGEUR_MIN_MM = 5;
inline constexpr double HAUTEUR_MIN_MM = 3;

// The page at 96 px per inch.
inline constexpr double LARGEUR_PAGE_PX = 793.7007874015748;
inline constexpr double HAUTEUR_PAGE_PX = 1122.51968503937;

// The sheet and the canvas block in the page. The press of a box or a handle sends the pointer
// to the sheet, which keeps every later event of it; the canvas block has the keys, and gets the
// focus back after a press, a menu action or a palette addition.
inline constexpr std::string_view ID_FEUILLE = "etabli-canvas";
inline constexpr std::string_view ID_BLOC_CANVAS = "etabli-canvas-bloc";

// What a click declares that gives the canvas block the keys: the page focuses it before the
// event reaches the program, so that the next key, however quick, lands there.
inline ui::ListenerOptions focus_au_canvas() {
    ui::ListenerOptions options;
    options.focus = std::string(ID_BLOC_CANVAS);
    return options;
}

} // namespace ormelis::designer
