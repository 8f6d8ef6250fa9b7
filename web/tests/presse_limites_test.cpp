// The press's limit of lines counts every row it lays out, headings and notes as much as priced
// lines, and its message says so.
#include "presse/limites.hpp"

#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

TEST(LimitesPresse, LesTitresEtLesNotesComptent) {
    struct Cas {
        std::size_t lignes;
        std::optional<std::string> raison;
    };
    // 4,500 priced lines under their headings, with their notes: 5,118 rows.
    const Cas cas[] = {
        {5'118, "cette pièce compte 5\u202f118 lignes, titres et notes compris : la rotative en "
                "met au plus 5\u202f000 en page"},
        {5'001, "cette pièce compte 5\u202f001 lignes, titres et notes compris : la rotative en "
                "met au plus 5\u202f000 en page"},
        {5'000, std::nullopt},
        {0, std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(au_dela_des_lignes(c.lignes, LimitesPresse{}), c.raison) << c.lignes;
}

} // namespace
} // namespace ormelis::presse
