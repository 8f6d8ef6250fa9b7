#include "rotative.hpp"

#include "plateforme/ecran_impression.hpp"
#include "presse/chargement.hpp"
#include "presse/etalon.hpp"
#include "presse/limites.hpp"
#include "presse/mesure.hpp"
#include "presse/plan.hpp"
#include "presse/rapport.hpp"
#include "render/page.hpp"
#include "vue/pont.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <spdlog/spdlog.h>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis {

namespace {

using presse::EtatPiece;

asio::awaitable<void> signaler_rendu(vue::Pont* pont, bool complet) {
    std::string script = "document.documentElement.setAttribute('data-rendering-complete', '";
    script += complet ? "true" : "false";
    script += "'); return null;";
    // A failed evaluation leaves the attribute as it was: the print screen then waits out its
    // own limit.
    (void)co_await pont->evaluer(std::move(script));
}

// The report first, then the attribute: whoever sees the attribute finds the report in place.
asio::awaitable<void> publier_pagination(vue::Pont* pont, presse::RapportPagination rapport) {
    std::string script = "window.__ormelis = ";
    script += presse::texte_rapport(rapport);
    script += "; return null;";
    (void)co_await pont->evaluer(std::move(script));
    co_await signaler_rendu(pont, rapport.converge);
}

asio::awaitable<void> rendu_impossible(vue::Pont* pont) {
    co_await signaler_rendu(pont, false);
}

asio::awaitable<void> publier_sans_decoupe(vue::Pont* pont) {
    // Built before the co_await, not as temporaries of it: g++ 12 may destroy the temporaries of
    // a co_await expression twice.
    const Mesures vides;
    auto rapport = presse::rapport(true, 0, {}, {}, vides);
    co_await publier_pagination(pont, std::move(rapport));
}

// The press gives up on the piece: nothing settled, nothing to print.
asio::awaitable<void> publier_abandon(vue::Pont* pont, std::uint32_t passe) {
    const Mesures vides;
    auto rapport = presse::rapport(false, passe, {}, {}, vides);
    co_await publier_pagination(pont, std::move(rapport));
}

// One measuring pass over the pages on screen (`montrees`: which lines they show by their id),
// then the decision: publish, or raise the pass count (and store the new measurements, which
// renders the new cut) so that the effect starts the next pass. Past the memory limit, the press
// gives up instead.
asio::awaitable<void> mesurer_et_decouper(
    vue::Pont* pont, std::vector<donnees::FlatLine> lignes, ConfigDecoupe config,
    Mesures precedentes, std::uint32_t passe, double marge_basse_mm, presse::PagesMesurees pages,
    std::vector<bool> montrees, presse::LimitesPresse limites, ui::Signal<Mesures> mesures,
    ui::Signal<std::uint32_t> passes, ui::Signal<std::optional<std::string>> abandon) {
    const ConfigDecoupe calibree =
        precedentes.calibrage ? apply_page_setup_overrides(config, *precedentes.calibrage) : config;
    const auto texte = presse::texte_demande(presse::demande(
        calibree, marge_basse_mm, lignes, [&montrees](std::size_t i) { return montrees[i]; }));
    auto reponse = co_await pont->evaluer(presse::script_de_mesure(texte));

    // The page has laid these sheets out to measure them: the memory they take is held now.
    if (const auto occupee = pont->memoire()) {
        if (auto raison = presse::au_dela_de_la_memoire(*occupee, limites)) {
            spdlog::warn("[rotative] {}", *raison);
            co_await publier_abandon(pont, passe);
            // The view drops its sheets, and the web view the memory they hold.
            abandon.set(std::move(raison));
            co_return;
        }
    }

    auto releve = reponse ? presse::calibrer(*reponse) : presse::Releve{};
    auto suite =
        presse::apres_la_passe(lignes, config, std::move(releve), precedentes, passe, pages);
    if (auto* publier = std::get_if<presse::Publier>(&suite)) {
        co_await publier_pagination(pont, std::move(publier->rapport));
        co_return;
    }
    // Both writes land in one render pass; the effect then runs once, after it.
    passes.set(passe + 1);
    if (auto& n = std::get<presse::Continuer>(suite).nouvelles)
        mesures.set(std::move(*n));
}

ui::Node cadre(ui::Node contenu) {
    return ui::el("main").cls("morvelin-rotative").child(std::move(contenu));
}

ui::Node panne(std::string_view message) {
    return cadre(ui::el("p")
                     .cls("morvelin-panne")
                     .text(std::string(plateforme::prefixe_panne_rotative) + std::string(message)));
}

// A sheet that shows a chunk says which, for the check in the page.
ui::Node feuille(std::shared_ptr<const std::string> html, std::optional<std::size_t> morceau) {
    auto div = ui::el("div").cls("morvelin-page page-preview");
    if (morceau)
        div = std::move(div).attr("data-morceau", std::to_string(*morceau));
    return std::move(div).inner_html(std::move(html));
}

// What a sheet's HTML is made from, besides the piece, which stays the same for the whole mount:
// its template page, which run of the lines, its number, the total and the chunk facts.
struct CleFeuille {
    std::size_t page = 0;
    std::size_t premiere = 0;
    std::size_t lignes = 0;
    std::int64_t numero = 0;
    std::int64_t total = 0;
    std::optional<bool> dernier_morceau;
    std::optional<bool> suite;

    auto operator<=>(const CleFeuille&) const = default;
};

// The sheets of the last render. A new cut renders only the sheets whose inputs changed: most of
// them when the chunks move, none when the page only measures them again. Each text is shared
// with the nodes that show it.
struct FeuillesRendues {
    std::map<CleFeuille, std::shared_ptr<const std::string>> html;
};

// `toutes`: the lines the chunks are runs of, the piece's or its sample's.
std::vector<ui::Node> rendre_pages(const presse::PieceChargee& piece,
                                   std::span<const donnees::FlatLine> toutes,
                                   std::span<const presse::PageDuPlan> plan,
                                   std::span<const ChunkRange> morceaux, FeuillesRendues& rendues) {
    const auto entrees = presse::entrees_du_plan(plan, toutes, morceaux);
    std::optional<presse::DonneesDesPages> donnees;
    FeuillesRendues suivantes;
    std::vector<ui::Node> pages;
    pages.reserve(plan.size());
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const auto& e = entrees[k];
        const CleFeuille cle{
            plan[k].page,
            e.lignes.empty() ? 0 : static_cast<std::size_t>(e.lignes.data() - toutes.data()),
            e.lignes.size(),
            e.numero,
            e.total,
            e.dernier_morceau,
            e.suite};
        auto html = suivantes.html.find(cle);
        if (html == suivantes.html.end()) {
            if (auto deja = rendues.html.find(cle); deja != rendues.html.end()) {
                html = suivantes.html.emplace(cle, std::move(deja->second)).first;
            } else {
                if (!donnees)
                    donnees.emplace(piece.donnees);
                const auto& page = piece.modele.pages[plan[k].page];
                auto texte =
                    render::render_page(page.elements, piece.modele.theme_config,
                                        donnees->preparer_donnees_rendu(e), render::RichText::Held);
                html = suivantes.html
                           .emplace(cle, std::make_shared<const std::string>(std::move(texte)))
                           .first;
            }
        }
        const auto& l = plan[k].lignes;
        const bool morceau = l.genre == presse::LignesDePage::Genre::Morceau && !e.lignes.empty();
        pages.push_back(feuille(html->second, morceau ? std::optional(l.morceau) : std::nullopt));
    }
    rendues = std::move(suivantes);
    return pages;
}

ui::Node vue_sans_decoupe(const presse::PieceChargee& piece, FeuillesRendues& rendues) {
    const auto plan = presse::plan_sans_decoupe(piece.modele);
    auto pages = rendre_pages(piece, piece.donnees.lines, plan, {}, rendues);
    std::vector<ui::Node> enfants;
    enfants.reserve(pages.size() + 2);
    enfants.push_back(ui::el("h1").cls("morvelin-titre").text("La rotative imprime la pièce"));
    enfants.push_back(ui::el("p")
                          .cls("morvelin-sous-titre")
                          .text(std::to_string(plan.size()) +
                                " page(s) — sans table de lignes, il n'y a rien à "
                                "découper : le document est ses pages."));
    for (auto& p : pages)
        enfants.push_back(std::move(p));
    return ui::el("main").cls("morvelin-rotative").children(std::move(enfants));
}

// The sample sheets stand until a pass has measured something: the first cut is made from them.
std::optional<presse::Etalon> etalon_a_montrer(const presse::PieceChargee& piece,
                                               const Mesures& mesures) {
    if (!(mesures == Mesures{}))
        return std::nullopt;
    return presse::etalon(piece.modele, piece.donnees.lines);
}

ui::Node vue_avec_decoupe(const presse::PieceChargee& piece, const ConfigDecoupe& config,
                          const Mesures& mesures, FeuillesRendues& rendues) {
    const auto& lignes = piece.donnees.lines;
    std::vector<ui::Node> pages;
    std::size_t corps = 0;
    if (const auto etalon = etalon_a_montrer(piece, mesures)) {
        // Rendered apart: the sample's sheets are not those of the cut.
        FeuillesRendues echantillon;
        corps = etalon->morceaux.size();
        const auto plan = presse::plan_avec_decoupe(piece.modele, corps);
        pages = rendre_pages(piece, etalon->lignes, plan, etalon->morceaux, echantillon);
    } else {
        const auto morceaux = paginate_measured_ranges(lignes, config, mesures);
        corps = morceaux.size();
        const auto plan = presse::plan_avec_decoupe(piece.modele, corps);
        pages = rendre_pages(piece, lignes, plan, morceaux, rendues);
    }
    std::string sous_titre = std::to_string(lignes.size());
    sous_titre += " lignes, ";
    sous_titre += std::to_string(corps);
    sous_titre +=
        " pages de corps — budgets mesurés dans le navigateur, découpe par le cœur Talvo.";
    std::vector<ui::Node> enfants;
    enfants.reserve(pages.size() + 2);
    enfants.push_back(ui::el("h1").cls("morvelin-titre").text("La rotative découpe le devis"));
    enfants.push_back(ui::el("p").cls("morvelin-sous-titre").text(std::move(sous_titre)));
    for (auto& p : pages)
        enfants.push_back(std::move(p));
    return ui::el("main").cls("morvelin-rotative").children(std::move(enfants));
}

} // namespace

ui::Node Rotative(ui::Scope& s) {
    vue::Pont* pont = &vue::use_pont(s);
    // The household's sources are made only when no others are provided: tests that provide
    // their own need no services.
    const auto fournies = ui::try_use_context<presse::SourcesPiece>(s);
    const auto sources =
        fournies ? *fournies : presse::sources_du_foyer(plateforme::use_services(s));
    const auto limites = s.hook<presse::LimitesPresse>([&s] {
        return ui::try_use_context<presse::LimitesPresse>(s).value_or(
            presse::limites_du_programme());
    });
    const auto etat = ui::use_signal(s, EtatPiece::chargement());
    const auto mesures = ui::use_signal(s, Mesures{});
    const auto passes = ui::use_signal(s, std::uint32_t{0});
    // Why the press gave up on the piece, once it has.
    const auto abandon = ui::use_signal(s, std::optional<std::string>{});
    auto& rendues = s.hook<FeuillesRendues>([] { return FeuillesRendues{}; });

    // effet_chargement: reads nothing, so it runs once, after the first render.
    ui::use_effect(s, [&s, sources, etat] { ui::spawn(s, presse::charger_piece(sources, etat)); });

    const auto lignes_a_imprimer = ui::try_use_context<plateforme::LignesAImprimer>(s);

    // effet_mesure: follows the load state, the measurements and the pass count.
    ui::use_effect(s, [&s, pont, limites, etat, mesures, passes, abandon, lignes_a_imprimer] {
        const auto& e = etat.get();
        const auto& m = mesures.get();
        const std::uint32_t p = passes.get();
        // The pass that gave up has published.
        if (abandon.get())
            return;
        switch (e.genre) {
        case EtatPiece::Genre::Chargement:
            return;
        case EtatPiece::Genre::Erreur:
            ui::spawn(s, rendu_impossible(pont));
            return;
        case EtatPiece::Genre::Prete:
            break;
        }
        const auto& piece = *e.piece;
        // The print screen's self-test gives more time to a longer piece.
        if (lignes_a_imprimer)
            *lignes_a_imprimer->nombre = piece.donnees.lines.size();
        if (auto raison = presse::au_dela_des_lignes(piece.donnees.lines.size(), limites)) {
            spdlog::warn("[rotative] {}", *raison);
            ui::spawn(s, publier_abandon(pont, p));
            return;
        }
        const auto config = presse::capacite_lignes(piece.modele);
        if (!config) {
            ui::spawn(s, publier_sans_decoupe(pont));
            return;
        }
        const auto& lignes = piece.donnees.lines;
        auto pages = presse::PagesMesurees::Decoupe;
        std::vector<bool> montrees(lignes.size(), false);
        if (const auto etalon = etalon_a_montrer(piece, m)) {
            pages = presse::PagesMesurees::Etalon;
            std::set<std::string> ids;
            for (const auto& l : etalon->lignes)
                ids.insert(*l.id);
            for (std::size_t i = 0; i < lignes.size(); ++i)
                montrees[i] = lignes[i].id && ids.contains(*lignes[i].id);
        } else if (presse::montre_des_morceaux(piece.modele)) {
            // Every chunk of the cut is on a sheet.
            montrees.assign(lignes.size(), true);
        }
        ui::spawn(s, mesurer_et_decouper(pont, lignes, *config, m, p,
                                         piece.modele.theme_config.page_margin_bottom, pages,
                                         std::move(montrees), limites, mesures, passes, abandon));
    });

    const auto& e = etat.get();
    if (const auto& raison = abandon.get())
        return panne(*raison);
    switch (e.genre) {
    case EtatPiece::Genre::Chargement:
        return cadre(ui::el("p").cls("morvelin-patience").text("La rotative chauffe…"));
    case EtatPiece::Genre::Erreur:
        return panne(e.message);
    case EtatPiece::Genre::Prete:
        break;
    }
    const auto& piece = *e.piece;
    // A piece beyond the limits is not laid out at all.
    if (auto raison = presse::au_dela_des_lignes(piece.donnees.lines.size(), limites))
        return panne(*raison);
    if (const auto config = presse::capacite_lignes(piece.modele))
        return vue_avec_decoupe(piece, *config, mesures.get(), rendues);
    return vue_sans_decoupe(piece, rendues);
}

} // namespace ormelis
