#pragma once

#include "designer/actions.hpp"
#include "designer/etat.hpp"
#include "designer/glisser.hpp"
#include "kinds/template.hpp"
#include "ui/event.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <cstddef>
#include <optional>
#include <vector>

// The page canvas of the workbench: the current page as an A4 sheet, the faithful preview under
// it, the element boxes the user selects, drags, resizes and right-clicks above it, the guide
// lines of a drag, and the context menu.
namespace ormelis::designer {

// What the canvas draws of the template: the editable elements (E) and, read-only under them,
// the shared ones (D), copied. The shared-elements view edits the shared elements of every page
// and shows nothing else; the normal view edits the current page's own elements over every
// shared one.
struct ListesCanvas {
    std::vector<kinds::TemplateElement> editables;
    std::vector<kinds::TemplateElement> decor;

    bool operator==(const ListesCanvas&) const = default;
};

[[nodiscard]] ListesCanvas listes_canvas(const std::optional<kinds::TemplateEntree>& modele,
                                         std::size_t page_courante, VueCanvas vue);

// The canvas's keys, on the workbench's state: Control (or Meta) with Z undoes, with Y or
// Shift+Z redoes; the arrows move the selected element by 1 mm; Delete removes it (and detaches
// what was anchored to it); Escape drops the selection. Other keys do nothing.
void touche_canvas(Edition edition, Guides guides, const ui::Event& touche);

// The rules the page applies to the canvas's keys before the program sees them: the arrows and
// the undo and redo shortcuts lose their default action (scrolling, the page's own undo);
// Delete and Escape keep it; every other key passes untouched.
[[nodiscard]] ui::ListenerOptions regles_touches_canvas();

// The canvas; it works on the workbench's shared state.
ui::Node Canvas(ui::Scope& scope, const EtatEtabli& etat);

} // namespace ormelis::designer
