#pragma once

#include "ui/callback.hpp"
#include "ui/event.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The canvas's context menu: nine quick layout actions on the selected element, then "Supprimer".
namespace ormelis::designer {

enum class ActionMenu : unsigned char {
    Dupliquer,
    MettreDevant,
    MettreDerriere,
    PleineLargeur,
    PleineHauteur,
    AlignerGauche,
    Centrer,
    AlignerDroite,
    ReinitialiserPosition,
    Supprimer,
};

struct EntreeMenu {
    ActionMenu action;
    std::string_view libelle;
};

// The actions above the separator, in menu order.
inline constexpr std::array<EntreeMenu, 9> ENTREES_MENU = {{
    {ActionMenu::Dupliquer, "Dupliquer"},
    {ActionMenu::MettreDevant, "Mettre devant"},
    {ActionMenu::MettreDerriere, "Mettre derrière"},
    {ActionMenu::PleineLargeur, "100 % largeur"},
    {ActionMenu::PleineHauteur, "100 % hauteur"},
    {ActionMenu::AlignerGauche, "Aligner à gauche"},
    {ActionMenu::Centrer, "Centrer"},
    {ActionMenu::AlignerDroite, "Aligner à droite"},
    {ActionMenu::ReinitialiserPosition, "Réinitialiser la position"},
}};

// The open menu: the element right-clicked and where (client px).
struct MenuOuvert {
    std::string element;
    double x = 0;
    double y = 0;

    bool operator==(const MenuOuvert&) const = default;
};

struct ProprietesMenu {
    ui::Callback<ActionMenu> on_action;
    ui::Callback<> on_fermer;
    double x = 0;
    double y = 0;

    bool operator==(const ProprietesMenu&) const = default;
};

// Where the panel's top-left corner goes in the overlay, px.
struct PlaceMenu {
    double gauche = 0;
    double haut = 0;

    bool operator==(const PlaceMenu&) const = default;
};

// The panel placed for the click at (x, y), both boxes measured in the page, so that all of it
// shows: at the pointer when there is room, otherwise opened to the left of it or upward,
// otherwise against the window's far edge, never past its near one.
PlaceMenu placer_menu(double x, double y, const ui::Rect& panneau, const ui::Rect& fenetre);

// An overlay over the whole window (a click or a right click on it closes the menu) holding the
// panel at the click. The panel shows once both are measured, placed by `placer_menu`; never
// taller than the window, it scrolls when its actions do not fit.
ui::Node MenuContextuel(ui::Scope& scope, const ProprietesMenu& p);

// The menu closes.
void fermer_menu_contextuel(std::optional<MenuOuvert>& menu_ouvert);

} // namespace ormelis::designer
