/*
 * Keeps undo and redo as two stacks of whole template copies. noter pushes the template as it was
 * before a change, drops the oldest copies beyond the cap and empties redo. annuler_etape and
 * retablir_etape both go through reprendre, which pops one stack and pushes the current template
 * onto the other. The button handlers wrap these steps around the template, history and selection
 * signals.
 */
#include "designer/historique.hpp"

#include <utility>

namespace ormelis::designer {

namespace {

// On an empty source nothing moves: the target is left alone and courant is dropped.
std::optional<Instantane> reprendre(std::vector<Instantane>& depuis, std::vector<Instantane>& vers,
                                    Instantane courant) {
    if (depuis.empty())
        return std::nullopt;
    Instantane repris = std::move(depuis.back());
    depuis.pop_back();
    vers.push_back(std::move(courant));
    return repris;
}

} // namespace

void noter(Historique& historique, Instantane instantane) {
    auto& pile = historique.annulations;
    if (pile.size() >= PROFONDEUR_HISTORIQUE)
        pile.erase(pile.begin(), pile.end() - (PROFONDEUR_HISTORIQUE - 1));
    pile.push_back(std::move(instantane));
    historique.retablissements.clear();
}

std::optional<Instantane> annuler_etape(Historique& historique, Instantane courant) {
    return reprendre(historique.annulations, historique.retablissements, std::move(courant));
}

// No cap here: a redo only moves back a step that undo took, so the total never grows.
std::optional<Instantane> retablir_etape(Historique& historique, Instantane courant) {
    return reprendre(historique.retablissements, historique.annulations, std::move(courant));
}

namespace {

using Etape = std::optional<Instantane> (*)(Historique&, Instantane);

// pile names the stack that etape pops, so the emptiness test looks at the same stack the step
// will take from.
void changer_d_etape(Etape etape, const std::vector<Instantane> Historique::*pile,
                     ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<Historique> historique,
                     ui::Signal<std::optional<std::string>> selection) {
    // No step: the copy would only be dropped, so nothing is written (nothing re-renders).
    if ((historique.peek().*pile).empty())
        return;
    std::optional<Instantane> repris;
    // The current template comes from peek and is pushed onto the other stack. repris is set here
    // because the stack was checked non-empty just above.
    historique.update([&](Historique& h) { repris = etape(h, modele.peek()); });
    modele.set(std::move(*repris));
    // The selection is cleared because the element it named may not exist in the restored
    // template.
    selection.set(std::nullopt);
}

} // namespace

void bouton_annuler(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                    ui::Signal<Historique> historique,
                    ui::Signal<std::optional<std::string>> selection) {
    changer_d_etape(&annuler_etape, &Historique::annulations, std::move(modele),
                    std::move(historique), std::move(selection));
}

void bouton_retablir(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<Historique> historique,
                     ui::Signal<std::optional<std::string>> selection) {
    changer_d_etape(&retablir_etape, &Historique::retablissements, std::move(modele),
                    std::move(historique), std::move(selection));
}

} // namespace ormelis::designer
