#pragma once

#include "designer/actions_pages.hpp"
#include "designer/historique.hpp"
#include "designer/persistance.hpp"
#include "designer/schema.hpp"
#include "kinds/template.hpp"
#include "piece_data.hpp"
#include "plateforme/cible.hpp"
#include "plateforme/requetes.hpp"
#include "plateforme/services.hpp"
#include "render_data.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"
#include "ui/signal.hpp"

#include <array>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The workbench screen: the designer's shared state, its load, its header and its layout.
namespace ormelis::designer {

// The load: waiting, failed (the message), or ready with the catalogue of base templates.
struct EtatChargement {
    struct EnPreparation {
        bool operator==(const EnPreparation&) const = default;
    };
    struct Echec {
        std::string message;
        bool operator==(const Echec&) const = default;
    };
    struct Pret {
        std::vector<kinds::TemplateEntree> catalogue;
        bool operator==(const Pret&) const = default;
    };

    std::variant<EnPreparation, Echec, Pret> etat;

    bool operator==(const EtatChargement&) const = default;
};

// The state every part of the workbench reads and writes, made by the workbench in this order;
// the children hold no copy of the template. Handles compare by identity.
struct EtatEtabli {
    ui::Signal<EtatChargement> etat_chargement;
    ui::Signal<std::optional<kinds::TemplateEntree>> modele;
    ui::Signal<std::size_t> page_courante; // not clamped: readers test it against the pages
    ui::Signal<std::optional<std::string>> selection;
    ui::Signal<bool> guides;
    ui::Signal<Historique> historique;
    ui::Signal<std::optional<ElementDefaults>> defauts;
    ui::Signal<std::optional<ConfigSchemas>> schemas;
    ui::Signal<bool> vue_masque;
    ui::Signal<std::optional<donnees::RenderData>> donnees_demo;
    ui::Signal<bool> apercu_fidele;
    ui::Signal<std::optional<std::string>> statut_enregistrement;
    // Set by the canvas while a box is dragged: the draft is then written at most twice a second.
    ui::Signal<Glissement> glissement;
    // The primary colour of the template's theme (or of the default theme), for the boxes.
    ui::Memo<std::string> theme_courant;

    bool operator==(const EtatEtabli&) const = default;
};

// The edits the workbench makes for its children, as the callbacks it hands them: the same
// handles at every render. Each records an undo step first (see actions.hpp).
struct RappelsEtabli {
    ui::Callback<std::string> ajouter_element_palette;                      // a kind name
    ui::Callback<std::string, std::optional<json::Value>> modifier_element; // key, value
    ui::Callback<> supprimer_element_selectionne;
    ui::Callback<> fermer_panneau;
    ui::Callback<std::size_t, ActionPage> action_page; // the pages bar's: a page index, an action

    bool operator==(const RappelsEtabli&) const = default;
};

// Where the workbench's load reads from. The program uses sources_etabli(); tests provide their
// own through the UI context.
struct SourcesEtabli {
    std::function<std::optional<plateforme::Cible>()> lire_cible;
    std::function<asio::awaitable<std::expected<std::string, std::string>>(std::string)>
        telecharger_contenu;
    std::function<asio::awaitable<std::expected<std::string, plateforme::ErreurRequete>>(
        plateforme::Cible)>
        charger_cible;
};

// The opened piece's slot, and the household through these services.
[[nodiscard]] SourcesEtabli sources_etabli(plateforme::Services services);

inline constexpr std::string_view message_sans_session =
    "Cette pièce appartient à un foyer : ouvrez-la depuis votre box.";

// The designer screen; it takes no props. Its descendants find EtatEtabli and RappelsEtabli in
// the UI context.
ui::Node Etabli(ui::Scope& scope);

// The load, once per showing: the content files, the demonstration data, then the template to
// edit (a stored draft before the household's or the catalogue's version), and the final state.
asio::awaitable<void> charger_etabli(SourcesEtabli sources, EtatEtabli etat,
                                     std::shared_ptr<SuiviBrouillons> suivi);

// The template select: the chosen catalogue template, or its stored draft, on its first page.
void choisir_modele(const EtatEtabli& etat, SuiviBrouillons& suivi, std::string_view cle);

// The element kinds a page of a given type is expected to hold.
struct TypeDePage {
    std::string_view page_type;
    std::span<const std::string_view> genres;
};

// Searched in order; the first equal type wins. A type absent from the table expects nothing.
extern const std::array<TypeDePage, 26> TYPES_DE_PAGE_DEFAUTS;

// One page as the pages bar lists it.
struct ResumePage {
    std::string title;
    std::string page_type;
    std::size_t manquants = 0; // expected kinds with no element on the page
    bool enabled = false;

    bool operator==(const ResumePage&) const = default;
};

// One summary per page of the template; none without a template.
[[nodiscard]] std::vector<ResumePage>
resume_pages(const std::optional<kinds::TemplateEntree>& modele);

// The template's "id": a household template or piece has one, a catalogue template none.
[[nodiscard]] std::optional<std::string>
id_du_modele(const std::optional<kinds::TemplateEntree>& modele);

// Every "linesTable" element of every page becomes an "invoiceLinesTable" with its settings
// kept: the obsolete kind never reaches the canvas.
[[nodiscard]] std::optional<kinds::TemplateEntree>
migrer_tableaux_lignes(std::optional<kinds::TemplateEntree> modele);

// The colour the boxes' badges take: the template theme's primary colour, or the default theme's.
[[nodiscard]] std::string couleur_principale(const std::optional<kinds::TemplateEntree>& modele);

} // namespace ormelis::designer
