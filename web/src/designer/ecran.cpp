#include "designer/ecran.hpp"

#include "build_render_data.hpp"
#include "designer/actions.hpp"
#include "designer/barre_palette.hpp"
#include "designer/canvas.hpp"
#include "designer/editeurs.hpp"
#include "designer/pages.hpp"
#include "designer/panneaux.hpp"
#include "designer/persistance.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/contenu.hpp"
#include "plateforme/ecrans.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <utility>

namespace ormelis::designer {

namespace {

using G = std::string_view;

constexpr G COUVERTURE[] = {"logo", "companyInfo", "clientInfo", "documentTitle", "documentInfo"};
constexpr G CONTENU[] = {"pageNumber"};
constexpr G RECAPITULATIF[] = {"totals", "signatures"};
constexpr G CGV[] = {"cgv"};
constexpr G ATTESTATION[] = {"attestationTvaForm", "companyInfo", "clientInfo", "signatures"};
constexpr G AVANCE[] = {"documentTitle", "totals"};
constexpr G SOUS_TRAITANCE[] = {"logo",          "companyInfo",      "clientInfo",
                                "documentTitle", "obligationsTable", "personnelTable"};
constexpr G FOURNISSEUR[] = {"logo", "companyInfo", "clientInfo", "documentTitle"};
constexpr G METRE[] = {"metricDetailTable"};
constexpr G MARCHE[] = {"commandSummaryFtpTable"};
constexpr G FACTURATION_ANTERIEURE[] = {"previousBillingFtpList"};
constexpr G FACTURATION_MARCHE[] = {"acompteCalculationTable"};
constexpr G CERTIFICAT[] = {"paymentBreakdownTable", "signatures"};
constexpr G INTERETS[] = {"moratoryInterestTable"};
constexpr G GARANTIE[] = {"guaranteeTable"};
constexpr G VALIDATIONS[] = {"validationWorkflowTable"};
constexpr G VENTILATION[] = {"paymentBreakdownTable"};
constexpr G BENEFICIAIRES[] = {"beneficiarySubDetailTable"};
constexpr G REVISION_MODALITES[] = {"revisionModalitiesTable"};
constexpr G REVISION_CALCULS[] = {"revisionCalculationsTable"};
constexpr G REVISION_RECAP[] = {"revisionSummaryTable"};
constexpr G DOE_COUVERTURE[] = {"logo", "companyInfo", "clientInfo", "documentTitle", "siteInfo"};
constexpr G DOE_INTERVENANTS[] = {"doeStakeholdersTable"};
constexpr G DOE_TRAVAUX[] = {"firstPageContent"};
constexpr G DOE_GARANTIES[] = {"doeGuaranteesTable"};
constexpr G DOE_PIECES[] = {"doeAttachmentsList"};

std::span<const G> genres_attendus(std::string_view page_type) {
    for (const TypeDePage& t : TYPES_DE_PAGE_DEFAUTS)
        if (t.page_type == page_type)
            return t.genres;
    return {};
}

} // namespace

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

std::vector<ResumePage> resume_pages(const std::optional<kinds::TemplateEntree>& modele) {
    std::vector<ResumePage> resumes;
    if (!modele)
        return resumes;
    resumes.reserve(modele->pages.size());
    for (const kinds::PageEntree& page : modele->pages) {
        std::size_t manquants = 0;
        for (std::string_view genre : genres_attendus(page.page_type)) {
            const bool present =
                std::ranges::any_of(page.elements, [&](const kinds::TemplateElement& e) {
                    return kinds::element_type_name(e) == genre;
                });
            if (!present)
                ++manquants;
        }
        resumes.push_back({page.title, page.page_type, manquants, page.enabled});
    }
    return resumes;
}

std::optional<std::string> id_du_modele(const std::optional<kinds::TemplateEntree>& modele) {
    if (!modele)
        return std::nullopt;
    return id_chaine(modele->extra);
}

std::optional<kinds::TemplateEntree>
migrer_tableaux_lignes(std::optional<kinds::TemplateEntree> modele) {
    if (!modele)
        return modele;
    for (kinds::PageEntree& page : modele->pages)
        for (kinds::TemplateElement& element : page.elements)
            if (kinds::element_type_name(element) == "linesTable")
                poser_config(element, "type", json::Value("invoiceLinesTable"));
    return modele;
}

std::string couleur_principale(const std::optional<kinds::TemplateEntree>& modele) {
    if (modele && modele->theme_config)
        return modele->theme_config->primary_color;
    return theme_par_defaut().primary_color;
}

namespace {

constexpr std::string_view FICHIER_DEFAUTS = "element-defaults.json";
constexpr std::string_view FICHIER_SCHEMAS = "config-schema.json";
constexpr std::string_view FICHIER_DEMO = "demo-devis.json";
constexpr std::string_view FICHIER_CATALOGUE = "base-templates.json";

using Modele = std::optional<kinds::TemplateEntree>;
using Catalogue = std::vector<kinds::TemplateEntree>;

template <class T, class Lire>
asio::awaitable<std::optional<T>> contenu(const SourcesEtabli& sources, std::string_view nom,
                                          Lire lire) {
    auto texte = co_await sources.telecharger_contenu(std::string(nom));
    if (!texte)
        co_return std::nullopt;
    auto lu = lire(*texte);
    if (!lu)
        co_return std::nullopt;
    co_return std::move(*lu);
}

asio::awaitable<std::expected<Catalogue, std::string>> charger_catalogue(SourcesEtabli sources) {
    auto texte = co_await sources.telecharger_contenu(std::string(FICHIER_CATALOGUE));
    if (!texte)
        co_return std::unexpected(std::move(texte).error());
    auto catalogue = lire_catalogue_templates(*texte);
    if (!catalogue)
        co_return std::unexpected(std::string(FICHIER_CATALOGUE) + ": " +
                                  catalogue.error().to_string());
    co_return std::move(catalogue->templates);
}

// The template as the household serves it. A document's "data" is dropped: the designer never
// sends it back, and it must not fill the drafts.
std::expected<kinds::TemplateEntree, std::string> lire_piece(std::string_view texte,
                                                             plateforme::Cible::Genre genre) {
    json::TextReader lecteur(texte);
    auto modele = kinds::read_template_entree(lecteur);
    if (modele) {
        if (auto fin = lecteur.finish(); !fin)
            modele = std::unexpected(std::move(fin).error());
    }
    if (!modele)
        return std::unexpected(modele.error().to_string());
    if (genre == plateforme::Cible::Genre::Document)
        modele->extra.erase("data");
    return std::move(*modele);
}

// The template to edit: its stored draft, else the version given; the version given, migrated,
// is what the drafts are then compared with.
Modele choisir_version(SuiviBrouillons& suivi, kinds::TemplateEntree version) {
    const std::string id = id_brouillon(version, suivi.cible);
    auto migree = migrer_tableaux_lignes(std::move(version));
    suivi.garde.retenir_chargement(id, *migree);
    if (auto brouillon = charger_brouillon(id))
        return migrer_tableaux_lignes(std::move(*brouillon));
    return migree;
}

const Catalogue* catalogue_pret(const EtatChargement& etat) {
    const auto* pret = std::get_if<EtatChargement::Pret>(&etat.etat);
    return pret ? &pret->catalogue : nullptr;
}

// Runs an edit on the workbench's values, each taken for writing in turn.
template <class F>
void editer(const EtatEtabli& etat, F&& edition) {
    etat.historique.update([&](Historique& historique) {
        etat.modele.update([&](Modele& modele) {
            etat.selection.update([&](std::optional<std::string>& selection) {
                edition(Edition{historique, modele, etat.page_courante.peek(), selection,
                                etat.vue_masque.peek()});
            });
        });
    });
}

// A link's click that must not navigate the document.
ui::ListenerOptions sans_navigation() {
    ui::ListenerOptions options;
    options.prevent_default = true;
    return options;
}

ui::Node ecran_d_attente(ui::Node message) {
    return ui::el("main")
        .cls("flex min-h-screen items-center justify-center")
        .child(std::move(message));
}

constexpr const char* classes_bouton_historique =
    "rounded-md border border-border px-2 py-1 text-xs disabled:opacity-40";
constexpr const char* classes_bouton = "rounded-md border border-border px-2 py-1 text-xs";

ui::Node case_a_cocher(std::string id, bool cochee, ui::Signal<bool> valeur, std::string texte) {
    auto basculer = [valeur](const ui::Event& e) { valeur.set(e.checked.value_or(false)); };
    return ui::el("label")
        .cls("flex cursor-pointer items-center gap-1.5 text-xs")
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
            .cls("max-w-80 truncate rounded-md border border-border bg-background px-2 py-1")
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
                             .cls("rounded-md border border-border bg-background px-2 py-1 text-sm")
                             .attr("value", cle)
                             .on("change", std::move(choisir))
                             .children(std::move(options))});
}

// The header's two ways out of the designer: the file export and the household save.
struct CommandesEntete {
    ui::Callback<> exporter;
    ui::Callback<> enregistrer;
};

ui::Node zone_enregistrement(const EtatEtabli& etat, const Modele& modele,
                             const CommandesEntete& commandes) {
    const auto& statut = etat.statut_enregistrement.get();
    // Shown for catalogue templates too: the export, their only way out, reports here.
    auto ligne_statut =
        ui::el("p").cls("text-muted-foreground text-xs").text(statut.value_or(std::string()));
    if (!id_du_modele(modele)) {
        return ui::fragment({ui::el("p")
                                 .cls("text-muted-foreground text-xs")
                                 .text("Catalogue servi — édition en mémoire, à exporter."),
                             std::move(ligne_statut)});
    }
    auto enregistrer = [rappel = commandes.enregistrer](const ui::Event&) { rappel(); };
    return ui::fragment({ui::el("button")
                             .attr("type", "button")
                             .testid("enregistrer")
                             .cls(classes_bouton)
                             .attr("disabled", statut == statut_en_cours)
                             .on("click", std::move(enregistrer))
                             .text("Enregistrer la page"),
                         std::move(ligne_statut)});
}

ui::Node entete(const EtatEtabli& etat, const Modele& modele, const Catalogue& catalogue,
                const std::shared_ptr<SuiviBrouillons>& suivi, const CommandesEntete& commandes) {
    auto retour_accueil = [](const ui::Event&) {
        // The draft stays on disk: the next load of this template starts from it.
        plateforme::compteur_accueil.update([](std::uint32_t& n) { ++n; });
    };
    const auto& historique = etat.historique.get();
    auto annuler = [etat](const ui::Event&) {
        bouton_annuler(etat.modele, etat.historique, etat.selection);
    };
    auto retablir = [etat](const ui::Event&) {
        bouton_retablir(etat.modele, etat.historique, etat.selection);
    };
    auto exporter = [rappel = commandes.exporter](const ui::Event&) { rappel(); };
    auto gauche =
        ui::el("div")
            .cls("flex items-center gap-3")
            .children(
                ui::el("h1")
                    .cls("font-bold text-lg")
                    .children(ui::text("L'établi "),
                              ui::el("span").cls("font-handwriting text-accent").text("Morvelin")),
                ui::el("nav")
                    .cls("flex items-center gap-2 text-sm")
                    .attr("aria-label", "Fil d'Ariane")
                    .children(ui::el("a")
                                  .cls("rounded-md px-1 py-1 text-muted-foreground "
                                       "underline-offset-2 hover:text-foreground hover:underline")
                                  .testid("retour-bibliotheque")
                                  .attr("href", "/")
                                  .attr("title", "Votre brouillon reste enregistré")
                                  .on("click", std::move(retour_accueil), sans_navigation())
                                  .text("← Accueil"),
                              ui::el("span")
                                  .cls("text-muted-foreground")
                                  .attr("aria-hidden", "true")
                                  .text("›"),
                              indicateur_modele(etat, modele, catalogue, suivi)));
    auto droite = ui::el("div")
                      .cls("flex items-center gap-3")
                      .children(case_a_cocher("bascule-guides", etat.guides.get(), etat.guides,
                                              "Guides magnétiques"),
                                case_a_cocher("bascule-apercu", etat.apercu_fidele.get(),
                                              etat.apercu_fidele, "Aperçu fidèle"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("annuler")
                                    .cls(classes_bouton_historique)
                                    .attr("disabled", historique.annulations.empty())
                                    .on("click", std::move(annuler))
                                    .text("Annuler"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("retablir")
                                    .cls(classes_bouton_historique)
                                    .attr("disabled", historique.retablissements.empty())
                                    .on("click", std::move(retablir))
                                    .text("Rétablir"),
                                ui::el("button")
                                    .attr("type", "button")
                                    .testid("exporter")
                                    .cls(classes_bouton)
                                    .on("click", std::move(exporter))
                                    .text("Exporter"),
                                zone_enregistrement(etat, modele, commandes));
    return ui::el("header")
        .cls("flex items-center justify-between gap-3 border-border border-b px-4 py-3")
        .children(std::move(gauche), std::move(droite));
}

RappelsEtabli rappels(ui::Scope& s, const EtatEtabli& etat) {
    using Valeur = std::optional<json::Value>;
    return {
        ui::use_callback(s, std::function<void(std::string)>([etat](std::string genre) {
                             const auto& defauts = etat.defauts.peek();
                             editer(etat,
                                    [&](Edition e) { ajouter_element_palette(e, defauts, genre); });
                         })),
        ui::use_callback(
            s, std::function<void(std::string, Valeur)>([etat](std::string cle, Valeur valeur) {
                if (!etat.selection.peek())
                    return;
                editer(etat, [&](Edition e) { modifier_element(e, cle, std::move(valeur)); });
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
        situer_element(modele, etat.page_courante.get(), etat.vue_masque.get(), *choisi);
    return place ? &modele->pages[place->page].elements[place->rang] : nullptr;
}

ui::Node panneau(const EtatEtabli& etat, const RappelsEtabli& rappels, const Modele& modele) {
    const kinds::TemplateElement* element = element_choisi(etat, modele);
    if (!element)
        return ui::Node();
    const auto& schemas = etat.schemas.get();
    return ui::component(PanneauElement, ProprietesPanneau{schemas ? *schemas : ConfigSchemas{},
                                                           *element, rappels.modifier_element,
                                                           rappels.supprimer_element_selectionne,
                                                           rappels.fermer_panneau});
}

ui::Node etabli_pret(const EtatEtabli& etat, const RappelsEtabli& rappels,
                     const Catalogue& catalogue, const std::shared_ptr<SuiviBrouillons>& suivi,
                     const CommandesEntete& commandes) {
    const auto& modele = etat.modele.get();
    auto entrees = entrees_palette(etat.defauts.get());
    ordre_palette(entrees);
    return ui::el("main")
        .cls("flex h-screen flex-col overflow-hidden")
        .children(
            entete(etat, modele, catalogue, suivi, commandes),
            ui::el("div")
                .cls("flex min-h-0 flex-1")
                .children(
                    ui::component(BarrePages,
                                  ProprietesBarrePages{resume_pages(modele), etat.page_courante,
                                                       etat.selection, etat.vue_masque,
                                                       rappels.action_page}),
                    ui::el("div")
                        .cls("flex min-w-0 flex-1 flex-col")
                        .children(ui::component(BarrePalette,
                                                ProprietesPalette{std::move(entrees),
                                                                  rappels.ajouter_element_palette}),
                                  ui::el("div")
                                      .cls("flex-1 overflow-auto bg-muted/40 p-4")
                                      .child(ui::component(Canvas, etat))),
                    panneau(etat, rappels, modele)));
}

// The save reaches the household through the services above, unless a test provides its own
// way; a workbench mounted with neither (the in-memory tests) saves nothing.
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
                                                       etat.statut_enregistrement, suivi);
                         })),
    };
}

} // namespace

SourcesEtabli sources_etabli(plateforme::Services services) {
    // Each call hands a copy of the services to the coroutine it starts: nothing here is a
    // coroutine that would keep a capture.
    return {
        plateforme::lire_cible,
        [services](std::string nom) {
            return plateforme::telecharger_contenu(services, std::move(nom));
        },
        [services](plateforme::Cible cible) {
            return plateforme::charger_cible(services, std::move(cible));
        },
    };
}

asio::awaitable<void> charger_etabli(SourcesEtabli sources, EtatEtabli etat,
                                     std::shared_ptr<SuiviBrouillons> suivi) {
    if (auto defauts =
            co_await contenu<ElementDefaults>(sources, FICHIER_DEFAUTS, lire_element_defaults))
        etat.defauts.set(std::move(*defauts));
    if (auto schemas =
            co_await contenu<ConfigSchemas>(sources, FICHIER_SCHEMAS, lire_config_schemas))
        etat.schemas.set(std::move(*schemas));
    auto lire_demo = [](std::string_view texte) {
        return json::from_text<donnees::BuildParams>(texte);
    };
    if (auto demo = co_await contenu<donnees::BuildParams>(sources, FICHIER_DEMO, lire_demo))
        etat.donnees_demo.set(donnees::build_render_data(*demo));

    suivi->cible = sources.lire_cible();
    auto catalogue = co_await charger_catalogue(sources);

    if (!suivi->cible) {
        if (!catalogue) {
            etat.etat_chargement.set({EtatChargement::Echec{std::move(catalogue).error()}});
            co_return;
        }
        Modele modele;
        if (!catalogue->empty()) {
            const auto& premier = catalogue->front();
            modele = choisir_version(*suivi, premier);
        }
        etat.modele.set(std::move(modele));
        etat.etat_chargement.set({EtatChargement::Pret{std::move(*catalogue)}});
        co_return;
    }

    const plateforme::Cible cible = *suivi->cible;
    auto corps = co_await sources.charger_cible(cible);
    std::expected<kinds::TemplateEntree, std::string> piece = std::unexpected(std::string());
    if (corps)
        piece = lire_piece(*corps, cible.genre);
    else if (corps.error().est_sans_session())
        piece = std::unexpected(std::string(message_sans_session));
    else
        piece = std::unexpected(std::move(corps).error().message);
    if (!piece) {
        etat.etat_chargement.set({EtatChargement::Echec{std::move(piece).error()}});
        co_return;
    }
    etat.modele.set(choisir_version(*suivi, std::move(*piece)));
    // The piece opened, the catalogue not: the workbench still opens, with nothing to choose.
    etat.etat_chargement.set(
        {EtatChargement::Pret{catalogue ? std::move(*catalogue) : Catalogue{}}});
}

void choisir_modele(const EtatEtabli& etat, SuiviBrouillons& suivi, std::string_view cle) {
    const Catalogue* catalogue = catalogue_pret(etat.etat_chargement.peek());
    if (!catalogue)
        return;
    auto choisi = std::ranges::find_if(
        *catalogue, [&](const kinds::TemplateEntree& t) { return t.key == cle; });
    if (choisi == catalogue->end())
        return;
    etat.modele.set(choisir_version(suivi, *choisi));
    etat.page_courante.set(0);
}

ui::Node Etabli(ui::Scope& s) {
    EtatEtabli etat{
        ui::use_signal(s, EtatChargement{}),
        ui::use_signal(s, Modele{}),
        ui::use_signal(s, std::size_t{0}),
        ui::use_signal(s, std::optional<std::string>{}),
        ui::use_signal(s, true),
        ui::use_signal(s, Historique{}),
        ui::use_signal(s, std::optional<ElementDefaults>{}),
        ui::use_signal(s, std::optional<ConfigSchemas>{}),
        ui::use_signal(s, false),
        ui::use_signal(s, std::optional<donnees::RenderData>{}),
        ui::use_signal(s, true),
        ui::use_signal(s, std::optional<std::string>{}),
        ui::use_signal(s, Glissement::Non),
        ui::Memo<std::string>{}, // made below, after the effects
    };
    const auto& suivi = s.hook<std::shared_ptr<SuiviBrouillons>>(
        [&] { return std::make_shared<SuiviBrouillons>(etat.modele); });
    // The household's sources are made only when no others are provided: tests that provide
    // their own need no services.
    const auto fournies = ui::try_use_context<SourcesEtabli>(s);
    const auto sources = fournies ? *fournies : sources_etabli(plateforme::use_services(s));

    // demarrer_chargement: the effect reads nothing, so it runs once.
    ui::use_effect(
        s, [&s, sources, etat, suivi] { ui::spawn(s, charger_etabli(sources, etat, suivi)); });
    ui::use_effect(s,
                   [&s, etat, suivi] { ecrire_brouillon(s, suivi, etat.modele, etat.glissement); });
    etat.theme_courant =
        ui::use_memo(s, [modele = etat.modele] { return couleur_principale(modele.get()); });
    const RappelsEtabli r = rappels(s, etat);
    const CommandesEntete commandes = commandes_entete(s, etat, suivi);
    ui::provide_context(s, etat);
    ui::provide_context(s, r);

    const EtatChargement& chargement = etat.etat_chargement.get();
    if (std::holds_alternative<EtatChargement::EnPreparation>(chargement.etat))
        return ecran_d_attente(
            ui::el("p").cls("text-muted-foreground").text("L'établi se prépare…"));
    if (const auto* echec = std::get_if<EtatChargement::Echec>(&chargement.etat))
        return ecran_d_attente(
            ui::el("p").cls("text-destructive").text("L'établi ne répond pas : " + echec->message));
    return etabli_pret(etat, r, std::get<EtatChargement::Pret>(chargement.etat).catalogue, suivi,
                       commandes);
}

} // namespace ormelis::designer
