#pragma once

#include "designer/brouillons.hpp"
#include "designer/etat.hpp"
#include "kinds/template.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <memory>
#include <optional>
#include <vector>

// The workbench's header: the way back to the library, the template being edited (or the select
// of the catalogue's), the guides and preview switches, undo and redo, and the two ways out of
// the designer, the file export and the household save, with the save's status line.
namespace ormelis::designer {

struct CommandesEntete {
    ui::Callback<> exporter;
    ui::Callback<> enregistrer;
};

// The two commands on the workbench's scope. The save reaches the household through the services
// above, unless a test provides its own way; a workbench mounted with neither (the in-memory
// tests) saves nothing.
[[nodiscard]] CommandesEntete commandes_entete(ui::Scope& scope, const EtatEtabli& etat,
                                               const std::shared_ptr<SuiviBrouillons>& suivi);

// "← Accueil": back to the library (or to pairing, without a pass), the draft left on disk. The
// header holds it, and so does the failure screen of a load, which would otherwise be a dead end.
[[nodiscard]] ui::Node lien_accueil();

// The header over the workbench's state; `catalogue` fills the template select.
[[nodiscard]] ui::Node entete(const EtatEtabli& etat,
                              const std::optional<kinds::TemplateEntree>& modele,
                              const std::vector<kinds::TemplateEntree>& catalogue,
                              const std::shared_ptr<SuiviBrouillons>& suivi,
                              const CommandesEntete& commandes);

} // namespace ormelis::designer
