// The sample sheets the first cut is made from: the kinds of rows a piece holds, the sample of
// one line of each, and which shown line's row the page copies for a line no sheet shows.
#include "presse/etalon.hpp"

#include "json/record.hpp"
#include <algorithm>
#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

std::vector<donnees::FlatLine> lignes_de(std::string_view texte) {
    auto p = json::from_text<donnees::BuildParams>(texte);
    EXPECT_TRUE(p) << p.error().to_string();
    return p ? p->lines : std::vector<donnees::FlatLine>{};
}

kinds::Template modele_de(std::string_view pages) {
    const std::string t =
        R"({"key":"k","type":"devis","themeConfig":{"primaryColor":"111111",)"
        R"("secondaryColor":"222222","accentColor":"333333","textColor":"444444",)"
        R"("lightBgColor":"555555","fontFamily":"Barlow","baseFontSize":9,"pageMarginTop":10,)"
        R"("pageMarginBottom":10,"pageMarginLeft":10,"pageMarginRight":10},"pages":[)" +
        std::string(pages) + "]}";
    auto lu = json::from_text<kinds::Template>(t);
    EXPECT_TRUE(lu) << lu.error().to_string();
    return lu ? *lu : kinds::Template{};
}

const auto modele_contenu = modele_de(
    R"({"pageType":"content","title":"t","enabled":true,"elements":[{"id":"t","x":10,"y":20,)"
    R"("w":190,"h":100,"type":"linesTable"}]})");

// A note before any heading; headings two deep, a note under each level (its indent); a priced
// line without a label and one without an id, neither of which a copy can be made from.
constexpr std::string_view piece_etalon = R"({"lines":[
  {"id":"n0","type":"text","label":"Avant tout"},
  {"id":"s1","type":"section","label":"Lot 1","depth":0},
  {"id":"s2","type":"section","label":"Lot 1.1","depth":1},
  {"id":"l0","type":"line"},
  {"type":"line","label":"Sans identifiant"},
  {"id":"l1","type":"line","label":"Pose"},
  {"id":"n1","type":"freeText","label":"Sous le lot 1.1"},
  {"id":"s3","type":"section","label":"Lot 2","depth":0},
  {"id":"n2","type":"text","label":"Sous le lot 2"},
  {"id":"l2","type":"line","label":"Dépose"},
  {"id":"s4","type":"section","label":"Lot 2.1","depth":1}]})";

std::vector<std::string> ids(const std::vector<donnees::FlatLine>& lignes) {
    std::vector<std::string> v;
    for (const auto& l : lignes)
        v.push_back(l.id.value_or("?"));
    return v;
}

TEST(Etalon, FormesDesRangees) {
    EXPECT_EQ(
        formes(lignes_de(piece_etalon)),
        (std::vector<std::string>{"t", "s0", "s1", "p", "p", "p", "t1", "s0", "t0", "p", "s1"}));
}

TEST(Etalon, UneLigneDeChaqueFormeDansSonContexte) {
    const auto e = etalon(modele_contenu, lignes_de(piece_etalon));
    ASSERT_TRUE(e);
    // The note before any heading first; each other note right after its heading; a priced line
    // with an id and a label; then that priced line alone twice, for a middle and a last sheet.
    EXPECT_EQ(ids(e->lignes), (std::vector<std::string>{"n0", "s1", "s2", "l1", "s2", "n1", "s3",
                                                        "n2", "l1", "l1"}));
    EXPECT_EQ(e->morceaux, (std::vector<ChunkRange>{{0, 8}, {8, 1}, {9, 1}}));
}

TEST(Etalon, RienAEchantillonner) {
    EXPECT_FALSE(etalon(modele_contenu, {}));
    EXPECT_FALSE(etalon(modele_contenu, lignes_de(R"({"lines":[{"type":"line","label":"A"},)"
                                                  R"({"id":"b","type":"line"}]})")));
    // Without a "content" page no chunk is printed: nothing to cut, nothing to sample.
    const auto couverture = modele_de(
        R"({"pageType":"cover","title":"t","enabled":true,"elements":[{"id":"t","x":10,"y":20,)"
        R"("w":190,"h":100,"type":"linesTable"}]})");
    EXPECT_FALSE(etalon(couverture, lignes_de(piece_etalon)));
    EXPECT_FALSE(montre_des_morceaux(couverture));
    EXPECT_TRUE(montre_des_morceaux(modele_contenu));
}

TEST(Etalon, GabaritsDesLignesQuAucuneFeuilleNeMontre) {
    const auto lignes = lignes_de(piece_etalon);
    // Shown: the sample's lines, by id.
    const auto e = etalon(modele_contenu, lignes);
    ASSERT_TRUE(e);
    const auto montree = [&](std::size_t i) {
        return std::ranges::any_of(e->lignes, [&](const auto& l) { return l.id == lignes[i].id; });
    };
    const auto g = gabarits(lignes, montree);
    const std::vector<std::optional<std::string>> attendus{
        std::nullopt, std::nullopt, std::nullopt,
        "l1", // no label to replace of its own, but a copy of a row of its kind is made for it
        "l1",         std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        "l1", // shown by no sheet: a copy of the priced row
        "s2"};
    EXPECT_EQ(g.par_ligne, attendus);
    EXPECT_EQ(g.textes, (std::map<std::string, std::string>{{"l1", "Pose"}, {"s2", "Lot 1.1"}}));
}

} // namespace
} // namespace ormelis::presse
