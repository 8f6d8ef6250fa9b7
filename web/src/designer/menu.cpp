#include "designer/menu.hpp"

#include "designer/feuille.hpp"
#include "format.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace ormelis::designer {

namespace {

ui::Node bouton(const ProprietesMenu& p, ActionMenu action, std::string_view libelle,
                const char* testid, const char* classes) {
    auto choisir = [action, on_action = p.on_action, on_fermer = p.on_fermer](const ui::Event&) {
        on_action(action);
        on_fermer();
    };
    // The button took the focus when pressed and goes with the menu: the canvas gets the focus
    // back, so that its keys act on the element at once.
    ui::ListenerOptions rendre_le_focus;
    rendre_le_focus.focus = std::string(ID_BLOC_CANVAS);
    return ui::el("button")
        .attr("type", "button")
        .testid(testid)
        .cls(classes)
        .on("click", std::move(choisir), std::move(rendre_le_focus))
        .text(std::string(libelle));
}

// The start on one axis: at the pointer, else ending at it, else against the far edge.
double debut(double pointeur, double taille, double etendue) {
    if (pointeur + taille <= etendue)
        return pointeur;
    if (pointeur - taille >= 0)
        return pointeur - taille;
    return std::max(0.0, etendue - taille);
}

} // namespace

PlaceMenu placer_menu(double x, double y, const ui::Rect& panneau, const ui::Rect& fenetre) {
    return {debut(x - fenetre.x, panneau.width, fenetre.width),
            debut(y - fenetre.y, panneau.height, fenetre.height)};
}

void fermer_menu_contextuel(std::optional<MenuOuvert>& menu_ouvert) {
    menu_ouvert.reset();
}

ui::Node MenuContextuel(ui::Scope& scope, const ProprietesMenu& p) {
    // The overlay's box is the window's; the panel's size is known once it is laid out.
    const auto fenetre = ui::use_signal(scope, std::optional<ui::Rect>{});
    const auto panneau = ui::use_signal(scope, std::optional<ui::Rect>{});
    auto mesurer = [](ui::Signal<std::optional<ui::Rect>> boite) {
        return [boite](const ui::Event& e) {
            if (e.rect && boite.peek() != e.rect)
                boite.set(e.rect);
        };
    };
    // Hidden until placed, so that it never shows cut at the window's edge for a moment.
    std::string style;
    if (fenetre.get() && panneau.get()) {
        const PlaceMenu place = placer_menu(p.x, p.y, *panneau.get(), *fenetre.get());
        style = fmt::format("left: {}px; top: {}px;", donnees::js_number_to_string(place.gauche),
                            donnees::js_number_to_string(place.haut));
    } else {
        style = fmt::format("left: {}px; top: {}px; visibility: hidden;",
                            donnees::js_number_to_string(p.x), donnees::js_number_to_string(p.y));
    }

    std::vector<ui::Node> boutons;
    boutons.reserve(ENTREES_MENU.size() + 2); // and the rule and the removal after them
    for (const EntreeMenu& entree : ENTREES_MENU)
        boutons.push_back(bouton(p, entree.action, entree.libelle, "menu-action",
                                 "block w-full px-3 py-1.5 text-left text-sm hover:bg-muted"));
    boutons.push_back(ui::el("div").cls("my-1 border-border border-t"));
    boutons.push_back(bouton(p, ActionMenu::Supprimer, "Supprimer", "menu-supprimer",
                             "block w-full px-3 py-1.5 text-left text-destructive text-sm "
                             "hover:bg-destructive/10"));

    auto fermer = [on_fermer = p.on_fermer](const ui::Event&) { on_fermer(); };
    // A click on the panel outside its buttons must not reach the overlay.
    auto garder = [](const ui::Event&) {};
    return ui::el("div")
        .cls("fixed inset-0 z-[400]")
        .on("click", fermer)
        .on("contextmenu", fermer, {.prevent_default = true})
        .on("resize", mesurer(fenetre))
        .child(ui::el("div")
                   .testid("menu-contextuel")
                   .cls("absolute max-h-full w-52 overflow-y-auto rounded-md border border-border "
                        "bg-background py-1 shadow-lg")
                   .style(std::move(style))
                   .on("click", garder, {.stop_propagation = true})
                   .on("resize", mesurer(panneau))
                   .children(std::move(boutons)));
}

} // namespace ormelis::designer
