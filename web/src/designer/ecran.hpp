#pragma once

#include "designer/actions_pages.hpp"
#include "designer/element.hpp"
#include "designer/etat.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include "json/value.hpp"
#include <cstddef>
#include <optional>
#include <string>

// The workbench screen: its state and effects mounted, its header, and the layout of the pages
// bar, the palette, the canvas and the element panel.
namespace ormelis::designer {

// The edits the workbench makes for its children, as the callbacks it hands them: the same
// handles at every render. Each records an undo step first (see actions.hpp).
struct RappelsEtabli {
    ui::Callback<std::string> ajouter_element_palette;                      // a kind name
    ui::Callback<std::string, std::optional<json::Value>> modifier_element; // key, value
    ui::Callback<std::string, Retouche> retoucher_element; // key, value from the element as it is
    ui::Callback<> supprimer_element_selectionne;
    ui::Callback<> fermer_panneau;
    ui::Callback<std::size_t, ActionPage> action_page; // the pages bar's: a page index, an action

    bool operator==(const RappelsEtabli&) const = default;
};

// The designer screen; it takes no props. Its descendants find EtatEtabli and RappelsEtabli in
// the UI context.
ui::Node Etabli(ui::Scope& scope);

} // namespace ormelis::designer
