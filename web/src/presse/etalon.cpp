/*
 * Builds the sample of a piece and the row templates that come from it. `titres` finds the heading
 * each line stands under by keeping a stack of open sections, and `formes` turns that into one
 * kind key per line. `etalon` keeps the first sampleable line of each kind, places a note's
 * heading just ahead of it, and appends a repeated single line together with three chunk ranges.
 * `gabarits` maps each line that no sheet shows to the first shown line of the same kind.
 */
#include "presse/etalon.hpp"

#include "presse/plan.hpp"
#include "sections.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <set>

namespace ormelis::presse {

namespace {

bool est_note(const donnees::FlatLine& l) {
    return l.type == "text" || l.type == "freeText";
}

// A line can stand in the sample only if its row can be found by id and it has a label to replace.
bool echantillonnable(const donnees::FlatLine& l) {
    return l.id && !designation(l).empty();
}

// The heading each line stands under, as the sections are opened and closed: an index into the
// lines, or nothing before the first heading.
std::vector<std::optional<std::size_t>> titres(std::span<const donnees::FlatLine> lignes) {
    std::vector<std::optional<std::size_t>> sous(lignes.size());
    std::vector<std::pair<std::uint64_t, std::size_t>> ouverts; // level, index
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (lignes[i].type == "section") {
            const auto niveau = donnees::line_level(lignes[i]);
            // Popping every open section of the same level or deeper lets a new heading close its
            // siblings and their children. With levels 1, 2, 2, the second level-2 heading
            // replaces the first, and both stand under the level-1 one.
            while (!ouverts.empty() && ouverts.back().first >= niveau)
                ouverts.pop_back();
            ouverts.emplace_back(niveau, i);
        }
        // A section line stands under itself, since it was pushed just above.
        if (!ouverts.empty())
            sous[i] = ouverts.back().second;
    }
    return sous;
}

} // namespace

std::string designation(const donnees::FlatLine& ligne) {
    return ligne.label.value_or("");
}

std::vector<std::string> formes(std::span<const donnees::FlatLine> lignes) {
    const auto sous = titres(lignes);
    std::vector<std::string> f;
    f.reserve(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        // A level-2 heading gives "s2", a note under it "t2", a note before any heading "t", and
        // every other line "p".
        if (l.type == "section")
            f.push_back(fmt::format("s{}", donnees::line_level(l)));
        else if (est_note(l) && sous[i])
            f.push_back(fmt::format("t{}", donnees::line_level(lignes[*sous[i]])));
        else if (est_note(l))
            f.emplace_back("t");
        else
            f.emplace_back("p");
    }
    return f;
}

bool montre_des_morceaux(const kinds::Template& modele) {
    // Plans the template with `plan_avec_decoupe(modele, 1)` and checks whether any planned page
    // takes its lines as a chunk.
    return std::ranges::any_of(plan_avec_decoupe(modele, 1), [](const PageDuPlan& p) {
        return p.lignes.genre == LignesDePage::Genre::Morceau;
    });
}

std::optional<Etalon> etalon(const kinds::Template& modele,
                             std::span<const donnees::FlatLine> lignes) {
    if (lignes.empty() || !montre_des_morceaux(modele))
        return std::nullopt;
    const auto f = formes(lignes);
    const auto sous = titres(lignes);
    // Notes before any heading come first, under no heading, as they print; every other note
    // right after the heading it stands under, whose level sets its indent.
    std::vector<std::size_t> en_tete, suite;
    std::set<std::string> vues;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        // The `||` short-circuits, so a line that cannot be sampled never claims its kind in
        // `vues`. A kind whose first line lacks an id or a label is then sampled by its next line.
        if (!echantillonnable(lignes[i]) || !vues.insert(f[i]).second)
            continue;
        if (est_note(lignes[i]) && !sous[i]) {
            en_tete.push_back(i);
            continue;
        }
        // A note pulls its heading in just ahead of it. The same heading can therefore appear more
        // than once, when it was sampled itself or several note kinds stand under it.
        if (est_note(lignes[i]))
            suite.push_back(*sous[i]);
        suite.push_back(i);
    }
    if (en_tete.empty() && suite.empty())
        return std::nullopt;
    Etalon e;
    for (auto i : en_tete)
        e.lignes.push_back(lignes[i]);
    for (auto i : suite)
        e.lignes.push_back(lignes[i]);
    // The line alone on the middle and last sheets: a priced one when there is one.
    const auto seule = std::ranges::find_if(
        e.lignes, [](const donnees::FlatLine& l) { return l.type != "section" && !est_note(l); });
    // With no priced line in the sample, the first sample line is the one repeated.
    const auto repetee = seule == e.lignes.end() ? e.lignes.front() : *seule;
    const auto n = e.lignes.size();
    e.lignes.push_back(repetee);
    e.lignes.push_back(repetee);
    e.morceaux = {{0, n}, {n, 1}, {n + 1, 1}};
    return e;
}

Gabarits gabarits(std::span<const donnees::FlatLine> lignes,
                  const std::function<bool(std::size_t)>& montree) {
    const auto f = formes(lignes);
    // `emplace` never replaces an entry, so the first shown sampleable line of each kind becomes
    // that kind's model.
    std::map<std::string, std::size_t> modele_de;
    for (std::size_t i = 0; i < lignes.size(); ++i)
        if (echantillonnable(lignes[i]) && montree(i))
            modele_de.emplace(f[i], i);
    Gabarits g;
    g.par_ligne.resize(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        // A line shown by its id needs no copy. Every other line, one without an id included, gets
        // its kind's model, or none when no shown line has that kind.
        if (lignes[i].id && montree(i))
            continue;
        const auto m = modele_de.find(f[i]);
        if (m == modele_de.end())
            continue;
        const auto& modele = lignes[m->second];
        g.par_ligne[i] = *modele.id;
        // Many lines may share one model, and `textes` keeps each model's label once.
        g.textes.emplace(*modele.id, designation(modele));
    }
    return g;
}

} // namespace ormelis::presse
