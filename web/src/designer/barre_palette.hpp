#pragma once

#include "designer/palette.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <string>
#include <vector>

// The insertion palette across the top of the workbench: one button per kind it may add, the
// kinds set apart as free after a thin rule.
namespace ormelis::designer {

struct ProprietesPalette {
    std::vector<EntreePalette> entrees;   // in the palette's order
    ui::Callback<std::string> on_choisir; // with the kind name

    bool operator==(const ProprietesPalette&) const = default;
};

struct ProprietesBouton {
    std::string genre;
    std::string libelle;
    ui::Callback<std::string> on_choisir;

    bool operator==(const ProprietesBouton&) const = default;
};

ui::Node BarrePalette(ui::Scope& scope, const ProprietesPalette& p);
ui::Node Bouton(ui::Scope& scope, const ProprietesBouton& p);

} // namespace ormelis::designer
