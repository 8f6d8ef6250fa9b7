#pragma once

#include "paginate.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/chargement.hpp"
#include "presse/etalon.hpp"
#include "presse/limites.hpp"
#include "presse/partage.hpp"
#include "ui/signal.hpp"
#include "vue/pont.hpp"

#include <asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The press's loop, from the load of the piece to the publication of its outcome: the sample
// sheets first, then pass after pass the web view measures the sheets on screen, the press decides
// from what it measured, and cuts the lines again for the next pass, until the cut settles or the
// press gives up. The print view draws what the loop shows it, and decides nothing.
namespace ormelis::presse {

// What the print view shows.
struct EtatRotative {
    enum class Genre : unsigned char { Chargement, Panne, SansDecoupe, Feuilles };

    Genre genre = Genre::Chargement;
    std::string message;                       // Panne: why, after the press's own prefix
    std::shared_ptr<const PieceChargee> piece; // SansDecoupe, Feuilles
    // Feuilles: the sample's sheets while they stand; without them, the chunks of the cut, runs
    // of the piece's lines, and the lines that the cut shares out between sheets.
    std::shared_ptr<const Etalon> etalon;
    std::vector<ChunkRange> morceaux;
    std::shared_ptr<const std::vector<LignePartagee>> partagees;

    static EtatRotative panne(std::string m) {
        return {Genre::Panne, std::move(m), {}, {}, {}, {}};
    }
    static EtatRotative sans_decoupe(std::shared_ptr<const PieceChargee> p) {
        return {Genre::SansDecoupe, {}, std::move(p), {}, {}, {}};
    }
    static EtatRotative feuilles(std::shared_ptr<const PieceChargee> p,
                                 std::shared_ptr<const Etalon> e, std::vector<ChunkRange> m,
                                 std::shared_ptr<const std::vector<LignePartagee>> partagees = {}) {
        return {Genre::Feuilles, {},           std::move(p),
                std::move(e),    std::move(m), std::move(partagees)};
    }
};

// What the loop works with: the web view, where the piece comes from, the limits it keeps to,
// where the print screen's self-test learns the piece's length, and the view's state, which the
// loop alone writes.
struct BranchementPresse {
    vue::Pont* pont = nullptr;
    SourcesPiece sources;
    LimitesPresse limites;
    std::optional<plateforme::LignesAImprimer> lignes_a_imprimer;
    ui::Signal<EtatRotative> etat;
};

// The whole loop, once per mount of the print view, as its task: when the view goes, the loop
// stops where it is and publishes nothing.
asio::awaitable<void> tourner(BranchementPresse branchement);

} // namespace ormelis::presse
