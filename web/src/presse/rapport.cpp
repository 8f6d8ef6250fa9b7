/*
 * Builds the pagination report from the results of the press's last pass and writes it out as one
 * compact JSON text. `rapport` gathers the convergence, pass count, cut, measured heights, budget,
 * sheet verdicts, shared chunks and refusal into a `RapportPagination`, turning line indexes into
 * line ids along the way. `texte_rapport` then writes that struct member by member. The text is
 * made only from a report already built, so a caller builds first, then writes.
 */
#include "presse/rapport.hpp"

#include "json/sink.hpp"

namespace ormelis::presse {

RapportPagination rapport(Convergence convergence, std::uint32_t passes,
                          std::span<const donnees::FlatLine> lignes,
                          std::span<const ChunkRange> morceaux, const Mesures& mesures,
                          std::vector<VerdictFeuille> controle, std::span<const Partage> partages,
                          std::optional<std::string> refus) {
    // The braced values follow the struct's member order: converge, passes, decoupage (filled
    // below), the measured heights copied into the map, budget, controle, partages (filled below),
    // refus.
    RapportPagination r{convergence == Convergence::Oui,
                        passes,
                        {},
                        {mesures.rendues.begin(), mesures.rendues.end()},
                        mesures.budget,
                        std::move(controle),
                        {},
                        std::move(refus)};
    // A shared chunk whose line index falls outside `lignes` still gets its entry, with no line
    // id, instead of reading past the span.
    for (const auto& p : partages)
        r.partages.push_back({p.morceau,
                              p.ligne < lignes.size() ? lignes[p.ligne].id : std::nullopt,
                              p.parties.size()});
    r.decoupage.reserve(morceaux.size());
    // One list per chunk, in chunk order, so `decoupage` has as many entries as `morceaux`, with
    // an empty list for a chunk whose lines carry no id. For example, a chunk {first 3, count 2}
    // yields the ids of lignes[3] and lignes[4].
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
        // A missing budget is written as null, so `budget` is always present in the text.
        v["budget"] = nullptr;
    }
    json::Value controle = json::Value::array();
    for (const auto& f : r.controle) {
        json::Value c = json::Value::object();
        c["depassement"] = f.depassement;
        c["entiere"] = f.entiere();
        c["feuille"] = f.feuille;
        // An absent line or chunk is written as null and keeps its key, while `partie` below is
        // left out entirely when absent.
        c["ligne"] = f.ligne ? json::Value(*f.ligne) : json::Value();
        c["morceau"] = f.morceau ? json::Value(*f.morceau) : json::Value();
        if (f.partie)
            c["partie"] = *f.partie;
        if (f.debord) {
            json::Value d = json::Value::object();
            d["colonne"] = f.debord->colonne ? json::Value(*f.debord->colonne) : json::Value();
            d["depassement"] = f.debord->depassement;
            d["ligne"] = f.debord->ligne ? json::Value(*f.debord->ligne) : json::Value();
            d["raison"] = f.debord->raison;
            c["largeur"] = std::move(d);
        }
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
    // `partages` is written only when some chunk shares its line, so a report without shared lines
    // has no such member.
    if (!r.partages.empty()) {
        json::Value partages = json::Value::array();
        for (const auto& p : r.partages) {
            json::Value c = json::Value::object();
            c["feuilles"] = p.feuilles;
            c["ligne"] = p.ligne ? json::Value(*p.ligne) : json::Value();
            c["morceau"] = p.morceau;
            partages.push_back(std::move(c));
        }
        v["partages"] = std::move(partages);
    }
    v["passes"] = r.passes;
    if (r.refus)
        v["refus"] = *r.refus;
    // The value tree keeps its members in byte order of their names.
    return json::write_compact(v);
}

} // namespace ormelis::presse
