#include "presse/rapport.hpp"

#include "json/sink.hpp"
#include <algorithm>
#include <ranges>

namespace ormelis::presse {

RapportPagination rapport(bool converge, std::uint32_t passes,
                          std::span<const donnees::FlatLine> lignes,
                          std::span<const ChunkRange> morceaux, const Mesures& mesures,
                          std::vector<VerdictFeuille> controle) {
    RapportPagination r{converge,
                        passes,
                        {},
                        {mesures.rendues.begin(), mesures.rendues.end()},
                        mesures.budget,
                        std::move(controle)};
    r.decoupage.reserve(morceaux.size());
    for (const auto& morceau : morceaux) {
        auto& ids = r.decoupage.emplace_back();
        for (const auto& ligne : lignes.subspan(morceau.first, morceau.count))
            if (ligne.id)
                ids.push_back(*ligne.id);
    }
    return r;
}

std::string texte_rapport(const RapportPagination& r) {
    json::Value v = json::Value::object();
    if (r.budget) {
        json::Value b = json::Value::object();
        b["firstPageMaxHeight"] = r.budget->first_page_max_height;
        b["otherPagesMaxHeight"] = r.budget->other_pages_max_height;
        v["budget"] = std::move(b);
    } else {
        v["budget"] = nullptr;
    }
    json::Value controle = json::Value::array();
    for (const auto& f : r.controle) {
        json::Value c = json::Value::object();
        c["depassement"] = f.depassement;
        c["entiere"] = f.entiere();
        c["feuille"] = f.feuille;
        c["ligne"] = f.ligne ? json::Value(*f.ligne) : json::Value();
        c["morceau"] = f.morceau ? json::Value(*f.morceau) : json::Value();
        controle.push_back(std::move(c));
    }
    v["controle"] = std::move(controle);
    v["converge"] = r.converge;
    json::Value decoupage = json::Value::array();
    for (const auto& ids : r.decoupage)
        decoupage.push_back(ids);
    v["decoupage"] = std::move(decoupage);
    json::Value hauteurs = json::Value::object();
    for (const auto& [id, h] : r.hauteurs)
        hauteurs[id] = h;
    v["hauteurs"] = std::move(hauteurs);
    v["passes"] = r.passes;
    // The value tree keeps its members in byte order of their names.
    return json::write_compact(v);
}

Suite apres_la_passe(std::span<const donnees::FlatLine> lignes, const ConfigDecoupe& config,
                     Releve releve, const Decoupe& a_l_ecran, std::uint32_t passe,
                     PagesMesurees pages) {
    Mesures& nouvelles = releve.mesures;
    const bool mesure =
        lignes.empty() || !nouvelles.rendues.empty() || nouvelles.calibrage || nouvelles.budget;
    if (!mesure) {
        // The page gave nothing (a failed script, say): measure the same sheets again, and give
        // up at the last pass.
        if (passe >= passes_maximum)
            return Publier{rapport(false, passe, lignes, {}, nouvelles)};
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
            return Publier{rapport(false, passe, lignes, decoupage, nouvelles)};
        return suivante();
    }
    // Measurements that cut the lines as they are on screen describe these sheets: measuring
    // them again would find the same.
    const bool stable =
        memes_mesures(nouvelles, a_l_ecran.mesures) || decoupage == a_l_ecran.morceaux;
    if (!stable) {
        if (passe >= passes_maximum)
            return Publier{
                rapport(false, passe, lignes, decoupage, nouvelles, std::move(releve.controle))};
        return suivante();
    }

    // Settled: the sheets on screen are the cut of these measurements, and the check speaks for
    // them.
    auto coupees =
        releve.controle | std::views::filter([](const VerdictFeuille& f) { return !f.entiere(); });
    if (coupees.empty())
        return Publier{
            rapport(true, passe, lignes, decoupage, nouvelles, std::move(releve.controle))};
    const auto sans_remede = [&](const VerdictFeuille& f) {
        // A sheet that shows no chunk, or a chunk of one line, keeps its row whatever the limit.
        return !f.morceau || *f.morceau < 0 ||
               static_cast<std::size_t>(*f.morceau) >= decoupage.size() ||
               decoupage[static_cast<std::size_t>(*f.morceau)].count <= 1;
    };
    if (passe >= passes_maximum || std::ranges::any_of(coupees, sans_remede))
        return Publier{
            rapport(false, passe, lignes, decoupage, nouvelles, std::move(releve.controle))};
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

} // namespace ormelis::presse
