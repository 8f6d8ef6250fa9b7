/*
 * Builds the workbench's waiting screen: a centred sentence above a row of buttons, whose one
 * button adds one to the home counter.
 */
#include "ecrans_en_attente.hpp"

#include <string>

namespace ormelis {

namespace {

// Both arguments are taken by value and moved into the tree, so the sentence and the buttons
// become the node's own.
ui::Node attente(std::string ecran, std::vector<ui::Node> actions) {
    return ui::el("main")
        .cls("mx-auto max-w-3xl px-6 py-10")
        .children(
            ui::el("p").cls("morvelin-patience").text(std::move(ecran)),
            ui::el("div").cls("flex flex-wrap justify-center gap-3").children(std::move(actions)));
}

ui::Node bouton(std::string libelle, ui::Handler action) {
    return ui::el("button")
        .attr("type", "button")
        .cls("rounded-md border border-border px-4 py-2 text-sm")
        .on("click", std::move(action))
        .text(std::move(libelle));
}

} // namespace

ui::Node EtabliEnAttente(ui::Scope&) {
    return attente("L'établi n'est pas encore construit.",
                   {bouton("← Accueil", [](const ui::Event&) {
                       // The click only bumps compteur_accueil through update; the screen itself
                       // keeps no state of its own.
                       plateforme::compteur_accueil.update([](std::uint32_t& n) { ++n; });
                   })});
}

} // namespace ormelis
