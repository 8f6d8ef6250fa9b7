/*
 * Carries out the template designer's editing actions on an Edition: its template, current page,
 * view, selection and history. situer_element finds the selected element. In the shared-elements
 * view it searches fixed-on-all-pages elements across every page. In the page view it searches
 * only the current page and prefers a plain element to a fixed one with the same id. Actions that
 * change the template first call noter_modele, which records a history snapshot, so one undo
 * restores the state before the action.
 */
#include "designer/actions.hpp"

#include "designer/feuille.hpp"
#include "designer/palette.hpp"

#include <algorithm>
#include <utility>

namespace ormelis::designer {

namespace {

// Reset puts the element's corner 10 mm from the page's top-left.
constexpr double POSITION_REINITIALISEE_MM = 10;
// A copy stands a little below and to the right of its source, its corner kept on the page.
constexpr double DECALAGE_COPIE_MM = 5;
// A copy's corner is clamped to at most 200 mm across and 285 mm down.
constexpr double COPIE_X_MAX_MM = 200;
constexpr double COPIE_Y_MAX_MM = 285;

// The elements of the current page, when the template has it.
std::vector<kinds::TemplateElement>* elements_courants(Edition& edition) {
    // With no template, or a current page index past the last page, callers get null and add or
    // remove nothing.
    if (!edition.modele || edition.page_courante >= edition.modele->pages.size())
        return nullptr;
    return &edition.modele->pages[edition.page_courante].elements;
}

kinds::TemplateElement* element_situe(Edition& edition, const std::optional<PlaceElement>& place) {
    if (!place)
        return nullptr;
    // The place must come from situer_element on this same template, so both indices are valid; no
    // place gives null.
    return &edition.modele->pages[place->page].elements[place->rang];
}

// The list a removal of the selection works on: the page holding the selected element; in the
// normal view the current page even when it does not hold it (its anchors to the id still go).
std::vector<kinds::TemplateElement>* elements_de_la_selection(Edition& edition) {
    // Dereferences the selection, so callers check that one is set.
    auto place =
        situer_element(edition.modele, edition.page_courante, edition.vue, *edition.selection);
    if (place)
        return &edition.modele->pages[place->page].elements;
    // In the shared view an id that is not found gives no list at all.
    return edition.vue == VueCanvas::ElementsPartages ? nullptr : elements_courants(edition);
}

void noter_modele(Edition& edition) {
    noter(edition.historique, edition.modele);
}

} // namespace

VueCanvas ajouter_element_palette(Edition edition, const std::optional<ElementDefaults>& defauts,
                                  std::string_view genre) {
    // Missing defaults, an unknown kind, a default that is missing or not an object, and a parse
    // failure all return the view unchanged, with nothing recorded.
    if (!defauts)
        return edition.vue;
    std::string id = nouvel_identifiant();
    if (!genre_de_palette(genre))
        return edition.vue;
    auto defaut = defauts->defaults.find(std::string(genre));
    if (defaut == defauts->defaults.end() || !defaut->second.is_object())
        return edition.vue;
    json::Value objet = defaut->second;
    // The fresh id replaces any id in the default, so two additions never share one.
    objet["id"] = id;
    auto element = kinds::parse_template_element(std::move(objet));
    if (!element)
        return edition.vue;
    VueCanvas vue = VueCanvas::Page;
    // In the shared view the new element is only kept shared if the flag could be set and it then
    // reads as fixed; otherwise it is added as a plain element and the view switches to Page.
    if (edition.vue == VueCanvas::ElementsPartages) {
        kinds::TemplateElement partage = *element;
        if (poser_config(partage, "fixedOnAllPages", json::Value(true)) &&
            est_fixe_sur_toutes_pages(partage)) {
            element = std::move(partage);
            vue = VueCanvas::ElementsPartages;
        }
    }
    // The snapshot is taken before the push, so undo removes the new element.
    noter_modele(edition);
    if (auto* elements = elements_courants(edition))
        elements->push_back(std::move(*element));
    edition.selection = std::move(id);
    return vue;
}

std::optional<PlaceElement> situer_element(const std::optional<kinds::TemplateEntree>& modele,
                                           std::size_t page_courante, VueCanvas vue,
                                           std::string_view id) {
    if (!modele)
        return std::nullopt;
    const auto& pages = modele->pages;
    // Shared view: the first fixed element with this id, page by page, then by rank.
    if (vue == VueCanvas::ElementsPartages) {
        for (std::size_t p = 0; p < pages.size(); ++p)
            for (std::size_t r = 0; r < pages[p].elements.size(); ++r)
                if (est_fixe_sur_toutes_pages(pages[p].elements[r]) &&
                    identifiant_element(pages[p].elements[r]) == id)
                    return PlaceElement{p, r};
        return std::nullopt;
    }
    if (page_courante >= pages.size())
        return std::nullopt;
    const auto& elements = pages[page_courante].elements;
    // Example: elements [fixed "a", plain "a"] with id "a" give rank 1; a fixed match is returned
    // only when no plain one exists.
    std::optional<PlaceElement> partage;
    for (std::size_t r = 0; r < elements.size(); ++r) {
        if (identifiant_element(elements[r]) != id)
            continue;
        if (!est_fixe_sur_toutes_pages(elements[r]))
            return PlaceElement{page_courante, r};
        if (!partage)
            partage = PlaceElement{page_courante, r};
    }
    return partage;
}

void modifier_element(Edition edition, std::string_view cle, std::optional<json::Value> valeur) {
    // Wraps the value as a Retouche that ignores the element; the value is moved out, so the
    // Retouche is meant to be called once.
    modifier_element(edition, cle,
                     [&valeur](const kinds::TemplateElement&) { return std::move(valeur); });
}

void modifier_element(Edition edition, std::string_view cle, const Retouche& retouche) {
    if (!edition.selection)
        return;
    auto place =
        situer_element(edition.modele, edition.page_courante, edition.vue, *edition.selection);
    auto* element = element_situe(edition, place);
    // When the selection cannot be found, a snapshot is still recorded before returning.
    if (!element) {
        noter_modele(edition);
        return;
    }
    // The change is made on a copy and compared with the original, so the template is only touched
    // once the edit is known to change something.
    kinds::TemplateElement change = *element;
    // A field left sends its value again, and a keystroke may give the value already held ("7."
    // after "7"): a step that undoes nothing would make the next undo look dead.
    if (!poser_config(change, cle, retouche(*element)) || change == *element)
        return;
    // The snapshot copies the template: `element` still points into it, unchanged.
    noter_modele(edition);
    *element = std::move(change);
}

void supprimer_element_selectionne(Edition edition) {
    if (!edition.selection)
        return;
    // Removes every element with the selected id from the list elements_de_la_selection picks. The
    // selection is cleared even when no list is found.
    noter_modele(edition);
    if (auto* elements = elements_de_la_selection(edition)) {
        std::erase_if(*elements, [&](const kinds::TemplateElement& e) {
            return identifiant_element(e) == *edition.selection;
        });
    }
    edition.selection.reset();
}

void fermer_panneau(std::optional<std::string>& selection) {
    selection.reset();
}

void retirer_element(std::vector<kinds::TemplateElement>& elements, std::string_view id) {
    // Removes every element with the id, then detaches any anchor that pointed at it, so no
    // remaining element is anchored to a missing one.
    std::erase_if(elements,
                  [&](const kinds::TemplateElement& e) { return identifiant_element(e) == id; });
    for (auto& element : elements) {
        auto ancre = ancre_element(element);
        if (ancre && *ancre == id)
            detacher_ancre(element);
    }
}

void changer_plan(std::vector<kinds::TemplateElement>& elements, std::string_view id, Plan plan) {
    // Only the first element with the id moves: to the end for Devant, to the start otherwise.
    auto trouve = std::ranges::find_if(
        elements, [&](const kinds::TemplateElement& e) { return identifiant_element(e) == id; });
    if (trouve == elements.end())
        return;
    kinds::TemplateElement element = std::move(*trouve);
    elements.erase(trouve);
    if (plan == Plan::Devant)
        elements.push_back(std::move(element));
    else
        elements.insert(elements.begin(), std::move(element));
}

void appliquer_action_menu(Edition edition, ActionMenu action) {
    if (!edition.selection)
        return;
    // Copied, because Dupliquer and Supprimer overwrite or clear the selection.
    const std::string id = *edition.selection;
    // Recorded before any case runs, so each menu action is one undo step, even when nothing is
    // found.
    noter_modele(edition);
    const auto place = situer_element(edition.modele, edition.page_courante, edition.vue, id);
    auto* elements = place ? &edition.modele->pages[place->page].elements : nullptr;
    auto* element = element_situe(edition, place);

    auto geometrie = [&](auto&& changer) {
        // A selection that is not found leaves every geometry action without effect.
        if (!element)
            return;
        Geometrie g = geometrie_element(*element);
        changer(g);
        poser_geometrie(*element, g);
    };
    switch (action) {
    case ActionMenu::PleineLargeur:
        geometrie([](Geometrie& g) {
            g.x = MARGE_MM;
            // The width is the page width minus both margins, starting at the left margin.
            g.w = LARGEUR_PAGE_MM - 2 * MARGE_MM;
        });
        break;
    case ActionMenu::PleineHauteur:
        geometrie([](Geometrie& g) {
            g.y = MARGE_MM;
            g.h = HAUTEUR_PAGE_MM - 2 * MARGE_MM;
        });
        break;
    case ActionMenu::AlignerGauche:
        geometrie([](Geometrie& g) { g.x = MARGE_MM; });
        break;
    case ActionMenu::Centrer:
        // Equal space on each side: with width w, x is half of (page width − w).
        geometrie([](Geometrie& g) { g.x = (LARGEUR_PAGE_MM - g.w) * 0.5; });
        break;
    case ActionMenu::AlignerDroite:
        // Places the right edge one margin in from the page's right side.
        geometrie([](Geometrie& g) { g.x = LARGEUR_PAGE_MM - MARGE_MM - g.w; });
        break;
    case ActionMenu::ReinitialiserPosition:
        geometrie([](Geometrie& g) {
            g.x = POSITION_REINITIALISEE_MM;
            g.y = POSITION_REINITIALISEE_MM;
        });
        break;
    case ActionMenu::MettreDevant:
    case ActionMenu::MettreDerriere:
        if (elements)
            changer_plan(*elements, id,
                         action == ActionMenu::MettreDevant ? Plan::Devant : Plan::Derriere);
        break;
    case ActionMenu::Dupliquer: {
        std::optional<std::string> copie_id;
        if (element) {
            kinds::TemplateElement copie = *element;
            Geometrie g = geometrie_element(copie);
            g.x = std::min(g.x + DECALAGE_COPIE_MM, COPIE_X_MAX_MM);
            // Example: x=20, y=290 gives x=25 and y=min(295, 285)=285, so the copy stays on the
            // page.
            g.y = std::min(g.y + DECALAGE_COPIE_MM, COPIE_Y_MAX_MM);
            poser_geometrie(copie, g);
            // The copy stands free at its own place, with a new id, and is added last in the list.
            detacher_ancre(copie);
            copie_id = nouvel_identifiant();
            poser_identifiant(copie, *copie_id);
            // elements is never null here, because it and element come from the same place.
            elements->push_back(std::move(copie));
        }
        // The selection moves to the copy, or becomes empty when nothing was copied.
        edition.selection = std::move(copie_id);
        break;
    }
    case ActionMenu::Supprimer:
        if (auto* liste = elements_de_la_selection(edition))
            retirer_element(*liste, id);
        edition.selection.reset();
        break;
    }
}

} // namespace ormelis::designer
