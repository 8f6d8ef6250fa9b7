#pragma once

#include "designer/actions.hpp"
#include "designer/brouillons.hpp"
#include "designer/enregistrement.hpp"
#include "designer/historique.hpp"
#include "designer/schema.hpp"
#include "kinds/template.hpp"
#include "render_data.hpp"
#include "ui/scope.hpp"
#include "ui/signal.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The workbench's shared state: what every part of the designer reads and writes, made in one
// place by the workbench, the tests and the benchmarks alike.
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

// What the state starts with, member for member; the defaults are the workbench's own.
struct ValeursEtabli {
    EtatChargement etat_chargement = {};
    std::optional<kinds::TemplateEntree> modele = {};
    std::size_t page_courante = 0;
    std::optional<std::string> selection = {};
    bool guides = true;
    Historique historique = {};
    std::optional<ElementDefaults> defauts = {};
    std::optional<ConfigSchemas> schemas = {};
    bool vue_masque = false;
    std::optional<donnees::RenderData> donnees_demo = {};
    bool apercu_fidele = true;
    std::optional<std::string> statut_enregistrement = {};
    EnGlissement glissement = EnGlissement::Non;
    Enregistrements enregistrements = {};
    AvisBrouillon avis_brouillon = {};
};

// The state every part of the workbench reads and writes; the children hold no copy of the
// template. Handles compare by identity.
struct EtatEtabli {
    // Made at every render of the component that holds it (its hooks give the same handles back):
    // the signals from `depart`, then what `effets` registers on the scope (the workbench's
    // effects, which come before the memo), then the theme memo.
    explicit EtatEtabli(ui::Scope& scope, ValeursEtabli depart = {},
                        const std::function<void(const EtatEtabli&)>& effets = {});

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
    ui::Signal<EnGlissement> glissement;
    // The saves on their way; the save button waits for them.
    ui::Signal<Enregistrements> enregistrements;
    // What the status line must keep saying about the drafts.
    ui::Signal<AvisBrouillon> avis_brouillon;
    // The primary colour of the template's theme (or of the default theme), for the boxes.
    ui::Memo<std::string> theme_courant;

    bool operator==(const EtatEtabli&) const = default;
};

// Runs an edit on the workbench's values, each taken for writing in turn, so that they render
// once.
template <class F>
void editer(const EtatEtabli& etat, F&& edition) {
    etat.historique.update([&](Historique& historique) {
        etat.modele.update([&](std::optional<kinds::TemplateEntree>& modele) {
            etat.selection.update([&](std::optional<std::string>& selection) {
                edition(Edition{historique, modele, etat.page_courante.peek(), selection,
                                vue_selon(etat.vue_masque.peek())});
            });
        });
    });
}

} // namespace ormelis::designer
