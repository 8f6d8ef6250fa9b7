#pragma once

#include "designer/historique.hpp"
#include "designer/schema.hpp"
#include "designer/tri.hpp"
#include "kinds/element.hpp"
#include "kinds/template.hpp"

#include "json/value.hpp"
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The edits the workbench makes for its children, and the accessors every designer operation
// goes through to read and write an element's id, geometry and anchor, whether the model knows
// the element's kind or keeps it as raw JSON.
namespace ormelis::designer {

// Millimetres on the 210 × 297 mm page: the top-left corner, then the size.
struct Geometrie {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool operator==(const Geometrie&) const = default;
};

// The member `cle` of an object when it is a JSON number; 0 for anything else.
[[nodiscard]] double nombre_json_ou_zero(const json::Value& valeur, std::string_view cle);

// The id; for a raw element its "id" when it is a string, else the empty text.
[[nodiscard]] std::string identifiant_element(const kinds::TemplateElement& element);
[[nodiscard]] Geometrie geometrie_element(const kinds::TemplateElement& element);
// The id the element is anchored to, when it names one.
[[nodiscard]] std::optional<std::string> ancre_element(const kinds::TemplateElement& element);

// The writers change a known element or a raw object; any other raw value stays as it is.
void poser_geometrie(kinds::TemplateElement& element, const Geometrie& geometrie);
void detacher_ancre(kinds::TemplateElement& element);
void poser_identifiant(kinds::TemplateElement& element, std::string id);

// A fresh element id: a random version-4 UUID, 36 lower-case characters.
[[nodiscard]] std::string nouvel_identifiant();

// The state an edit works on, borrowed for the call. Every edit records the template as it was
// before it changes anything, even when it then finds nothing to change.
struct Edition {
    Historique& historique;
    std::optional<kinds::TemplateEntree>& modele;
    std::size_t page_courante;
    std::optional<std::string>& selection;
};

// A new element of the kind from its defaults, with a fresh id, appended to the current page and
// selected. Nothing at all (not even an undo step) when the kind is not offered, has no defaults
// or its defaults do not read as an element. The id is selected even when there is no current
// page to receive the element.
void ajouter_element_palette(Edition edition, const std::optional<ElementDefaults>& defauts,
                             std::string_view genre);

// One setting of the selected element of the current page (the first with that id); no value
// removes the key. Without a selection nothing happens.
void modifier_element(Edition edition, std::string_view cle, std::optional<json::Value> valeur);

// The panel's delete: every element of the current page with the selected id goes; the anchors
// that pointed to it are left for the renderer to treat as unanchored.
void supprimer_element_selectionne(Edition edition);

void fermer_panneau(std::optional<std::string>& selection);

// The delete of the keyboard and the context menu: every element with that id goes, and the
// elements anchored to it lose their anchor and gap.
void retirer_element(std::vector<kinds::TemplateElement>& elements, std::string_view id);

} // namespace ormelis::designer
