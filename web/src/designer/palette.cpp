#include "designer/palette.hpp"

#include "designer/libelles.hpp"

#include <algorithm>

namespace ormelis::designer {

bool genre_de_palette(std::string_view genre) {
    return std::ranges::find(PALETTE_ELEMENTS, genre) != std::end(PALETTE_ELEMENTS) &&
           std::ranges::find(EXCLUS_DE_LA_PALETTE, genre) == std::end(EXCLUS_DE_LA_PALETTE);
}

std::vector<EntreePalette> entrees_palette(const std::optional<ElementDefaults>& defauts) {
    std::vector<EntreePalette> entrees;
    if (!defauts)
        return entrees;
    // The defaults are held in byte order of their kind names, whatever the file's order.
    for (const auto& [genre, defaut] : defauts->defaults) {
        if (!genre_de_palette(genre))
            continue;
        auto categorie = defauts->categories.find(genre);
        const bool libre = categorie != defauts->categories.end() && categorie->second == "free";
        entrees.push_back({genre, std::string(libelle_du_type(genre)), libre});
    }
    return entrees;
}

void ordre_palette(std::vector<EntreePalette>& entrees) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned: "É" after
    // "Z", as a byte-wise order wants.
    std::ranges::stable_sort(entrees, [](const EntreePalette& a, const EntreePalette& b) {
        if (a.libre != b.libre)
            return !a.libre;
        return a.libelle < b.libelle;
    });
}

} // namespace ormelis::designer
