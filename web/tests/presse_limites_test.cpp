// The press's limit of lines counts every row it lays out, headings and notes as much as priced
// lines, and its message says so; the rows the time limits count from the first pass on.
#include "plateforme/delai_impression.hpp"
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

donnees::FlatLine ligne(std::optional<std::string> label) {
    donnees::FlatLine l;
    l.type = "text";
    l.label = std::move(label);
    return l;
}

// Before any layout, a line counts once and once more for each line break of its label (a line
// feed, a carriage return and line feed, or a carriage return alone).
TEST(LimitesPresse, LesSautsDeLigneComptentDesLaPremierePasse) {
    const std::vector<donnees::FlatLine> lignes = {ligne(std::nullopt), ligne("sans saut"),
                                                   ligne("un\ndeux\r\ntrois\rquatre\n"),
                                                   ligne("\r\n\r\n")};
    EXPECT_EQ(rangees_avant_mise_en_page(lignes), 4u + 4u + 2u);
    EXPECT_EQ(rangees_avant_mise_en_page({}), 0u);
}

// The demonstration quote's 81 lines and a note of 16,000 line feeds (some 300 sheets): the
// layout's limit counts the note's text lines before the first pass that reads them, 60 s +
// 16,082 × 100 ms, not 60 s + 82 × 100 ms.
TEST(LimitesPresse, UneNoteDeSeizeMilleSautsDeLigneASonTemps) {
    std::vector<donnees::FlatLine> lignes(81, ligne("Pose"));
    std::string note = "Notice";
    for (int i = 0; i < 16'000; ++i)
        note += "\nligne " + std::to_string(i);
    lignes.push_back(ligne(note));
    const auto rangees = rangees_avant_mise_en_page(lignes);
    EXPECT_EQ(rangees, 16'082u);

    using namespace std::chrono_literals;
    namespace p = plateforme;
    EXPECT_EQ(
        p::delai_impression(rangees, p::delai_mise_en_page_fixe, p::delai_mise_en_page_par_ligne),
        60s + 1'608'200ms);
}

} // namespace
} // namespace ormelis::presse
