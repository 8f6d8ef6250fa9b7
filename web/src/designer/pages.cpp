/*
 * Draws the designer's page bar: one tab per page of the template, showing its type, how many
 * expected kinds it lacks, and hover buttons that send page actions. `resume_pages` turns the
 * template into the summaries the bar shows, using `TYPES_DE_PAGE_DEFAUTS` to know which kinds
 * each page type expects. Dragging a tab runs through one signal shared by the bar, each tab and
 * the strip's pointer handlers. A press on a row starts the drag, a move past the threshold
 * captures the pointer, and the release clears the signal and spawns `mesurer_bande_pages`. That
 * task measures the strip after the next render, turns the release point into a slot with
 * `emplacement_de_depot`, and sends a move action.
 */
#include "designer/pages.hpp"

#include "assets/bande_pages_js.hpp"
#include "designer/bouton_icone.hpp"
#include "designer/element.hpp"
#include "designer/glisser.hpp"
#include "designer/libelles.hpp"
#include "format.hpp"
#include "ui/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace ormelis::designer {

namespace {

using G = kinds::KindIndex;

// The kinds each page type is expected to hold. A page counts one missing kind for each entry here
// that none of its elements has. Some kinds recur across types, so each list is checked on its
// own.
constexpr G COUVERTURE[] = {G::Logo, G::CompanyInfo, G::ClientInfo, G::DocumentTitle,
                            G::DocumentInfo};
constexpr G CONTENU[] = {G::PageNumber};
constexpr G RECAPITULATIF[] = {G::Totals, G::Signatures};
constexpr G CGV[] = {G::Cgv};
constexpr G ATTESTATION[] = {G::AttestationTvaForm, G::CompanyInfo, G::ClientInfo, G::Signatures};
constexpr G AVANCE[] = {G::DocumentTitle, G::Totals};
constexpr G SOUS_TRAITANCE[] = {G::Logo,          G::CompanyInfo,      G::ClientInfo,
                                G::DocumentTitle, G::ObligationsTable, G::PersonnelTable};
constexpr G FOURNISSEUR[] = {G::Logo, G::CompanyInfo, G::ClientInfo, G::DocumentTitle};
constexpr G METRE[] = {G::MetricDetailTable};
constexpr G MARCHE[] = {G::CommandSummaryFtpTable};
constexpr G FACTURATION_ANTERIEURE[] = {G::PreviousBillingFtpList};
constexpr G FACTURATION_MARCHE[] = {G::AcompteCalculationTable};
constexpr G CERTIFICAT[] = {G::PaymentBreakdownTable, G::Signatures};
constexpr G INTERETS[] = {G::MoratoryInterestTable};
constexpr G GARANTIE[] = {G::GuaranteeTable};
constexpr G VALIDATIONS[] = {G::ValidationWorkflowTable};
constexpr G VENTILATION[] = {G::PaymentBreakdownTable};
constexpr G BENEFICIAIRES[] = {G::BeneficiarySubDetailTable};
constexpr G REVISION_MODALITES[] = {G::RevisionModalitiesTable};
constexpr G REVISION_CALCULS[] = {G::RevisionCalculationsTable};
constexpr G REVISION_RECAP[] = {G::RevisionSummaryTable};
constexpr G DOE_COUVERTURE[] = {G::Logo, G::CompanyInfo, G::ClientInfo, G::DocumentTitle,
                                G::SiteInfo};
constexpr G DOE_INTERVENANTS[] = {G::DoeStakeholdersTable};
constexpr G DOE_TRAVAUX[] = {G::FirstPageContent};
constexpr G DOE_GARANTIES[] = {G::DoeGuaranteesTable};
constexpr G DOE_PIECES[] = {G::DoeAttachmentsList};

// A page type absent from the table yields an empty span, so such a page never shows missing
// kinds.
std::span<const G> genres_attendus(std::string_view page_type) {
    for (const TypeDePage& t : TYPES_DE_PAGE_DEFAUTS)
        if (t.page_type == page_type)
            return t.genres;
    return {};
}

// The strip holding the tabs. The pointer is captured on it once a drag really moves, so its own
// listeners keep getting the moves and the release even outside it.
constexpr std::string_view ID_BANDE = "bande-pages";

// Tab styles. The active style wins over the disabled one, so a disabled page that is current
// still looks active.
constexpr const char* CLASSE_ACTIF =
    "w-full rounded bg-primary/10 px-2 py-1.5 text-left font-medium text-primary text-xs";
constexpr const char* CLASSE_INACTIF = "w-full rounded px-2 py-1.5 text-left text-foreground/70 "
                                       "text-xs transition-colors hover:bg-muted";
constexpr const char* CLASSE_DESACTIVEE = "w-full rounded px-2 py-1.5 text-left "
                                          "text-muted-foreground/50 text-xs transition-colors "
                                          "hover:bg-muted";

// The bar's drag: none, or the tab being pressed or dragged.
using EtatGlissement = std::optional<GlissementOnglet>;

// The drag's moves, over the strip (or anywhere once the strip holds the pointer).
void deplacer_onglet(const ui::Signal<EtatGlissement>& glissement, vue::Pont& pont,
                     const ui::Event& e) {
    // Moves without a pressed tab, such as plain hovering, change nothing.
    if (!glissement.peek())
        return;
    // No button held: the release was missed (it happened outside the strip before the
    // capture took), and the drag must not wait for the next click to complete it.
    if (e.buttons == 0) {
        glissement.set(std::nullopt);
        return;
    }
    // Only the current y is updated; `y_depart` stays at the press, and the row's offset is the
    // difference between the two.
    glissement.update([&](EtatGlissement& g) {
        g->y_courant = e.client_y;
        // The threshold is compared in absolute value, so dragging up or down both count. A press
        // that jitters less than `SEUIL_GLISSEMENT` stays a click, and the capture is asked for
        // only once per drag because `deplace` is set first.
        if (!g->deplace && std::abs(g->y_courant - g->y_depart) > SEUIL_GLISSEMENT) {
            g->deplace = true;
            // Not awaited: a press released before the capture lands is still a click.
            capturer_pointeur(pont, ID_BANDE, g->pointeur);
        }
    });
}

// The release: the drag state is taken and cleared at once, so that an event following the
// release (the end of the capture, a new press) never sees it; the drop runs as a task.
void relacher_onglet(ui::Scope& scope, const ui::Signal<EtatGlissement>& glissement,
                     vue::Pont& pont, const RappelActionPage& on_action, const ui::Event& e) {
    // A copy is taken because the signal is cleared on the next line and the spawned task still
    // needs the page and pointer data.
    const EtatGlissement copie = glissement.peek();
    if (!copie)
        return;
    glissement.set(std::nullopt);
    // A press without movement is a click, which the tab handles.
    if (!copie->deplace)
        return;
    // The release coordinates are passed by value; the bridge is passed by address and must
    // outlive the task.
    ui::spawn(scope, mesurer_bande_pages(&pont, *copie, e.client_x, e.client_y, on_action));
}

// The label of the button that switches to the shared-elements view.
ui::Node contenu_vue_masque() {
    return ui::fragment(
        {ui::el("p").cls("truncate").text("Éléments partagés"),
         ui::el("p").cls("text-[10px] text-muted-foreground").text("sur toutes les pages")});
}

} // namespace

// Keyed by the `page_type` string stored in each page. A lookup takes the first entry whose type
// matches, and a type not listed has no expected kinds.
const std::array<TypeDePage, 26> TYPES_DE_PAGE_DEFAUTS = {{
    {"cover", COUVERTURE},
    {"content", CONTENU},
    {"recap", RECAPITULATIF},
    {"cgv", CGV},
    {"attestation", ATTESTATION},
    {"advance", AVANCE},
    {"subcontractCover", SOUS_TRAITANCE},
    {"supplierCover", FOURNISSEUR},
    {"metricDetail", METRE},
    {"marketSummary", MARCHE},
    {"previousBilling", FACTURATION_ANTERIEURE},
    {"marketBilling", FACTURATION_MARCHE},
    {"certificate", CERTIFICAT},
    {"moratoryInterestDetail", INTERETS},
    {"guarantee", GARANTIE},
    {"validationWorkflow", VALIDATIONS},
    {"paymentBreakdown", VENTILATION},
    {"beneficiarySubDetail", BENEFICIAIRES},
    {"revisionModalities", REVISION_MODALITES},
    {"revisionCalculations", REVISION_CALCULS},
    {"revisionSummary", REVISION_RECAP},
    {"doeCover", DOE_COUVERTURE},
    {"doeStakeholders", DOE_INTERVENANTS},
    {"doeWorks", DOE_TRAVAUX},
    {"doeGuarantees", DOE_GARANTIES},
    {"doeAttachments", DOE_PIECES},
}};

// Without a template the bar gets no summaries and draws no tabs.
std::vector<ResumePage> resume_pages(const std::optional<kinds::TemplateEntree>& modele) {
    std::vector<ResumePage> resumes;
    if (!modele)
        return resumes;
    resumes.reserve(modele->pages.size());
    for (const kinds::PageEntree& page : modele->pages) {
        std::size_t manquants = 0;
        // Each expected kind is counted at most once, however many elements of it the page holds.
        // For example, a "cover" page with a logo, company info and title but no client info or
        // document info gets `manquants` 2.
        for (const kinds::KindIndex genre : genres_attendus(page.page_type)) {
            const bool present =
                std::ranges::any_of(page.elements, [&](const kinds::TemplateElement& e) {
                    return genre_element(e) == genre;
                });
            if (!present)
                ++manquants;
        }
        // The enabled flag is carried so the tab can style a disabled page and label its toggle
        // button.
        resumes.push_back({page.title, page.page_type, manquants, page.enabled});
    }
    return resumes;
}

// `mesure` must hold `lignes`, an array of [top, bottom] pairs in client pixels, and the numbers
// `gauche` and `droite`. If any is missing or of the wrong type there is no slot.
std::optional<std::size_t> emplacement_de_depot(const json::Value& mesure, double x, double y) {
    const json::Value* lignes = json::member(mesure, "lignes");
    const json::Value* gauche = json::member(mesure, "gauche");
    const json::Value* droite = json::member(mesure, "droite");
    if (lignes == nullptr || !lignes->is_array() || gauche == nullptr || !gauche->is_number() ||
        droite == nullptr || !droite->is_number())
        return std::nullopt;
    // A release left or right of the strip, bounds included as inside, drops nowhere.
    if (x < gauche->get<double>() || x > droite->get<double>())
        return std::nullopt;
    std::size_t emplacement = 0;
    // The slot is the number of well-formed rows whose midpoint lies at or above `y`. For rows
    // [0,40], [40,80], [80,120] and y = 70, the midpoints are 20, 60 and 100, so the slot is 2.
    for (const json::Value& ligne : *lignes) {
        // Malformed rows are skipped and do not count toward the slot.
        if (!ligne.is_array() || ligne.size() < 2 || !ligne[0].is_number() || !ligne[1].is_number())
            continue;
        const double milieu = (ligne[0].get<double>() + ligne[1].get<double>()) / 2;
        if (milieu > y)
            return emplacement;
        ++emplacement;
    }
    // A release below every midpoint gives the number of well-formed rows, which is the slot after
    // the last one.
    return emplacement;
}

asio::awaitable<void> mesurer_bande_pages(vue::Pont* pont, GlissementOnglet glissement, double x,
                                          double y, RappelActionPage on_action) {
    // Measured before the clearing is on screen, the dragged tab would still stand where the
    // pointer took it, and a tab grabbed in its upper half would drop onto its own slot.
    co_await ui::after_render();
    // Evaluated through the bridge; when no value comes back the drop is given up silently.
    const auto mesure = co_await pont->evaluer(std::string(assets::bande_pages_js));
    if (!mesure)
        co_return;
    const auto emplacement = emplacement_de_depot(*mesure, x, y);
    if (!emplacement)
        co_return;
    // The action goes to the page that was pressed, by its index at the time of the press.
    on_action(glissement.page, ActionPage::deplacer(*emplacement));
}

ui::Node BarrePages(ui::Scope& s, const ProprietesBarrePages& p) {
    // The drag state lives here and is handed to every tab, so a press on any tab is seen by the
    // strip's handlers.
    const auto glissement = ui::use_signal(s, EtatGlissement{});
    vue::Pont& pont = vue::use_pont(s);
    const EtatGlissement& g = glissement.get();
    // A tab counts as active only while the shared-elements view is off, so no tab looks current
    // in that view.
    const std::size_t courante = p.page_courante.get();
    const bool masque = p.vue_masque.get();
    const std::size_t n = p.resume_pages.size();

    std::vector<ui::Node> onglets;
    onglets.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ResumePage& r = p.resume_pages[i];
        std::optional<double> decalage;
        // Only the tab that has really moved is offset; a pressed tab that is still below the
        // threshold stays in place.
        if (g && g->deplace && g->page == i)
            decalage = g->y_courant - g->y_depart;
        // The key joins index and title, so the tab's component is made anew when a page moves or
        // is renamed.
        onglets.push_back(
            ui::component(Onglet, ProprietesOnglet{r, p.page_courante, p.selection, p.vue_masque,
                                                   glissement, decalage, p.on_action, i,
                                                   i == courante && !masque, i == 0, i + 1 == n})
                .key(std::to_string(i) + "-" + r.title));
    }

    // A new page is asked for relative to the current page.
    auto ajouter_page_barre = [on_action = p.on_action, courante](const ui::Event&) {
        on_action(courante, ActionPage::AjouterPage);
    };
    // Uses the `masque` read at render time to toggle the view. Clearing the selection drops any
    // element chosen in the previous view.
    auto afficher_elements_partages = [vue_masque = p.vue_masque, selection = p.selection,
                                       masque](const ui::Event&) {
        vue_masque.set(!masque);
        selection.set(std::nullopt);
    };
    auto deplacer = [glissement, &pont](const ui::Event& e) {
        deplacer_onglet(glissement, pont, e);
    };
    auto relacher = [&s, glissement, &pont, on_action = p.on_action](const ui::Event& e) {
        relacher_onglet(s, glissement, pont, on_action, e);
    };
    // Ends the drag without a drop; the signal is set only when a drag exists, which avoids a
    // needless update.
    auto abandonner = [glissement](const ui::Event&) {
        if (glissement.peek())
            glissement.set(std::nullopt);
    };

    // The shared-elements button is outside the strip, so presses on it never start a tab drag.
    return ui::el("nav")
        .cls("flex w-52 shrink-0 flex-col overflow-y-auto border-border border-r bg-muted/30 p-2")
        .attr("aria-label", "Pages du modèle")
        .children(ui::el("div")
                      .cls("mb-2 flex items-center justify-between")
                      .children(ui::el("p")
                                    .cls("font-medium text-muted-foreground text-xs uppercase")
                                    .text("Pages"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("page-ajouter")
                                    .cls("rounded border border-border px-1.5 py-0.5 text-xs "
                                         "hover:bg-muted")
                                    .attr("aria-label", "Ajouter une page")
                                    .on("click", std::move(ajouter_page_barre))
                                    .text("+")),
                  ui::el("div")
                      .id(std::string(ID_BANDE))
                      .cls("space-y-1")
                      .on("pointermove", std::move(deplacer))
                      .on("pointerup", std::move(relacher))
                      .on("pointercancel", abandonner)
                      // The capture ends without a release when the page takes it back.
                      .on("lostpointercapture", abandonner)
                      .children(std::move(onglets)),
                  ui::el("button")
                      .attr("type", "button")
                      .testid("vue-masque")
                      .attr("aria-current", masque ? "true" : "false")
                      .cls(std::string("mt-3 ") + (masque ? CLASSE_ACTIF : CLASSE_INACTIF))
                      .on("click", std::move(afficher_elements_partages))
                      .child(contenu_vue_masque()));
}

// Each tab is a row holding the tab button and its action buttons, and the row itself starts
// drags.
ui::Node Onglet(ui::Scope&, const ProprietesOnglet& p) {
    const ResumePage& r = p.resume;
    // The start and current y are both the press point and `deplace` is false, so until a move
    // passes the threshold the press remains a click.
    auto saisir = [glissement = p.glissement, page = p.page](const ui::Event& e) {
        glissement.set(GlissementOnglet{page, e.client_y, e.client_y,
                                        static_cast<std::int32_t>(e.pointer_id), false});
    };
    // Choosing a tab also leaves the shared-elements view and clears the selection.
    auto activer_page = [p](const ui::Event&) {
        p.page_courante.set(p.page);
        p.vue_masque.set(false);
        p.selection.set(std::nullopt);
    };

    auto titre = ui::el("div")
                     .cls("flex items-center gap-1")
                     .child(ui::el("p").cls("flex-1 truncate").text(r.title));
    // The badge appears only when at least one expected kind is missing.
    if (r.manquants != 0) {
        titre = std::move(titre).child(ui::el("span")
                                           .testid("page-manquants")
                                           .cls("rounded bg-amber-500/20 px-1 text-[9px] "
                                                "text-amber-700")
                                           .attr("title", "Éléments requis manquants")
                                           .text(std::to_string(r.manquants)));
    }
    const char* classe = p.actif ? CLASSE_ACTIF : r.enabled ? CLASSE_INACTIF : CLASSE_DESACTIVEE;
    auto onglet = ui::el("button")
                      .attr("type", "button")
                      .testid("page-onglet")
                      .attr("aria-current", p.actif ? "true" : "false")
                      .cls(classe)
                      .on("click", std::move(activer_page))
                      .children(std::move(titre), ui::el("p")
                                                      .cls("text-[10px] text-muted-foreground")
                                                      .text(libelle_du_type_de_page(r.page_type) +
                                                            (r.enabled ? "" : " · désactivée")));

    // The page and where its actions go are the row's; the rest is each button's own.
    const auto bouton = [&](ProprietesBoutonAction b) {
        // Each button fills in only its own fields; the page index and the action callback are set
        // here for all of them.
        b.page = p.page;
        b.on_action = p.on_action;
        return ui::component(BoutonAction, std::move(b));
    };
    auto actions =
        ui::el("div")
            .cls("flex gap-0.5 px-1 pt-0.5 opacity-0 transition-opacity group-hover:opacity-100 "
                 "focus-within:opacity-100")
            .children(bouton({.action = ActionPage::MonterPage,
                              .testid = "page-monter",
                              .libelle = "Monter",
                              .symbole = "↑",
                              .desactive = p.premier}),
                      bouton({.action = ActionPage::DescendrePage,
                              .testid = "page-descendre",
                              .libelle = "Descendre",
                              .symbole = "↓",
                              .desactive = p.dernier}),
                      bouton({.action = ActionPage::BasculerPage,
                              .testid = "page-basculer",
                              .libelle = r.enabled ? "Désactiver" : "Activer",
                              .symbole = r.enabled ? "◉" : "○"}),
                      bouton({.action = ActionPage::DupliquerPage,
                              .testid = "page-dupliquer",
                              .libelle = "Dupliquer",
                              .symbole = "⧉"}),
                      // Deleting the only page is refused by the action itself.
                      bouton({.action = ActionPage::SupprimerPage,
                              .testid = "page-supprimer",
                              .libelle = "Supprimer",
                              .symbole = "✕"}));

    // A dragged row follows the pointer by a vertical translation and is raised above its
    // neighbours, while the other rows keep their places until the drop.
    const bool tiree = p.decalage.has_value();
    return ui::el("div")
        .testid("page-rangee")
        .cls(tiree ? "group relative z-10 opacity-80" : "group relative")
        .style(tiree ? "transform: translateY(" + donnees::js_number_to_string(*p.decalage) + "px);"
                     : std::string())
        .on("pointerdown", std::move(saisir))
        .children(std::move(onglet), std::move(actions));
}

ui::Node BoutonAction(ui::Scope&, const ProprietesBoutonAction& p) {
    // Sends the action with the row's page index as it was at render time.
    auto envoyer = [on_action = p.on_action, page = p.page, action = p.action](const ui::Event&) {
        on_action(page, action);
    };
    // Stopped here, so that pressing an action never starts dragging its tab.
    auto retenir = [](const ui::Event&) {};
    ui::ListenerOptions arret;
    arret.stop_propagation = true;
    return bouton_icone(p.testid,
                        "rounded px-1 text-[10px] text-muted-foreground hover:bg-muted "
                        "disabled:opacity-30",
                        p.libelle, p.symbole, p.desactive)
        .on("pointerdown", std::move(retenir), std::move(arret))
        .on("click", std::move(envoyer));
}

} // namespace ormelis::designer
