#include "designer/menu.hpp"

#include "designer/feuille.hpp"
#include "format.hpp"

#include <fmt/format.h>

namespace ormelis::designer {

namespace {

ui::ListenerOptions options_menu(bool empecher, bool arreter) {
    ui::ListenerOptions o;
    o.prevent_default = empecher;
    o.stop_propagation = arreter;
    return o;
}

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

} // namespace

void fermer_menu_contextuel(std::optional<MenuOuvert>& menu_ouvert) {
    menu_ouvert.reset();
}

ui::Node MenuContextuel(ui::Scope&, const ProprietesMenu& p) {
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
        .on("contextmenu", fermer, options_menu(true, false))
        .child(ui::el("div")
                   .testid("menu-contextuel")
                   .cls("absolute w-52 rounded-md border border-border bg-background py-1 "
                        "shadow-lg")
                   .style(fmt::format("left: {}px; top: {}px;", donnees::js_number_to_string(p.x),
                                      donnees::js_number_to_string(p.y)))
                   .on("click", garder, options_menu(false, true))
                   .children(std::move(boutons)));
}

} // namespace ormelis::designer
