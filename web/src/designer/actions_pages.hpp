#pragma once

#include "designer/historique.hpp"
#include "kinds/template.hpp"
#include "ui/signal.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The page-level operations of the workbench, as the pages bar asks for them.
namespace ormelis::designer {

// One page operation. Only a move carries a payload: the slot it drops the page at.
struct ActionPage {
    enum Code : std::uint8_t {
        AjouterPage = 0,
        MonterPage = 1,
        DescendrePage = 2,
        BasculerPage = 3,
        DupliquerPage = 4,
        SupprimerPage = 5,
        DeplacerPage = 6,
    };

    // Not explicit: where an action is expected, its code alone reads as the action.
    ActionPage(Code c) : code(c) {}

    // A slot lies between pages: 0 before the first, the number of pages after the last.
    static ActionPage deplacer(std::size_t emplacement) {
        ActionPage a(DeplacerPage);
        a.emplacement = emplacement;
        return a;
    }

    Code code;
    std::size_t emplacement = 0; // DeplacerPage only

    bool operator==(const ActionPage&) const = default;
};

// The title and type of the page "+" inserts.
inline constexpr std::string_view TITRE_NOUVELLE_PAGE = "Nouvelle page";
inline constexpr std::string_view TYPE_NOUVELLE_PAGE = "content";
inline constexpr std::string_view SUFFIXE_COPIE = " (copie)";

// The state a page action works on, borrowed for the call.
struct EditionPages {
    Historique& historique;
    std::optional<kinds::TemplateEntree>& modele;
    std::size_t& page_courante;
    std::optional<std::string>& selection;
};

// Carries out the action on page `i`. Every call records an undo step first and ends the
// selection, also when the action finds nothing to do (up on the first page, deleting the only
// page, an index past the pages), so that "Annuler" always answers the click it follows. The one
// exception is a move that would leave the page where it is: it withdraws its step again, since a
// drag dropped back on its own place is no edit. Without a template only the step is recorded.
void action_page(EditionPages edition, std::size_t i, ActionPage action);

// The same on the workbench's values, written together so that they render once.
void action_page(ui::Signal<Historique> historique,
                 ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                 ui::Signal<std::size_t> page_courante,
                 ui::Signal<std::optional<std::string>> selection, std::size_t i,
                 ActionPage action);

// The copy a duplicate inserts: every element under a fresh id, anchors between the copied
// elements moved onto the copies, anchors to anything else removed, " (copie)" after the title.
// The copy has no page "id": saving it would otherwise write over its source at the household.
[[nodiscard]] kinds::PageEntree copie_de_page(const kinds::PageEntree& source);

} // namespace ormelis::designer
