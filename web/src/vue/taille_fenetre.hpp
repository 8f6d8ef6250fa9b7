#pragma once

// The app window's size: the configured inner size where the screen's work area holds it, else as
// much of it as the work area holds, on any window manager. Some managers fit a new window to the
// screen; others (openbox…) leave a window as large as it asks, its title bar's buttons off the
// screen: so the window is fitted here, from what its page tells of it and of its screen.

#include "json/value.hpp"
#include <cstdint>
#include <optional>
#include <string_view>

namespace ormelis::vue {

// What the page tells of its window, in the window's own units (CSS pixels at zoom 1).
struct MesureFenetre {
    // The page's viewport.
    std::int64_t largeur_interieure = 0;
    std::int64_t hauteur_interieure = 0;
    // The browser's window: the viewport with the browser's own frame and bars (an infobar).
    std::int64_t largeur_exterieure = 0;
    std::int64_t hauteur_exterieure = 0;

    // The window's place on the screen, and the screen's work area (what panels and docks leave).
    struct Ecran {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t zone_x = 0;
        std::int64_t zone_y = 0;
        std::int64_t zone_largeur = 0;
        std::int64_t zone_hauteur = 0;

        bool operator==(const Ecran&) const = default;
    };
    // None for a headless browser, whose screen is made up and bounds nothing.
    std::optional<Ecran> ecran;

    bool operator==(const MesureFenetre&) const = default;
};

// What the window is set to: its outer size, and where it moves to when it must, to lie on the
// work area (the place of its top left corner, its frame left out, as the page gives it).
struct BornesFenetre {
    std::int64_t largeur = 0;
    std::int64_t hauteur = 0;
    std::optional<std::int64_t> gauche;
    std::optional<std::int64_t> haut;

    bool operator==(const BornesFenetre&) const = default;
};

// The expression the page answers with the measure: four numbers, then six more in a window.
inline constexpr std::string_view script_mesure_fenetre =
    "[innerWidth, innerHeight, outerWidth, outerHeight].concat("
    "navigator.userAgent.includes('HeadlessChrome') ? [] : "
    "[screenX, screenY, screen.availLeft, screen.availTop, screen.availWidth, "
    "screen.availHeight])";

// The page's answer read; nothing when it is not four or ten numbers within a screen's reach, or
// when the work area it gives is empty.
[[nodiscard]] std::optional<MesureFenetre> lire_mesure_fenetre(const json::Value& valeur);

// Whether the window is settled, so that its measure tells its frame: shown, and its viewport
// within it. A window that the manager has just resized shows the new outer size to the page a
// moment before the new viewport.
[[nodiscard]] bool mesure_posee(const MesureFenetre& mesure);

// The bounds that give the page `largeur` × `hauteur`, or as much of it as the work area holds
// with the window manager's frame, the window moved onto the work area if it runs past it.
// Nothing when the window has them already.
[[nodiscard]] std::optional<BornesFenetre>
bornes_fenetre(const MesureFenetre& mesure, std::int64_t largeur, std::int64_t hauteur);

} // namespace ormelis::vue
