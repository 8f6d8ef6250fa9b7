#include "presse/rotative.hpp"

#include "plateforme/ecran_impression.hpp"
#include "plateforme/services.hpp"
#include "presse/boucle.hpp"
#include "presse/plan.hpp"
#include "render/page.hpp"
#include "vue/pont.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::presse {

namespace {

ui::Node cadre(ui::Node contenu) {
    return ui::el("main").cls("morvelin-rotative").child(std::move(contenu));
}

ui::Node panne(std::string_view message) {
    return cadre(ui::el("p")
                     .cls("morvelin-panne")
                     .text(std::string(plateforme::prefixe_panne_rotative) + std::string(message)));
}

// Which chunk a sheet shows, and of a shared line which part and of which line.
struct SurLaFeuille {
    std::optional<std::size_t> morceau;
    std::optional<std::size_t> partie;
    std::size_t ligne = 0;
};

// A sheet that shows a chunk says which, for the check in the page; a sheet of a shared line
// also says which part of which line, for the page to read it and to lay the line whole.
ui::Node feuille(std::shared_ptr<const std::string> html, const SurLaFeuille& sur) {
    auto div = ui::el("div").cls("morvelin-page page-preview");
    if (sur.morceau)
        div = std::move(div).attr("data-morceau", std::to_string(*sur.morceau));
    if (sur.partie)
        div = std::move(div)
                  .attr("data-partie", std::to_string(*sur.partie))
                  .attr("data-ligne", std::to_string(sur.ligne));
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
    // A sheet of a shared line: which part, and the text it shows.
    std::optional<std::size_t> partie;
    std::string texte;
    std::uint64_t niveau = 0;

    auto operator<=>(const CleFeuille&) const = default;
};

// The sheets of the last render. A new cut renders only the sheets whose inputs changed: most of
// them when the chunks move, none when the page only measures them again. Each text is shared
// with the nodes that show it.
struct FeuillesRendues {
    std::map<CleFeuille, std::shared_ptr<const std::string>> html;
};

// `toutes`: the lines the chunks are runs of, the piece's or its sample's; `partagees`: the
// copies of the shared lines that their sheets show.
std::vector<ui::Node>
rendre_pages(const PieceChargee& piece, std::span<const donnees::FlatLine> toutes,
             std::span<const PageDuPlan> plan, std::span<const ChunkRange> morceaux,
             std::span<const LignePartagee> partagees, FeuillesRendues& rendues) {
    const auto entrees = entrees_du_plan(plan, toutes, morceaux, partagees);
    std::optional<DonneesDesPages> donnees;
    FeuillesRendues suivantes;
    std::vector<ui::Node> pages;
    pages.reserve(plan.size());
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const auto& e = entrees[k];
        const auto& l = plan[k].lignes;
        const auto partagee = std::ranges::find_if(partagees, [&](const LignePartagee& p) {
            return l.genre == LignesDePage::Genre::Morceau && p.morceau == l.morceau;
        });
        const bool partie = partagee != partagees.end() && !e.lignes.empty();
        // A shared line's copy is not one of `toutes`: its sheet is known by its part.
        const CleFeuille cle{plan[k].page,
                             e.lignes.empty() || partie
                                 ? 0
                                 : static_cast<std::size_t>(e.lignes.data() - toutes.data()),
                             e.lignes.size(),
                             e.numero,
                             e.total,
                             e.dernier_morceau,
                             e.suite,
                             partie ? std::optional(l.partie) : std::nullopt,
                             partie ? e.lignes.back().label.value_or("") : std::string(),
                             e.niveau};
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
        const bool morceau = l.genre == LignesDePage::Genre::Morceau && !e.lignes.empty();
        pages.push_back(feuille(html->second, {morceau ? std::optional(l.morceau) : std::nullopt,
                                               partie ? std::optional(l.partie) : std::nullopt,
                                               partie ? partagee->ligne : 0}));
    }
    rendues = std::move(suivantes);
    return pages;
}

ui::Node vue_sans_decoupe(const PieceChargee& piece, FeuillesRendues& rendues) {
    const auto plan = plan_sans_decoupe(piece.modele);
    auto pages = rendre_pages(piece, piece.donnees.lines, plan, {}, {}, rendues);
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

ui::Node vue_des_feuilles(const EtatRotative& e, FeuillesRendues& rendues) {
    const auto& piece = *e.piece;
    const auto& lignes = piece.donnees.lines;
    std::vector<ui::Node> pages;
    std::size_t corps = 0;
    if (e.etalon) {
        // Rendered apart: the sample's sheets are not those of the cut.
        FeuillesRendues echantillon;
        corps = e.etalon->morceaux.size();
        const auto plan = plan_avec_decoupe(piece.modele, corps);
        pages = rendre_pages(piece, e.etalon->lignes, plan, e.etalon->morceaux, {}, echantillon);
    } else {
        // A chunk takes one sheet, or as many as its shared line has parts.
        const std::span<const LignePartagee> partagees =
            e.partagees ? std::span<const LignePartagee>(*e.partagees)
                        : std::span<const LignePartagee>();
        std::vector<std::size_t> feuilles(e.morceaux.size(), 1);
        for (const auto& p : partagees)
            if (p.morceau < feuilles.size())
                feuilles[p.morceau] = p.parties.size();
        for (auto n : feuilles)
            corps += n;
        const auto plan = plan_avec_decoupe(piece.modele, feuilles);
        pages = rendre_pages(piece, lignes, plan, e.morceaux, partagees, rendues);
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

// What the loop works with, from the context: tests provide their own piece sources and limits,
// and need no household services then.
BranchementPresse branchement(ui::Scope& s, ui::Signal<EtatRotative> etat) {
    const auto fournies = ui::try_use_context<SourcesPiece>(s);
    return {&vue::use_pont(s), fournies ? *fournies : sources_du_foyer(plateforme::use_services(s)),
            ui::try_use_context<LimitesPresse>(s).value_or(limites_du_programme()),
            ui::try_use_context<plateforme::LignesAImprimer>(s), etat};
}

} // namespace

ui::Node Rotative(ui::Scope& s) {
    const auto etat = ui::use_signal(s, EtatRotative{});
    auto& rendues = s.hook<FeuillesRendues>([] { return FeuillesRendues{}; });
    // Reads nothing, so it runs once, after the first render: one run of the press per mount.
    ui::use_effect(s, [&s, etat] { ui::spawn(s, tourner(branchement(s, etat))); });
    // The sheets leave the page with the view, but a page at rest collects no garbage: it would
    // keep what they and their layout took (a gigabyte and more at thousands of rows) until the
    // next print.
    ui::use_unmount(s, [pont = &vue::use_pont(s)] { pont->rendre_la_memoire(); });

    const auto& e = etat.get();
    switch (e.genre) {
    case EtatRotative::Genre::Chargement:
        return cadre(ui::el("p").cls("morvelin-patience").text("La rotative chauffe…"));
    case EtatRotative::Genre::Panne:
        return panne(e.message);
    case EtatRotative::Genre::SansDecoupe:
        return vue_sans_decoupe(*e.piece, rendues);
    case EtatRotative::Genre::Feuilles:
        break;
    }
    return vue_des_feuilles(e, rendues);
}

} // namespace ormelis::presse
