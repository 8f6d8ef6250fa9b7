#pragma once

#include "designer/element.hpp"
#include "designer/historique.hpp"
#include "designer/menu.hpp"
#include "designer/schema.hpp"
#include "kinds/template.hpp"

#include "json/value.hpp"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The edits the workbench makes to the elements of its template: from the palette, the panel,
// the keyboard and the context menu, each on the element the selection stands for.
namespace ormelis::designer {

// What the canvas shows and edits: the current page's own elements over the shared ones, or the
// elements shared by all pages alone (the pages bar's shared-elements view).
enum class VueCanvas : std::uint8_t { Page, ElementsPartages };

// The view the workbench's toggle stands for.
[[nodiscard]] constexpr VueCanvas vue_selon(bool vue_masque) {
    return vue_masque ? VueCanvas::ElementsPartages : VueCanvas::Page;
}

// The state an edit works on, borrowed for the call. Every edit records the template as it was
// before it changes anything, even when it then finds nothing to change.
struct Edition {
    Historique& historique;
    std::optional<kinds::TemplateEntree>& modele;
    std::size_t page_courante;
    std::optional<std::string>& selection;
    VueCanvas vue = VueCanvas::Page; // see situer_element
};

// Where an element lives: its page and its place in that page's list.
struct PlaceElement {
    std::size_t page = 0;
    std::size_t rang = 0;

    bool operator==(const PlaceElement&) const = default;
};

// The element that a box of the canvas, and so the selection, stands for. In the normal view,
// an element of the current page (one of its own before a shared one); in the shared-elements
// view, the first shared element with that id, on whichever page holds it. Ids may repeat across
// pages (a duplicated page, a household's data): looking over all pages would edit an element
// the user does not see.
[[nodiscard]] std::optional<PlaceElement>
situer_element(const std::optional<kinds::TemplateEntree>& modele, std::size_t page_courante,
               VueCanvas vue, std::string_view id);

// A new element of the kind from its defaults, with a fresh id, appended to the current page and
// selected. Nothing at all (not even an undo step) when the kind is not offered, has no defaults
// or its defaults do not read as an element. The id is selected even when there is no current
// page to receive the element.
// The shared-elements view draws no page's own elements: there, a kind that may stand on every
// page is added as shared, and any other kind goes to the current page, which the canvas must
// then show. Returns the view that shows the new element (the edition's own when nothing is
// added).
[[nodiscard]] VueCanvas ajouter_element_palette(Edition edition,
                                                const std::optional<ElementDefaults>& defauts,
                                                std::string_view genre);

// One setting of the selected element (situer_element); no value removes the key. Without a
// selection nothing happens. A value the element's model refuses (a text where it wants a number),
// or one that leaves the element as it is, changes nothing and records no undo step: the step
// would undo nothing.
void modifier_element(Edition edition, std::string_view cle, std::optional<json::Value> valeur);
// The same with the value made from the selected element as it is now.
void modifier_element(Edition edition, std::string_view cle, const Retouche& retouche);

// The panel's delete: every element with the selected id goes from the page that holds the
// selected element (the current page in the normal view); the anchors that pointed to it are
// left for the renderer to treat as unanchored.
void supprimer_element_selectionne(Edition edition);

void fermer_panneau(std::optional<std::string>& selection);

// The delete of the keyboard and the context menu: every element with that id goes, and the
// elements anchored to it lose their anchor and gap.
void retirer_element(std::vector<kinds::TemplateElement>& elements, std::string_view id);

// Where an element goes in its page's drawing order.
enum class Plan : std::uint8_t {
    Devant,   // the end of the list: drawn on top
    Derriere, // the start of the list: drawn under the others
};

// Moves the first element with that id to the front or to the back; the others keep their
// order. Nothing without such an element.
void changer_plan(std::vector<kinds::TemplateElement>& elements, std::string_view id, Plan plan);

// A context-menu action on the selected element (situer_element), after an undo step; nothing at
// all without a selection. A duplicate is selected; a delete clears the selection.
void appliquer_action_menu(Edition edition, ActionMenu action);

} // namespace ormelis::designer
