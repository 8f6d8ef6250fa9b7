#pragma once

#include "kinds/template.hpp"
#include "ui/signal.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The undo history of the workbench: whole copies of the edited template, taken before each
// change. Whole copies keep undo trivially right whatever the edit did; the cap bounds the memory.
namespace ormelis::designer {

// A copy of the edited template as it was; it may hold no template.
using Instantane = std::optional<kinds::TemplateEntree>;

inline constexpr std::size_t PROFONDEUR_HISTORIQUE = 50;

struct Historique {
    std::vector<Instantane> annulations;     // the last is the most recent
    std::vector<Instantane> retablissements; // likewise

    bool operator==(const Historique&) const = default;
};

// Records the template as it was before a change; the redo steps are gone from then on.
void noter(Historique& historique, Instantane instantane);

// The template to go back to, the current one being kept for redo; nothing when there is no
// step (the current one is then dropped).
[[nodiscard]] std::optional<Instantane> annuler_etape(Historique& historique, Instantane courant);
[[nodiscard]] std::optional<Instantane> retablir_etape(Historique& historique, Instantane courant);

// "Annuler" and "Rétablir": the template steps back (or forward) and the selection is cleared;
// nothing changes when there is no step. The current page is left as it is.
void bouton_annuler(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                    ui::Signal<Historique> historique,
                    ui::Signal<std::optional<std::string>> selection);
void bouton_retablir(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<Historique> historique,
                     ui::Signal<std::optional<std::string>> selection);

} // namespace ormelis::designer
