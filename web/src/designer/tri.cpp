#include "designer/tri.hpp"

#include <algorithm>

namespace ormelis::designer {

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
