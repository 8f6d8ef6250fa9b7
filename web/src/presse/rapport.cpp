#include "presse/rapport.hpp"

#include "json/sink.hpp"

namespace ormelis::presse {

RapportPagination rapport(bool converge, std::uint32_t passes,
                          const std::vector<std::vector<donnees::FlatLine>>& morceaux,
                          const Mesures& mesures) {
    RapportPagination r{converge, passes, {}, {mesures.rendues.begin(), mesures.rendues.end()},
                        mesures.budget};
    r.decoupage.reserve(morceaux.size());
    for (const auto& morceau : morceaux) {
        auto& ids = r.decoupage.emplace_back();
        for (const auto& ligne : morceau)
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
                     const Mesures& nouvelles, const Mesures& precedentes, std::uint32_t passe) {
    const bool mesure =
        lignes.empty() || !nouvelles.rendues.empty() || nouvelles.calibrage || nouvelles.budget;
    if (!mesure) {
        // The page gave nothing (a failed script, say): measure the same pages again, and give
        // up at the last pass.
        if (passe >= passes_maximum)
            return Publier{rapport(false, passe, {}, nouvelles)};
        return Continuer{};
    }
    const bool stable = memes_mesures(nouvelles, precedentes);
    if (stable || passe >= passes_maximum)
        return Publier{
            rapport(stable, passe, paginate_measured(lignes, config, nouvelles), nouvelles)};
    return Continuer{nouvelles};
}

} // namespace ormelis::presse
