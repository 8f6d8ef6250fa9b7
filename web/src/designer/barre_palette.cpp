/*
 * Draws the insertion palette as a toolbar. The entries not marked free come first in their given
 * order, then a thin separator, then the free ones; each button reports its kind name through
 * on_choisir.
 */
#include "designer/barre_palette.hpp"

#include "designer/feuille.hpp"

namespace ormelis::designer {

namespace {

ui::Node bouton_de(const EntreePalette& entree, const ui::Callback<std::string>& on_choisir) {
    return ui::component(Bouton, ProprietesBouton{entree.genre, entree.libelle, on_choisir})
        .key(entree.genre);
}

} // namespace

ui::Node BarrePalette(ui::Scope&, const ProprietesPalette& p) {
    std::vector<ui::Node> boutons;
    // One slot more than the entries, for the separator.
    boutons.reserve(p.entrees.size() + 1);
    for (const EntreePalette& e : p.entrees)
        if (!e.libre)
            boutons.push_back(bouton_de(e, p.on_choisir));
    // Drawn even when a group is empty.
    boutons.push_back(ui::el("div").key("|").cls("mx-1 h-5 w-px bg-border"));
    for (const EntreePalette& e : p.entrees)
        if (e.libre)
            boutons.push_back(bouton_de(e, p.on_choisir));
    return ui::el("div")
        .cls("flex flex-wrap items-center gap-1 border-border border-b px-3 py-2")
        .testid("palette")
        .attr("aria-label", "Palette d'insertion")
        .attr("role", "toolbar")
        .children(std::move(boutons));
}

ui::Node Bouton(ui::Scope&, const ProprietesBouton& p) {
    // The kind is copied into the handler, which passes it to on_choisir at each click.
    auto choisir_palette = [genre = p.genre, cb = p.on_choisir](const ui::Event&) { cb(genre); };
    // The new element is selected: the canvas takes the focus, so that its keys act on it.
    ui::ListenerOptions vers_le_canvas;
    // Names the canvas block by its id, for the listener to focus after the click.
    vers_le_canvas.focus = std::string(ID_BLOC_CANVAS);
    return ui::el("button")
        .attr("type", "button")
        .testid("palette-" + p.genre)
        .cls("rounded-md border border-border px-2 py-1 text-xs hover:bg-muted")
        .on("click", std::move(choisir_palette), std::move(vers_le_canvas))
        .text(p.libelle);
}

} // namespace ormelis::designer
