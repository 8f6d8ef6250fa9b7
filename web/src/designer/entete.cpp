#include "designer/entete.hpp"

#include "designer/chargement.hpp"
#include "designer/enregistrement.hpp"
#include "designer/export.hpp"
#include "designer/feuille.hpp"
#include "designer/historique.hpp"
#include "plateforme/ecrans.hpp"
#include "plateforme/services.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormelis::designer {

namespace {

using Modele = std::optional<kinds::TemplateEntree>;
using Catalogue = std::vector<kinds::TemplateEntree>;

// A link's click that must not navigate the document.
ui::ListenerOptions sans_navigation() {
    ui::ListenerOptions options;
    options.prevent_default = true;
    return options;
}

// The header's commands keep their size; only the piece's name may be cut.
constexpr const char* classes_bouton_historique =
    "shrink-0 rounded-md border border-border px-2 py-1 text-xs disabled:opacity-40";
constexpr const char* classes_bouton = "shrink-0 rounded-md border border-border px-2 py-1 text-xs";

ui::Node case_a_cocher(std::string id, bool cochee, ui::Signal<bool> valeur, std::string texte,
                       std::string_view place = "") {
    auto basculer = [valeur](const ui::Event& e) { valeur.set(e.checked.value_or(false)); };
    return ui::el("label")
        .cls(std::string(place) + "flex shrink-0 cursor-pointer items-center gap-1.5 text-xs")
        .children(ui::el("input")
                      .attr("type", "checkbox")
                      .id(std::move(id))
                      .cls("size-3.5 accent-primary")
                      .attr("checked", cochee)
                      .on("change", std::move(basculer)),
                  ui::text(std::move(texte)));
}

ui::Node indicateur_modele(const EtatEtabli& etat, const Modele& modele, const Catalogue& catalogue,
                           const std::shared_ptr<SuiviBrouillons>& suivi) {
    if (id_du_modele(modele)) {
        return ui::el("p")
            .cls("min-w-0 max-w-80 truncate rounded-md border border-border bg-background px-2 "
                 "py-1")
            .testid("piece-ouverte")
            .attr("aria-current", "page")
            .attr("title", modele->key)
            .text(modele->key);
    }
    const std::string cle = modele ? modele->key : std::string();
    std::vector<ui::Node> options;
    options.reserve(catalogue.size());
    for (const auto& t : catalogue) {
        options.push_back(ui::el("option")
                              .attr("value", t.key)
                              .attr("selected", t.key == cle)
                              .text(t.label.value_or(t.key)));
    }
    auto choisir = [etat, suivi](const ui::Event& e) {
        choisir_modele(etat, *suivi, e.value.value_or(std::string()));
    };
    return ui::fragment({ui::el("label").cls("sr-only").attr("for", "choix-modele").text("Modèle"),
                         ui::el("select")
                             .id("choix-modele")
                             .cls("min-w-0 rounded-md border border-border bg-background px-2 py-1 "
                                  "text-sm")
                             .attr("value", cle)
                             .on("change", std::move(choisir))
                             .children(std::move(options))});
}

// The header's two ways out of the designer: the file export and the household save.

// What the status line keeps saying about the drafts, after the save's status: each notice's
// test id and text. A page with nothing to save, or one the household does not hold: that answer
// stands alone, without the gap's notice that a save would replace the household's page.
std::vector<std::pair<const char*, std::string>>
avis_du_brouillon(const AvisBrouillon& avis, bool du_foyer,
                  const std::optional<std::string>& statut) {
    std::vector<std::pair<const char*, std::string>> textes;
    if (avis.ecart && statut != statut_rien_a_enregistrer && statut != statut_page_nouvelle)
        textes.emplace_back("avis-ecart",
                            du_foyer ? "Ce brouillon a été fait sur une version plus ancienne : "
                                       "le foyer a changé depuis. Enregistrer la page la "
                                       "remplacera par ce que vous voyez."
                                     : "Ce brouillon a été fait sur une version plus ancienne : "
                                       "le catalogue a changé depuis.");
    if (avis.echec)
        textes.emplace_back("avis-brouillon", *avis.echec);
    return textes;
}

// The save button, for a piece of the household only.
ui::Node zone_enregistrement(const EtatEtabli& etat, const Modele& modele,
                             const CommandesEntete& commandes) {
    if (!id_du_modele(modele))
        return ui::fragment({});
    auto enregistrer = [rappel = commandes.enregistrer](const ui::Event&) { rappel(); };
    return ui::el("button")
        .attr("type", "button")
        .testid("enregistrer")
        .cls(classes_bouton)
        .attr("disabled", etat.enregistrements.get().en_vol > 0)
        .on("click", std::move(enregistrer))
        .text("Enregistrer la page");
}

// The header's second line, its messages: the catalogue's notice, then the status of the last
// save or export with what is said of the draft. Each is read whole at any width: a long one
// (an export's path) wraps, anywhere if it must, rather than being cut. The line keeps its
// height when it says nothing, so that the sheet does not move when a status comes.
ui::Node ligne_messages(const EtatEtabli& etat, const Modele& modele) {
    const auto& statut = etat.statut_enregistrement.get();
    const bool du_foyer = id_du_modele(modele).has_value();
    // Shown for catalogue templates too: the export, their only way out, reports here.
    std::vector<ui::Node> contenu;
    bool suite = statut.has_value() && !statut->empty();
    if (suite)
        contenu.push_back(ui::text(*statut));
    for (auto& [testid, texte] : avis_du_brouillon(etat.avis_brouillon.get(), du_foyer, statut)) {
        if (suite)
            contenu.push_back(ui::text(" — "));
        suite = true;
        contenu.push_back(ui::el("span").testid(testid).text(std::move(texte)));
    }
    constexpr const char* classes_message = "min-w-0 whitespace-normal wrap-anywhere";
    std::vector<ui::Node> messages;
    if (!du_foyer)
        messages.push_back(ui::el("p")
                               .cls(classes_message)
                               .text("Catalogue servi — édition en mémoire, à exporter."));
    messages.push_back(ui::el("p")
                           .testid("statut-enregistrement")
                           .cls(classes_message)
                           .attr("role", "status")
                           .children(std::move(contenu)));
    return ui::el("div")
        .testid("messages-etabli")
        .cls("flex min-h-4 flex-wrap items-baseline gap-x-3 text-muted-foreground text-xs")
        .children(std::move(messages));
}

} // namespace

ui::Node lien_accueil() {
    auto retour_accueil = [](const ui::Event&) {
        // The draft stays on disk: the next load of this template starts from it.
        plateforme::compteur_accueil.update([](std::uint32_t& n) { ++n; });
    };
    return ui::el("a")
        .cls("shrink-0 rounded-md px-1 py-1 text-muted-foreground underline-offset-2 "
             "hover:text-foreground hover:underline")
        .testid("retour-bibliotheque")
        .attr("href", "/")
        .attr("title", "Votre brouillon reste enregistré")
        .on("click", std::move(retour_accueil), sans_navigation())
        .text("← Accueil");
}

ui::Node entete(const EtatEtabli& etat, const Modele& modele, const Catalogue& catalogue,
                const std::shared_ptr<SuiviBrouillons>& suivi, const CommandesEntete& commandes) {
    const auto& historique = etat.historique.get();
    // Undo and redo hand the keys to the canvas before the step is taken: the next Control+Z,
    // Control+Y or arrow goes on from there, not to the button (which the last step may disable,
    // leaving the focus nowhere).
    auto annuler = [etat](const ui::Event&) {
        bouton_annuler(etat.modele, etat.historique, etat.selection);
    };
    auto retablir = [etat](const ui::Event&) {
        bouton_retablir(etat.modele, etat.historique, etat.selection);
    };
    auto exporter = [rappel = commandes.exporter](const ui::Event&) { rappel(); };
    auto gauche =
        ui::el("div")
            .cls("contents")
            .children(
                ui::el("h1")
                    .cls("shrink-0 font-bold text-lg")
                    .children(ui::text("L'établi "),
                              ui::el("span").cls("font-handwriting text-accent").text("Morvelin")),
                ui::el("nav")
                    .cls("flex min-w-0 items-center gap-2 text-sm")
                    .attr("aria-label", "Fil d'Ariane")
                    .children(lien_accueil(),
                              ui::el("span")
                                  .cls("text-muted-foreground")
                                  .attr("aria-hidden", "true")
                                  .text("›"),
                              indicateur_modele(etat, modele, catalogue, suivi)));
    auto droite = ui::el("div")
                      .cls("contents")
                      .children(case_a_cocher("bascule-guides", etat.guides.get(), etat.guides,
                                              "Guides magnétiques", "ml-auto "),
                                case_a_cocher("bascule-apercu", etat.apercu_fidele.get(),
                                              etat.apercu_fidele, "Aperçu fidèle"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("annuler")
                                    .cls(classes_bouton_historique)
                                    .attr("disabled", historique.annulations.empty())
                                    .on("click", std::move(annuler), focus_au_canvas())
                                    .text("Annuler"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("retablir")
                                    .cls(classes_bouton_historique)
                                    .attr("disabled", historique.retablissements.empty())
                                    .on("click", std::move(retablir), focus_au_canvas())
                                    .text("Rétablir"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("exporter")
                                    .cls(classes_bouton)
                                    .on("click", std::move(exporter))
                                    .text("Exporter"),
                                zone_enregistrement(etat, modele, commandes));
    // The commands on one line at any width: both sides are laid out in one row, so that the
    // piece's name, the only thing that may be cut, gives up its room before any command has to.
    // The messages take the line below, where they have the header's whole width.
    return ui::el("header")
        .cls("flex flex-col gap-1 border-border border-b px-4 py-3")
        .children(ui::el("div")
                      .cls("flex items-center gap-3 whitespace-nowrap")
                      .children(std::move(gauche), std::move(droite)),
                  ligne_messages(etat, modele));
}

CommandesEntete commandes_entete(ui::Scope& s, const EtatEtabli& etat,
                                 const std::shared_ptr<SuiviBrouillons>& suivi) {
    auto sorties = ui::try_use_context<SortiesEnregistrement>(s);
    if (!sorties) {
        if (auto services = ui::try_use_context<plateforme::Services>(s))
            sorties = sorties_enregistrement(std::move(*services));
    }
    return {
        ui::use_callback(s, std::function<void()>([etat] {
                             exporter_modele(etat.modele, etat.statut_enregistrement);
                         })),
        ui::use_callback(s, std::function<void()>([&s, etat, suivi, sorties] {
                             if (sorties)
                                 lancer_enregistrement(s, *sorties, etat.modele, etat.page_courante,
                                                       etat.statut_enregistrement,
                                                       etat.enregistrements, suivi);
                         })),
    };
}

} // namespace ormelis::designer
