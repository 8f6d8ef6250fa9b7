#include "presse/boucle.hpp"

#include "presse/mesure.hpp"
#include "presse/plan.hpp"
#include "presse/publication.hpp"
#include "presse/rapport.hpp"
#include "presse/refus.hpp"
#include "ui/renderer.hpp"

#include <algorithm>
#include <cmath>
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

// A cut of the piece's lines, the lines it shares out between sheets, and the measurements it was
// made from.
struct Decoupe {
    Mesures mesures;
    std::vector<ChunkRange> morceaux;
    std::vector<Partage> partages;

    bool operator==(const Decoupe&) const = default;
};

// The cut of `mesures`: its chunks, and the lines it shares out.
Decoupe couper(std::span<const donnees::FlatLine> lignes, const ConfigDecoupe& config,
               Mesures mesures) {
    auto morceaux = paginate_measured_ranges(lignes, config, mesures);
    auto partages = paginate_parts(lignes, config, mesures, morceaux);
    return {std::move(mesures), std::move(morceaux), std::move(partages)};
}

// Decided after a pass: publish this report, or measure once more (the sheets of a new cut, or
// the same sheets again). The sheets measured are settled when they are the cut of what they
// measured: the same measurements as the pass before, or measurements whose cut is the one on
// screen. Settled sheets publish only when the check found every sheet whole and every shared
// line read whole on its sheets; a sheet with a row cut lowers its chunk's limit by the overflow
// for one more pass, unless its chunk holds a single line that is not shared (nothing can leave
// it) or the passes are spent: then the report says the layout did not settle, and why, naming
// the line, and no PDF is written. A pass over the sample sheets never settles: it gives the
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

// The height of every line by the cut of `mesures`.
std::vector<double> hauteurs_de(std::span<const donnees::FlatLine> lignes,
                                const ConfigDecoupe& config, const Mesures& mesures) {
    const ConfigDecoupe calibree =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    std::vector<double> h(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i)
        h[i] = hauteur_ligne(mesures, calibree, lignes[i].id, i);
    return h;
}

// The chunk of each line.
std::vector<std::size_t> morceau_de_chaque_ligne(std::size_t n,
                                                 std::span<const ChunkRange> morceaux) {
    std::vector<std::size_t> k(n, morceaux.size());
    for (std::size_t m = 0; m < morceaux.size(); ++m)
        for (std::size_t i = morceaux[m].first; i < morceaux[m].first + morceaux[m].count && i < n;
             ++i)
            k[i] = m;
    return k;
}

// Why two passes in a row did not settle: the first line whose height changed between them, else
// the first line their cuts place apart or share out otherwise.
std::optional<std::string> pourquoi_instable(std::span<const donnees::FlatLine> lignes,
                                             const ConfigDecoupe& config, const Decoupe& avant,
                                             const Decoupe& apres) {
    const auto h_avant = hauteurs_de(lignes, config, avant.mesures);
    const auto h_apres = hauteurs_de(lignes, config, apres.mesures);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        // Two NaNs are the same unknown height.
        const bool memes =
            h_avant[i] == h_apres[i] || (std::isnan(h_avant[i]) && std::isnan(h_apres[i]));
        if (!memes)
            return refus_instable(lignes, i, std::pair(h_avant[i], h_apres[i]));
    }
    const auto k_avant = morceau_de_chaque_ligne(lignes.size(), avant.morceaux);
    const auto k_apres = morceau_de_chaque_ligne(lignes.size(), apres.morceaux);
    for (std::size_t i = 0; i < lignes.size(); ++i)
        if (k_avant[i] != k_apres[i])
            return refus_instable(lignes, i, std::nullopt);
    for (const auto& p : apres.partages)
        if (std::ranges::find(avant.partages, p) == avant.partages.end())
            return refus_instable(lignes, p.ligne, std::nullopt);
    for (const auto& p : avant.partages)
        if (std::ranges::find(apres.partages, p) == apres.partages.end())
            return refus_instable(lignes, p.ligne, std::nullopt);
    return std::nullopt;
}

// The line whose row a sheet's check names by its id: within the sheet's chunk first (an id may
// repeat), else the first line with that id.
std::optional<std::size_t> ligne_nommee(std::span<const donnees::FlatLine> lignes,
                                        std::span<const ChunkRange> morceaux,
                                        std::optional<std::size_t> morceau,
                                        const std::optional<std::string>& id) {
    if (!id)
        return std::nullopt;
    if (morceau && *morceau < morceaux.size()) {
        const auto& m = morceaux[*morceau];
        for (std::size_t i = m.first; i < m.first + m.count && i < lignes.size(); ++i)
            if (lignes[i].id == id)
                return i;
    }
    for (std::size_t i = 0; i < lignes.size(); ++i)
        if (lignes[i].id == id)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> morceau_de(const VerdictFeuille& f,
                                      std::span<const ChunkRange> morceaux) {
    if (f.morceau && *f.morceau >= 0 && static_cast<std::size_t>(*f.morceau) < morceaux.size())
        return static_cast<std::size_t>(*f.morceau);
    return std::nullopt;
}

// Why a sheet that the check found cut cannot be mended: the line whose row reaches out of it (by
// its id, else the chunk's last line) and, for the last line of its chunk, alone or under a
// heading, why no cut can help.
std::string pourquoi_coupee(std::span<const donnees::FlatLine> lignes, const ConfigDecoupe& config,
                            const Decoupe& decoupe, const VerdictFeuille& f) {
    const auto morceau = morceau_de(f, decoupe.morceaux);
    auto ligne = ligne_nommee(lignes, decoupe.morceaux, morceau, f.ligne);
    if (!ligne && morceau && decoupe.morceaux[*morceau].count == 1)
        ligne = decoupe.morceaux[*morceau].first;
    Pourquoi pourquoi;
    if (ligne && morceau) {
        // The last line of its chunk, alone or under a heading: the line the cut may have
        // shared out, whose cause is its own.
        const auto& m = decoupe.morceaux[*morceau];
        const bool derniere = m.count > 0 && m.first + m.count - 1 == *ligne;
        if (derniere && (*ligne == m.first || lignes[*ligne - 1].type == "section"))
            pourquoi = cause_du_refus(lignes, config, decoupe.mesures, *morceau, m.first, *ligne);
    }
    return refus_de_feuille(lignes, ligne, f.feuille, f.depassement, pourquoi);
}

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
    // The page measures rows, not the lowering the check asked for: that is carried over. The
    // text of the rows that may need sharing is known by line once the piece is at hand.
    nouvelles.abaissements = a_l_ecran.mesures.abaissements;
    nouvelles.textes = textes_des_lignes(lignes, releve.tranches);
    auto coupe = couper(lignes, config, std::move(nouvelles));
    const auto publier = [&](Convergence c, std::optional<std::string> refus = std::nullopt) {
        return Publier{rapport(c, passe, lignes, coupe.morceaux, coupe.mesures,
                               std::move(releve.controle), coupe.partages, std::move(refus))};
    };
    // A cell too narrow for its content, even broken between any two characters, is no matter
    // of the cut: no other cut mends it, so the layout is refused at once, whichever sheets
    // showed it (the sample's show lines of the piece too).
    const auto trop_large = std::ranges::find_if(
        releve.controle, [](const VerdictFeuille& f) { return f.debord.has_value(); });
    if (trop_large != releve.controle.end()) {
        const auto& montres = pages == PagesMesurees::Decoupe
                                  ? std::span<const ChunkRange>(a_l_ecran.morceaux)
                                  : std::span<const ChunkRange>();
        const auto ligne = trop_large->debord->donnees
                               ? std::nullopt
                               : ligne_nommee(lignes, montres, morceau_de(*trop_large, montres),
                                              trop_large->debord->ligne);
        auto refus = refus_de_largeur(lignes, ligne, trop_large->feuille, *trop_large->debord);
        return publier(Convergence::Non, std::move(refus));
    }
    // A line that no sheet can hold whatever the cut (a heading, a reference or another cell
    // taller than a sheet) is refused as soon as a row in its place shows it, whichever sheets
    // it stands on.
    if (auto refus = refus_immediat(lignes, config, coupe.mesures, releve.tranches))
        return publier(Convergence::Non, std::move(refus));
    if (pages == PagesMesurees::Etalon) {
        // The sample sheets are not printed: their check says nothing of the pages to come.
        if (passe >= passes_maximum)
            return Publier{rapport(Convergence::Non, passe, lignes, coupe.morceaux, coupe.mesures)};
        return Continuer{std::move(coupe)};
    }
    // Measurements that cut the lines as they are on screen describe these sheets: measuring
    // them again would find the same.
    const bool stable =
        memes_mesures(coupe.mesures, a_l_ecran.mesures) ||
        (coupe.morceaux == a_l_ecran.morceaux && coupe.partages == a_l_ecran.partages);
    if (!stable) {
        if (passe >= passes_maximum)
            return publier(Convergence::Non, pourquoi_instable(lignes, config, a_l_ecran, coupe));
        return Continuer{std::move(coupe)};
    }

    // Settled: the sheets on screen are the cut of these measurements, and the check speaks for
    // them. A shared line must read whole on its sheets, in order.
    const auto partagees = lignes_partagees(lignes, coupe.mesures, coupe.partages);
    if (const auto mal_lue = premiere_ligne_mal_lue(partagees, releve.parties))
        return publier(Convergence::Non, refus_de_partage(lignes, *mal_lue));
    auto coupees =
        releve.controle | std::views::filter([](const VerdictFeuille& f) { return !f.entiere(); });
    if (coupees.empty())
        return publier(Convergence::Oui);
    const auto partage = [&](std::size_t k) {
        return std::ranges::any_of(coupe.partages,
                                   [k](const Partage& p) { return p.morceau == k; });
    };
    const auto sans_remede = [&](const VerdictFeuille& f) {
        // A sheet that shows no chunk, or a chunk of one line that is not shared out, keeps its
        // row whatever the limit. A shared line's sheets hold less when its limit is lowered.
        if (!f.morceau || *f.morceau < 0 ||
            static_cast<std::size_t>(*f.morceau) >= coupe.morceaux.size())
            return true;
        const auto k = static_cast<std::size_t>(*f.morceau);
        return coupe.morceaux[k].count <= 1 && !partage(k);
    };
    const auto sans_remede_vue = std::ranges::find_if(coupees, sans_remede);
    if (sans_remede_vue != coupees.end() || passe >= passes_maximum) {
        const auto& f = sans_remede_vue != coupees.end() ? *sans_remede_vue : *coupees.begin();
        auto refus = pourquoi_coupee(lignes, config, coupe, f);
        return publier(Convergence::Non, std::move(refus));
    }
    // A chunk printed on two sheets is lowered by the larger overflow of the two.
    Mesures abaissees = coupe.mesures;
    std::vector<double> de_plus(coupe.morceaux.size(), 0.0);
    for (const auto& f : coupees) {
        auto& d = de_plus[static_cast<std::size_t>(*f.morceau)];
        d = std::max(d, f.depassement);
    }
    for (std::size_t k = 0; k < de_plus.size(); ++k) {
        if (de_plus[k] == 0)
            continue;
        if (abaissees.abaissements.size() <= k)
            abaissees.abaissements.resize(k + 1, 0.0);
        abaissees.abaissements[k] += de_plus[k];
    }
    // Lower limits make another cut: the next pass measures its sheets.
    return Continuer{couper(lignes, config, std::move(abaissees))};
}

// The script of a pass over the sheets on screen: the sample's (`etalon`), or those cut from
// `decoupe`, whose calibration the request carries. The page measures the lines these sheets
// show by their id where they are, lays every other in a copy of a shown row, and each shared line
// whole in a copy of its first sheet's row.
std::string script_de_la_passe(const PieceChargee& piece, const ConfigDecoupe& config,
                               const Decoupe& decoupe, const Etalon* etalon,
                               std::span<const LignePartagee> partagees) {
    const auto& lignes = piece.donnees.lines;
    const auto& mesures = decoupe.mesures;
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
    auto d = demande(calibree, piece.modele.theme_config.page_margin_bottom, lignes,
                     [&montrees](std::size_t i) { return montrees[i]; });
    // A room that is not a number is no threshold: the page's own least room is. A line under a
    // run of headings may go on over the next sheets from the room they leave it: the threshold
    // is lowered by the tallest run, so that the page reads such a line's text too.
    const auto limites = limites_de_coupe(calibree, mesures);
    double titres = 0;
    double run = 0;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        run = lignes[i].type == "section" ? run + hauteur_ligne(mesures, calibree, lignes[i].id, i)
                                          : 0;
        titres = std::max(titres, run);
    }
    if (const double seuil = std::min(limites.first, limites.other) - titres; std::isfinite(seuil))
        d.seuil = seuil;
    for (const auto& p : partagees) {
        std::string texte;
        for (const auto& partie : p.parties)
            texte += *partie.label;
        d.partagees.push_back(
            {p.ligne, lignes[p.ligne].id, *p.parties.front().label, std::move(texte)});
    }
    return script_de_mesure(texte_demande(d));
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
    // The print screen's limits give more time to a longer piece, from its first pass on.
    if (b.lignes_a_imprimer)
        *b.lignes_a_imprimer->nombre = rangees_avant_mise_en_page(lignes);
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
        decoupe = couper(lignes, *config, {});
    auto partagees = std::make_shared<const std::vector<LignePartagee>>();
    b.etat.set(EtatRotative::feuilles(piece, etalon, decoupe.morceaux, partagees));
    co_await ui::after_render();

    // The last pass publishes whatever it measured (`apres_la_passe`): the loop ends.
    for (std::uint32_t passe = 0;; ++passe) {
        // Measure the sheets on screen.
        auto script = script_de_la_passe(*piece, *config, decoupe, etalon.get(), *partagees);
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
        // The sheets of a shared line lay its text out again, line by line: the limits that grow
        // with the piece grow with them.
        if (b.lignes_a_imprimer) {
            std::size_t rangees = lignes.size();
            for (const auto& p : decoupe.partages)
                for (const auto& partie : p.parties)
                    rangees += partie.count;
            auto& nombre = *b.lignes_a_imprimer->nombre;
            nombre = std::max(nombre.value_or(0), rangees);
        }
        partagees = std::make_shared<const std::vector<LignePartagee>>(
            lignes_partagees(lignes, decoupe.mesures, decoupe.partages));
        b.etat.set(EtatRotative::feuilles(piece, nullptr, decoupe.morceaux, partagees));
        co_await ui::after_render();
    }
}

} // namespace ormelis::presse
