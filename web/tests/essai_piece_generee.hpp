#pragma once

// Generated pieces for the print press, the same on every machine for a seed: designations of
// one to five lines, long words, headings three deep and in a row, notes, lines without a price.
// Every heading's title starts with "T-…", every note with "N-…", every priced line's reference is
// "R-…": each appears once in the piece, in order. Shared by the tests and the benchmark.

#include "json/reader.hpp"
#include "json/value.hpp"
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace ormelis::essai {

// A small generator of its own, so that a piece is the same on every machine for a seed.
class Hasard {
public:
    explicit Hasard(std::uint64_t graine) : etat_(graine) {}

    // From 0 to n − 1.
    std::uint64_t entre(std::uint64_t n) {
        etat_ = etat_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (etat_ >> 33) % n;
    }
    bool une_fois_sur(std::uint64_t n) { return entre(n) == 0; }

private:
    std::uint64_t etat_;
};

inline constexpr std::array<std::string_view, 24> vocabulaire = {
    "dépose",       "fourniture", "pose",         "enduit",      "plâtre",        "carrelage",
    "faïence",      "peinture",   "acrylique",    "sous-couche", "ragréage",      "cloison",
    "doublage",     "isolant",    "menuiserie",   "huisserie",   "mitigeur",      "évacuation",
    "raccordement", "tableau",    "différentiel", "plinthes",    "calfeutrement", "étanchéité"};

// About `lignes` lines of designation in the lines table's column, at 60 characters a line.
inline std::string texte(Hasard& h, int lignes, bool mot_long) {
    std::string t;
    const std::size_t voulu = static_cast<std::size_t>(lignes) * 60 - 30;
    while (t.size() < voulu) {
        if (!t.empty())
            t += ' ';
        if (mot_long && h.une_fois_sur(6))
            t += "Imperméabilisationhydrofugeanticondensationmultiprocédé";
        else
            t += vocabulaire[h.entre(vocabulaire.size())];
    }
    return t;
}

inline std::string mots(Hasard& h, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            t += ' ';
        t += vocabulaire[h.entre(vocabulaire.size())];
    }
    return t;
}

inline std::string numero(char prefixe, int n) {
    return fmt::format("{}-{:05}", prefixe, n);
}

// The stand-in's sample papers, which the generated pieces start from.
inline std::filesystem::path donnees_de_la_maison() {
    return std::filesystem::path(ORMELIS_WEB_ASSETS).parent_path().parent_path() / "tools" /
           "maison" / "donnees";
}

// The demonstration quote's data with `n` generated lines, seeded.
inline json::Value piece_generee(int n, std::uint64_t graine) {
    std::ifstream f(donnees_de_la_maison() / "demo-devis.json", std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    auto piece = json::parse(s.str()).value();
    Hasard h(graine);
    json::Value lignes = json::Value::array();
    int sections = 0, notes = 0, prix = 0;
    const auto ajouter = [&](json::Value l) {
        if (static_cast<int>(lignes.size()) < n)
            lignes.push_back(std::move(l));
    };
    const auto titre = [&](int profondeur) {
        ++sections;
        ajouter({{"id", fmt::format("s{}", sections)},
                 {"type", "section"},
                 {"label", numero('T', sections) + ' ' + mots(h, 3)},
                 {"depth", profondeur}});
    };
    while (static_cast<int>(lignes.size()) < n) {
        // A lot opens with its headings in a row, three deep; some sub-lots follow.
        titre(0);
        titre(1);
        titre(2);
        for (int sous_lot = 0; sous_lot < 3 && static_cast<int>(lignes.size()) < n; ++sous_lot) {
            if (sous_lot > 0)
                titre(h.une_fois_sur(2) ? 1 : 2);
            const auto articles = 2 + h.entre(12);
            for (std::uint64_t a = 0; a < articles; ++a) {
                if (h.une_fois_sur(8)) {
                    ++notes;
                    ajouter({{"id", fmt::format("n{}", notes)},
                             {"type", "text"},
                             {"label", numero('N', notes) + ' ' +
                                           texte(h, 1 + static_cast<int>(h.entre(3)), false)},
                             {"depth", 3}});
                    continue;
                }
                ++prix;
                json::Value l = {
                    {"id", fmt::format("l{}", prix)},
                    {"type", "line"},
                    {"reference", numero('R', prix)},
                    {"label", texte(h, 1 + static_cast<int>(h.entre(5)), h.une_fois_sur(5))},
                    {"depth", 3}};
                // One line in seven has no price: neither quantity, unit price nor amounts.
                if (!h.une_fois_sur(7)) {
                    const auto quantite = 1 + static_cast<std::int64_t>(h.entre(40));
                    const auto unitaire = 100 + static_cast<std::int64_t>(h.entre(90000));
                    l["unit"] = {{"label", "u"}};
                    l["quantity"] = quantite;
                    l["unitPrice"] = unitaire;
                    l["vat"] = {{"rate", 0.2}};
                    l["amountHt"] = quantite * unitaire;
                    l["amountInclTaxes"] = quantite * unitaire * 6 / 5;
                }
                ajouter(std::move(l));
            }
        }
    }
    piece["lines"] = std::move(lignes);
    return piece;
}

} // namespace ormelis::essai
