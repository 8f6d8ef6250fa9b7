#include "designer/historique.hpp"

#include <utility>

namespace ormelis::designer {

namespace {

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

} // namespace ormelis::designer
