#include "presse/boucle.hpp"

#include "presse/mesure.hpp"
#include "presse/plan.hpp"
#include "presse/publication.hpp"
#include "presse/rapport.hpp"
#include "ui/renderer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <set>
#include <spdlog/spdlog.h>
#include <variant>

namespace ormelis::presse {

namespace {

// The last pass runs with this count: at most eight passes follow the first.
constexpr std::uint32_t passes_maximum = 8;

// A cut of the piece's lines, and the measurements it was made from.
struct Decoupe {
    Mesures mesures;
    std::vector<ChunkRange> morceaux;

    bool operator==(const Decoupe&) const = default;
};

// Decided after a pass: publish this report, or measure once more (the sheets of a new cut, or
// the same sheets again). The sheets measured are settled when they are the cut of what they
// measured: the same measurements as the pass before, or measurements whose cut is the one on
// screen. Settled sheets publish only when the check found every sheet whole; a sheet with a row
// cut lowers its chunk's limit by the overflow for one more pass, unless its chunk holds a single
// line (nothing can leave it) or the passes are spent: then the report says the layout did not
// settle, and no PDF is written. A pass over the sample sheets never settles: it gives the
// heights the first cut is made from.
struct Publier {
    RapportPagination rapport;
};
struct Continuer {
    std::optional<Decoupe> suivante; // nothing: the sheets stay as they are
};
using Decision = std::variant<Publier, Continuer>;

// Which sheets a pass measured: the sample's, or those of the cut it was given.
enum class PagesMesurees : unsigned char { Etalon, Decoupe };

// `releve` was measured by the pass that ran with count `passe` on `pages`: the sample, or the
// sheets of `a_l_ecran`, the cut on screen (the sample's sheets come before any measurement: with
// them it is the empty cut of nothing measured). The new measurements are cut once, here: that cut
// is the report's, or the next pass's sheets.
Decision apres_la_passe(std::span<const donnees::FlatLine> lignes, const ConfigDecoupe& config,
                        Releve releve, const Decoupe& a_l_ecran, std::uint32_t passe,
                        PagesMesurees pages) {
    Mesures& nouvelles = releve.mesures;
    const bool mesure =
        lignes.empty() || !nouvelles.rendues.empty() || nouvelles.calibrage || nouvelles.budget;
    if (!mesure) {
        // The page gave nothing (a failed script, say): measure the same sheets again, and give
        // up at the last pass.
        if (passe >= passes_maximum)
            return Publier{rapport(Convergence::Non, passe, lignes, {}, nouvelles)};
        return Continuer{};
    }
    // The page measures rows, not the lowering the check asked for: that is carried over.
    nouvelles.abaissements = a_l_ecran.mesures.abaissements;
    auto decoupage = paginate_measured_ranges(lignes, config, nouvelles);
    const auto suivante = [&] {
        return Continuer{Decoupe{std::move(nouvelles), std::move(decoupage)}};
    };
    if (pages == PagesMesurees::Etalon) {
        // The sample sheets are not printed: their check says nothing of the pages to come.
        if (passe >= passes_maximum)
            return Publier{rapport(Convergence::Non, passe, lignes, decoupage, nouvelles)};
        return suivante();
    }
    // Measurements that cut the lines as they are on screen describe these sheets: measuring
    // them again would find the same.
    const bool stable =
        memes_mesures(nouvelles, a_l_ecran.mesures) || decoupage == a_l_ecran.morceaux;
    if (!stable) {
        if (passe >= passes_maximum)
            return Publier{rapport(Convergence::Non, passe, lignes, decoupage, nouvelles,
                                   std::move(releve.controle))};
        return suivante();
    }

    // Settled: the sheets on screen are the cut of these measurements, and the check speaks for
    // them.
    auto coupees =
        releve.controle | std::views::filter([](const VerdictFeuille& f) { return !f.entiere(); });
    if (coupees.empty())
        return Publier{rapport(Convergence::Oui, passe, lignes, decoupage, nouvelles,
                               std::move(releve.controle))};
    const auto sans_remede = [&](const VerdictFeuille& f) {
        // A sheet that shows no chunk, or a chunk of one line, keeps its row whatever the limit.
        return !f.morceau || *f.morceau < 0 ||
               static_cast<std::size_t>(*f.morceau) >= decoupage.size() ||
               decoupage[static_cast<std::size_t>(*f.morceau)].count <= 1;
    };
    if (passe >= passes_maximum || std::ranges::any_of(coupees, sans_remede))
        return Publier{rapport(Convergence::Non, passe, lignes, decoupage, nouvelles,
                               std::move(releve.controle))};
    // A chunk printed on two sheets is lowered by the larger overflow of the two.
    std::vector<double> de_plus(decoupage.size(), 0.0);
    for (const auto& f : coupees) {
        auto& d = de_plus[static_cast<std::size_t>(*f.morceau)];
        d = std::max(d, f.depassement);
    }
    for (std::size_t k = 0; k < de_plus.size(); ++k) {
        if (de_plus[k] == 0)
            continue;
        if (nouvelles.abaissements.size() <= k)
            nouvelles.abaissements.resize(k + 1, 0.0);
        nouvelles.abaissements[k] += de_plus[k];
    }
    // Lower limits make another cut: the next pass measures its sheets.
    auto abaissee = paginate_measured_ranges(lignes, config, nouvelles);
    return Continuer{Decoupe{std::move(nouvelles), std::move(abaissee)}};
}

// The script of a pass over the sheets on screen: the sample's (`etalon`), or those cut from
// `mesures`, whose calibration the request carries. The page measures the lines these sheets
// show by their id where they are, and lays every other in a copy of a shown row.
std::string script_de_la_passe(const PieceChargee& piece, const ConfigDecoupe& config,
                               const Mesures& mesures, const Etalon* etalon) {
    const auto& lignes = piece.donnees.lines;
    std::vector<bool> montrees(lignes.size(), false);
    if (etalon != nullptr) {
        std::set<std::string> ids;
        for (const auto& l : etalon->lignes)
            ids.insert(*l.id);
        for (std::size_t i = 0; i < lignes.size(); ++i)
            montrees[i] = lignes[i].id && ids.contains(*lignes[i].id);
    } else if (montre_des_morceaux(piece.modele)) {
        // Every chunk of the cut is on a sheet.
        montrees.assign(lignes.size(), true);
    }
    const ConfigDecoupe calibree =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const auto texte =
        texte_demande(demande(calibree, piece.modele.theme_config.page_margin_bottom, lignes,
                              [&montrees](std::size_t i) { return montrees[i]; }));
    return script_de_mesure(texte);
}

} // namespace

// Each change of what the view shows is sent to the page (`after_render`) before the next
// script: the page takes edits and evaluations in the order they are sent, so a measure sees the
// sheets it measures, and a failure's text is in place before the outcome that the print screen
// waits for.
asio::awaitable<void> tourner(BranchementPresse b) {
    auto chargement = co_await charger(b.sources);
    if (chargement.genre != EtatPiece::Genre::Prete) {
        b.etat.set(EtatRotative::panne(std::move(chargement.message)));
        co_await ui::after_render();
        co_await rendu_impossible(b.pont);
        co_return;
    }
    const auto piece = std::make_shared<const PieceChargee>(std::move(*chargement.piece));
    const auto& lignes = piece->donnees.lines;
    // The print screen's self-test gives more time to a longer piece.
    if (b.lignes_a_imprimer)
        *b.lignes_a_imprimer->nombre = lignes.size();
    // A piece beyond the limits is not laid out at all.
    if (auto raison = au_dela_des_lignes(lignes.size(), b.limites)) {
        spdlog::warn("[rotative] {}", *raison);
        b.etat.set(EtatRotative::panne(std::move(*raison)));
        co_await ui::after_render();
        co_await publier_abandon(b.pont, 0);
        co_return;
    }
    const auto config = capacite_lignes(piece->modele);
    if (!config) {
        b.etat.set(EtatRotative::sans_decoupe(piece));
        co_await ui::after_render();
        co_await publier_sans_decoupe(b.pont);
        co_return;
    }

    // The sample's sheets stand until a pass has measured something: the first cut is made from
    // them. A piece without a sample starts from the cut of nothing measured.
    std::shared_ptr<const Etalon> etalon;
    if (auto e = presse::etalon(piece->modele, lignes))
        etalon = std::make_shared<const Etalon>(std::move(*e));
    Decoupe decoupe;
    if (!etalon)
        decoupe.morceaux = paginate_measured_ranges(lignes, *config, decoupe.mesures);
    b.etat.set(EtatRotative::feuilles(piece, etalon, decoupe.morceaux));
    co_await ui::after_render();

    // The last pass publishes whatever it measured (`apres_la_passe`): the loop ends.
    for (std::uint32_t passe = 0;; ++passe) {
        // Measure the sheets on screen.
        auto script = script_de_la_passe(*piece, *config, decoupe.mesures, etalon.get());
        auto reponse = co_await b.pont->evaluer(std::move(script));
        // The page has laid these sheets out to measure them: the memory they take is held now.
        if (const auto occupee = b.pont->memoire()) {
            if (auto raison = au_dela_de_la_memoire(*occupee, b.limites)) {
                spdlog::warn("[rotative] {}", *raison);
                // The view drops its sheets, and the web view the memory they hold; the reason
                // is in their place before the outcome, as for the other failures.
                b.etat.set(EtatRotative::panne(std::move(*raison)));
                co_await ui::after_render();
                co_await publier_abandon(b.pont, passe);
                co_return;
            }
        }
        auto releve = reponse ? calibrer(*reponse) : Releve{};

        // Decide, and cut what was measured: publish, or measure again.
        const auto pages = etalon ? PagesMesurees::Etalon : PagesMesurees::Decoupe;
        auto decision = apres_la_passe(lignes, *config, std::move(releve), decoupe, passe, pages);
        if (auto* publier = std::get_if<Publier>(&decision)) {
            co_await publier_pagination(b.pont, std::move(publier->rapport));
            co_return;
        }

        // The next pass measures the sheets of the new cut, or, when the page gave nothing, the
        // same sheets again.
        auto& suivante = std::get<Continuer>(decision).suivante;
        if (!suivante)
            continue;
        etalon.reset();
        decoupe = std::move(*suivante);
        b.etat.set(EtatRotative::feuilles(piece, nullptr, decoupe.morceaux));
        co_await ui::after_render();
    }
}

} // namespace ormelis::presse
