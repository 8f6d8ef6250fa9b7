/*
 * Turns what the page measured of tall rows into each line's text, builds the copy of a shared
 * line that each of its sheets shows, and checks what those sheets read back. `textes_des_lignes`
 * gives the per-line texts, whose runs of text lines `lignes_partagees` joins into the copies'
 * labels. `premiere_ligne_mal_lue` then compares the pages' reading with those labels, so both
 * later steps rest on `texte_lu`.
 */
#include "presse/partage.hpp"

#include <algorithm>

namespace ormelis::presse {

// A CRLF pair and a lone CR each become one line feed, so "a\r\nb\rc" reads "a\nb\nc"; a line
// without a label reads as empty.
std::string texte_lu(const donnees::FlatLine& ligne) {
    const std::string_view label = ligne.label ? std::string_view(*ligne.label) : "";
    std::string t;
    t.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '\r') {
            t += label[i];
            continue;
        }
        t += '\n';
        // The LF of a CRLF pair is skipped so that the pair gives one line feed, not two.
        if (i + 1 < label.size() && label[i + 1] == '\n')
            ++i;
    }
    return t;
}

namespace {

std::string bout_a_bout(std::span<const std::string> textes) {
    std::string t;
    for (const auto& morceau : textes)
        t += morceau;
    return t;
}

TexteDeLigne texte_de(const TrancheBrute& t) {
    return {t.textes, t.hauteurs, t.bords, t.autres};
}

} // namespace

std::map<std::size_t, TexteDeLigne> textes_des_lignes(std::span<const donnees::FlatLine> lignes,
                                                      std::span<const TrancheBrute> tranches) {
    std::map<std::size_t, TexteDeLigne> out;
    // Kept only for an in-range line that is not a heading, with one height per text line, at
    // least one line, and joined text equal to the label as read; a later match for the same index
    // replaces an earlier one.
    const auto garder = [&](std::size_t i, const TrancheBrute& t, const std::string& lu) {
        if (i < lignes.size() && lignes[i].type != "section" &&
            t.textes.size() == t.hauteurs.size() && !t.textes.empty() && lu == texte_lu(lignes[i]))
            out.insert_or_assign(i, texte_de(t));
    };
    for (const auto& t : tranches) {
        const auto lu = bout_a_bout(t.textes);
        // A copy laid out by the page names its line by index; a negative index matches nothing.
        if (t.ligne) {
            if (*t.ligne >= 0)
                garder(static_cast<std::size_t>(*t.ligne), t, lu);
            continue;
        }
        // A row on a sheet is known by its line's id, which lines may share.
        if (!t.id)
            continue;
        for (std::size_t i = 0; i < lignes.size(); ++i)
            if (lignes[i].id == t.id)
                garder(i, t, lu);
    }
    return out;
}

std::vector<LignePartagee> lignes_partagees(std::span<const donnees::FlatLine> lignes,
                                            const Mesures& mesures,
                                            std::span<const Partage> partages) {
    std::vector<LignePartagee> out;
    out.reserve(partages.size());
    for (const auto& p : partages) {
        const auto texte = mesures.textes.find(p.ligne);
        // A sharing without measured text, or naming a line past the piece, yields no entry.
        if (texte == mesures.textes.end() || p.ligne >= lignes.size())
            continue;
        auto& partagee = out.emplace_back(LignePartagee{p.morceau, p.ligne, {}});
        for (std::size_t j = 0; j < p.parties.size(); ++j) {
            const auto& run = p.parties[j];
            donnees::FlatLine copie = lignes[p.ligne];
            if (j > 0) {
                // The next sheets go on with the text alone: the line's amounts, quantity and
                // reference were given once, on its first sheet.
                donnees::FlatLine suite;
                suite.id = copie.id;
                suite.type = copie.type;
                suite.depth = copie.depth;
                copie = std::move(suite);
            }
            copie.label =
                bout_a_bout(std::span(texte->second.textes).subspan(run.first, run.count));
            partagee.parties.push_back(std::move(copie));
        }
        const std::size_t dessus = std::min(p.dessus, p.ligne);
        partagee.premiere.assign(lignes.begin() + static_cast<std::ptrdiff_t>(p.ligne - dessus),
                                 lignes.begin() + static_cast<std::ptrdiff_t>(p.ligne));
        if (!partagee.parties.empty())
            partagee.premiere.push_back(partagee.parties.front());
    }
    return out;
}

std::optional<std::size_t> premiere_ligne_mal_lue(std::span<const LignePartagee> partagees,
                                                  std::span<const PartieBrute> lues) {
    for (const auto& p : partagees) {
        // The part that this line's next read sheet must show; it wraps to 0 once every part has
        // been seen.
        std::size_t attendue = 0;
        bool vue = false;
        bool entiere = true;
        for (const auto& lue : lues) {
            if (lue.ligne < 0 || static_cast<std::size_t>(lue.ligne) != p.ligne)
                continue;
            if (attendue == p.parties.size())
                attendue = 0;
            // Its first sheet reads its other cells too.
            const auto& texte = *p.parties[attendue].label;
            // The first part need only be found within what its sheet reads, the others must match
            // exactly. With three parts, reads 0,1,2,0,1,2 pass; 0,2 fails on the second; 0,1 ends
            // with `attendue` at 2 and fails below.
            entiere =
                entiere && lue.partie >= 0 && static_cast<std::size_t>(lue.partie) == attendue &&
                (attendue == 0 ? lue.texte.find(texte) != std::string::npos : lue.texte == texte);
            ++attendue;
            vue = true;
        }
        if (!entiere || !vue || attendue != p.parties.size())
            return p.ligne;
    }
    return std::nullopt;
}

} // namespace ormelis::presse
