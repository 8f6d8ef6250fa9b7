#include "designer/ecran.hpp"

#include "designer/actions.hpp"
#include "designer/actions_pages.hpp"
#include "designer/barre_palette.hpp"
#include "designer/canvas.hpp"
#include "designer/chargement.hpp"
#include "designer/element.hpp"
#include "designer/entete.hpp"
#include "designer/feuille.hpp"
#include "designer/pages.hpp"
#include "designer/palette.hpp"
#include "designer/panneaux.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ormelis::designer {

namespace {

using Modele = std::optional<kinds::TemplateEntree>;
using Catalogue = std::vector<kinds::TemplateEntree>;

ui::Node ecran_d_attente(ui::Node message) {
    return ui::el("main")
        .cls("flex min-h-screen items-center justify-center")
        .child(std::move(message));
}

RappelsEtabli rappels(ui::Scope& s, const EtatEtabli& etat) {
    using Valeur = std::optional<json::Value>;
    return {
        ui::use_callback(s, std::function<void(std::string)>([etat](std::string genre) {
                             const auto& defauts = etat.defauts.peek();
                             auto vue = vue_selon(etat.vue_masque.peek());
                             editer(etat, [&](Edition e) {
                                 vue = ajouter_element_palette(e, defauts, genre);
                             });
                             // The new element in sight: its page, when the shared view cannot
                             // draw it.
                             etat.vue_masque.set(vue == VueCanvas::ElementsPartages);
                         })),
        ui::use_callback(
            s, std::function<void(std::string, Valeur)>([etat](std::string cle, Valeur valeur) {
                if (!etat.selection.peek())
                    return;
                editer(etat, [&](Edition e) { modifier_element(e, cle, std::move(valeur)); });
            })),
        ui::use_callback(s, std::function<void(std::string, Retouche)>([etat](std::string cle,
                                                                              Retouche retouche) {
                             if (!etat.selection.peek())
                                 return;
                             editer(etat, [&](Edition e) { modifier_element(e, cle, retouche); });
                         })),
        ui::use_callback(s, std::function<void()>([etat] {
                             if (!etat.selection.peek())
                                 return;
                             editer(etat, [](Edition e) { supprimer_element_selectionne(e); });
                         })),
        ui::use_callback(s, std::function<void()>([selection = etat.selection] {
                             selection.update([](auto& choisi) { fermer_panneau(choisi); });
                         })),
        ui::use_callback(s, std::function<void(std::size_t, ActionPage)>(
                                [etat](std::size_t page, ActionPage action) {
                                    action_page(etat.historique, etat.modele, etat.page_courante,
                                                etat.selection, page, action);
                                })),
    };
}

// The selected element as the canvas's boxes resolve it: in the shared-elements view, the
// shared element on whichever page holds it.

const kinds::TemplateElement* element_choisi(const EtatEtabli& etat, const Modele& modele) {
    const auto& choisi = etat.selection.get();
    if (!choisi)
        return nullptr;
    const auto place =
        situer_element(modele, etat.page_courante.get(), vue_selon(etat.vue_masque.get()), *choisi);
    return place ? &modele->pages[place->page].elements[place->rang] : nullptr;
}

// The panel's column, in its room whenever the workbench shows a page, so that the sheet beside
// it keeps its size and its place whatever is selected: the sheet changes only with the window,
// never under the pointer that presses, drags or lets go of a box. It holds the panel of the
// selected element, made anew for each element selected so that it opens at its top (edits of
// that element keep its scroll), or, without one, a line that says what the room is for. Its foot
// is kept clear of controls for the version badge, which the window shows over the bottom right
// corner.
ui::Node colonne_panneau(const EtatEtabli& etat, const RappelsEtabli& rappels,
                         const Modele& modele) {
    const kinds::TemplateElement* element = element_choisi(etat, modele);
    ui::Node contenu = ui::el("div")
                           .cls("border-border border-l bg-background px-3 py-3")
                           .child(ui::el("p")
                                      .testid("panneau-attente")
                                      .cls("text-muted-foreground text-xs")
                                      .text("Cliquez sur un élément pour le régler ici."));
    if (element) {
        const auto& schemas = etat.schemas.get();
        contenu = ui::component(PanneauElement,
                                ProprietesPanneau{
                                    schemas ? *schemas : ConfigSchemas{}, *element,
                                    rappels.modifier_element, rappels.retoucher_element,
                                    rappels.supprimer_element_selectionne, rappels.fermer_panneau})
                      .key(identifiant_element(*element));
    }
    return ui::el("div")
        .testid("colonne-panneau")
        .cls("grid w-80 shrink-0 grid-rows-[minmax(0,1fr)_auto]")
        .children(std::move(contenu),
                  ui::el("div").cls("h-8 border-border border-l bg-background"));
}

ui::Node etabli_pret(const EtatEtabli& etat, const RappelsEtabli& rappels,
                     const Catalogue& catalogue, const std::shared_ptr<SuiviBrouillons>& suivi,
                     const CommandesEntete& commandes) {
    const auto& modele = etat.modele.get();
    auto entrees = entrees_palette(etat.defauts.get());
    ordre_palette(entrees);
    // A click around the sheet gives the canvas the keys, as a press on the sheet does: the page
    // focuses it, and the arrows and Control+Z go on acting there, on the selection as it was.
    auto autour_de_la_feuille = [](const ui::Event&) {};
    std::vector<ui::Node> travail;
    travail.push_back(ui::component(
        BarrePages, ProprietesBarrePages{resume_pages(modele), etat.page_courante, etat.selection,
                                         etat.vue_masque, rappels.action_page}));
    travail.push_back(
        ui::el("div")
            .cls("flex min-w-0 flex-1 flex-col")
            .children(
                ui::component(BarrePalette, ProprietesPalette{std::move(entrees),
                                                              rappels.ajouter_element_palette}),
                ui::el("div")
                    .cls("flex-1 overflow-auto bg-muted/40 p-4")
                    .on("click", autour_de_la_feuille, focus_au_canvas())
                    .child(ui::component(Canvas, etat))));
    travail.push_back(colonne_panneau(etat, rappels, modele));
    return ui::el("main")
        .cls("flex h-screen flex-col overflow-hidden")
        .children(entete(etat, modele, catalogue, suivi, commandes),
                  ui::el("div").cls("flex min-h-0 flex-1").children(std::move(travail)));
}

} // namespace

ui::Node Etabli(ui::Scope& s) {
    std::shared_ptr<SuiviBrouillons> suivi;
    const EtatEtabli etat(s, {}, [&](const EtatEtabli& e) { suivi = effets_etabli(s, e); });
    const RappelsEtabli r = rappels(s, etat);
    const CommandesEntete commandes = commandes_entete(s, etat, suivi);
    ui::provide_context(s, etat);
    ui::provide_context(s, r);

    const EtatChargement& chargement = etat.etat_chargement.get();
    if (std::holds_alternative<EtatChargement::EnPreparation>(chargement.etat))
        return ecran_d_attente(
            ui::el("p").cls("text-muted-foreground").text("L'établi se prépare…"));
    // The load is not tried again: the way back to the library is the way on.
    if (const auto* echec = std::get_if<EtatChargement::Echec>(&chargement.etat))
        return ecran_d_attente(
            ui::el("div")
                .cls("flex flex-col items-center gap-3")
                .children(ui::el("p")
                              .cls("text-destructive")
                              .text("L'établi ne répond pas : " + echec->message),
                          lien_accueil()));
    return etabli_pret(etat, r, std::get<EtatChargement::Pret>(chargement.etat).catalogue, suivi,
                       commandes);
}

} // namespace ormelis::designer
