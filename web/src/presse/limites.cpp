#include "presse/limites.hpp"

#include "presse/partage.hpp"
#include "systeme/memoire.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace ormelis::presse {

namespace {

constexpr std::uint64_t mo = std::uint64_t{1024} * 1024;

// Thousands apart with a narrow no-break space, as the French write them.
std::string milliers(std::uint64_t n) {
    std::string chiffres = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            out += "\u202f";
        out += chiffres[i];
    }
    return out;
}

} // namespace

LimitesPresse limites_du_programme() {
    const auto physique = systeme::memoire_physique();
    return {lignes_maximum, physique > 0 ? physique / 2 : 4096 * mo};
}

std::optional<std::string> au_dela_des_lignes(std::size_t lignes, const LimitesPresse& limites) {
    if (lignes <= limites.lignes)
        return std::nullopt;
    // Every row is laid out, headings and notes as much as priced lines: the message counts them
    // all and says so, or a piece of fewer priced lines than the limit would seem refused wrongly.
    return fmt::format("cette pièce compte {} lignes, titres et notes compris : la rotative en met "
                       "au plus {} en page",
                       milliers(lignes), milliers(limites.lignes));
}

std::size_t rangees_avant_mise_en_page(std::span<const donnees::FlatLine> lignes) {
    std::size_t n = lignes.size();
    // Every line end as the page reads it, a line feed.
    for (const auto& l : lignes)
        n += static_cast<std::size_t>(std::ranges::count(texte_lu(l), '\n'));
    return n;
}

std::optional<std::string> au_dela_de_la_memoire(std::uint64_t memoire,
                                                 const LimitesPresse& limites) {
    if (memoire <= limites.memoire)
        return std::nullopt;
    return fmt::format("la mise en page de cette pièce occupe {} Mo de mémoire, au-delà des {} Mo "
                       "permis",
                       milliers(memoire / mo), milliers(limites.memoire / mo));
}

} // namespace ormelis::presse
