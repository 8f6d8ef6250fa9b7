// The arithmetic of a drag on the canvas: snapping candidates, the snapping rule, the move, the
// resize and the arrow keys' step, on tables of their edge cases.

#include "designer/glisser.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace ormelis::designer {
namespace {

TEST(ReperesTest, BordsMargesMilieuPuisChaqueBoite) {
    const std::vector<Geometrie> autres = {{10, 20, 30, 40}, {10, 20, 30, 40}};
    EXPECT_EQ(reperes_magnetiques(Axe::X, autres),
              (std::vector<double>{0, 15, 105, 195, 210, 10, 40, 10, 40}));
    EXPECT_EQ(reperes_magnetiques(Axe::Y, autres),
              (std::vector<double>{0, 15, 148.5, 282, 297, 20, 60, 20, 60}));
    EXPECT_EQ(reperes_magnetiques(Axe::Y, {}), (std::vector<double>{0, 15, 148.5, 282, 297}));
}

TEST(AimanterTest, LePointLePlusProcheGagne) {
    struct Cas {
        const char* nom;
        double debut, taille;
        std::vector<double> candidats;
        Aimantage attendu;
    };
    const Cas cas[] = {
        // Start 2.5 mm from 15, centre 0.5 mm from 33: the centre wins.
        {"centre",
         12.5,
         40,
         reperes_magnetiques(Axe::X, std::vector<Geometrie>{{33, 0, 20, 5}}),
         {13, 33}},
        // Start, centre and end each 1 mm from 15, 105 and 195: the earliest candidate.
        {"egalite", 16, 180, reperes_magnetiques(Axe::X, {}), {15, 15}},
        {"trois millimetres n'aimantent pas", 18, 100, {15}, {18, std::nullopt}},
        {"juste en dessous", 17.999, 100, {15}, {15, 15}},
        // On one candidate at equal distances, the start comes before the end and the centre.
        {"debut avant fin", 1, 0, {2}, {2, 2}},
        {"fin", 10, 20, {31}, {11, 31}},
        {"aucun candidat", 42.25, 10, {}, {42.25, std::nullopt}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(aimanter(c.debut, c.taille, c.candidats), c.attendu) << c.nom;
}

TEST(ArrondiTest, DemiAuLoinDeZero) {
    EXPECT_EQ(arrondir_au_pas(100.5, 1), 101);
    EXPECT_EQ(arrondir_au_pas(-100.5, 1), -101);
    EXPECT_EQ(arrondir_au_pas(100.25, 0.5), 100.5);
    EXPECT_EQ(arrondir_au_pas(100.24, 0.5), 100);
}

GlissementBoite deplacement(Geometrie g) {
    return {"a", std::nullopt, 0, 0, g};
}

GlissementBoite poignee(std::string nom, Geometrie g) {
    return {"a", std::move(nom), 0, 0, g};
}

TEST(CalculerGlissementTest, Deplacement) {
    using enum Guides;
    struct Cas {
        const char* nom;
        Geometrie depart;
        double dx, dy;
        Guides guides;
        std::vector<Geometrie> autres;
        ResultatGlissement attendu;
    };
    const Cas cas[] = {
        // 100.2 + 0.3 is 100.5: to 1 mm away from zero without guides, to 0.5 mm with them.
        {"sans guides", {100.2, 50, 40, 40}, 0.3, 0, Inactifs, {}, {{101, 50, 40, 40}, {}}},
        {"guides sans candidat proche",
         {100.2, 50, 40, 40},
         0.3,
         0,
         Actifs,
         {},
         {{100.5, 50, 40, 40}, {}}},
        {"a gauche de la page", {3, 50, 40, 40}, -10, 0, Inactifs, {}, {{0, 50, 40, 40}, {}}},
        {"a droite, quelle que soit la largeur",
         {200, 50, 100, 40},
         30,
         0,
         Inactifs,
         {},
         {{205, 50, 100, 40}, {}}},
        {"en bas", {10, 280, 40, 40}, 0, 30, Inactifs, {}, {{10, 292, 40, 40}, {}}},
        // The centre meets the other box's start; y meets the page's top margin.
        {"aimante par le centre",
         {12.5, 40, 40, 40},
         0,
         -24,
         Actifs,
         {{33, 100, 20, 5}},
         {{13, 15, 40, 40}, {{33, Axe::X}, {15, Axe::Y}}}},
        // The size is neither rounded nor changed by a move.
        {"taille gardee",
         {50, 50, 33.33, 44.44},
         1.1,
         1.1,
         Inactifs,
         {},
         {{51, 51, 33.33, 44.44}, {}}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(calculer_glissement(deplacement(c.depart), c.dx, c.dy, c.guides,
                                      Redimension::UnBord, c.autres),
                  c.attendu)
            << c.nom;
}

TEST(CalculerGlissementTest, Redimensionnement) {
    using enum Guides;
    using enum Redimension;
    struct Cas {
        const char* nom;
        std::string poignee;
        Geometrie depart;
        double dx, dy;
        Guides guides;
        Redimension redimension;
        std::vector<Geometrie> autres;
        ResultatGlissement attendu;
    };
    const Cas cas[] = {
        {"e", "e", {60, 50, 50, 20}, 4, 0, Actifs, UnBord, {}, {{60, 50, 54, 20}, {}}},
        // Control: both edges move.
        {"e symetrique",
         "e",
         {60, 50, 50, 20},
         4,
         0,
         Actifs,
         Symetrique,
         {},
         {{56, 50, 58, 20}, {}}},
        {"w loin a droite",
         "w",
         {50, 50, 40, 20},
         100,
         0,
         Actifs,
         UnBord,
         {},
         {{150, 50, 5, 20}, {}}},
        {"n", "n", {60, 50, 50, 20}, 0, -10.3, Actifs, UnBord, {}, {{60, 39.5, 50, 30.5}, {}}},
        {"s au minimum", "s", {60, 50, 50, 20}, 0, -40, Actifs, UnBord, {}, {{60, 50, 50, 3}, {}}},
        {"s symetrique",
         "s",
         {60, 50, 50, 20},
         0,
         5,
         Actifs,
         Symetrique,
         {},
         {{60, 45, 50, 30}, {}}},
        // The right edge 2 mm from 195 and 1 mm from a box listed later: the first in list order.
        {"se premier candidat",
         "se",
         {100, 200, 90, 40},
         3,
         0,
         Actifs,
         UnBord,
         {{194, 10, 5, 5}},
         {{100, 200, 95, 40}, {{195, Axe::X}}}},
        // A resize snaps, and shows its guide, with the guides toggle off too.
        {"guides coupes",
         "e",
         {100, 200, 90, 40},
         3,
         0,
         Inactifs,
         UnBord,
         {},
         {{100, 200, 95, 40}, {{195, Axe::X}}}},
        {"nw aux marges",
         "nw",
         {16, 17, 50, 50},
         0,
         0,
         Actifs,
         UnBord,
         {},
         {{15, 15, 51, 52}, {{15, Axe::X}, {15, Axe::Y}}}},
        // Only the dragged edge snaps in a symmetric resize: x is left where it went.
        {"e symetrique aimante",
         "e",
         {100, 200, 90, 40},
         2.5,
         0,
         Actifs,
         Symetrique,
         {},
         {{97.5, 200, 97.5, 40}, {{195, Axe::X}}}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(calculer_glissement(poignee(c.poignee, c.depart), c.dx, c.dy, c.guides,
                                      c.redimension, c.autres),
                  c.attendu)
            << c.nom;
}

TEST(DecalerTest, FlechesArrondiesPuisBornees) {
    using enum Guides;
    EXPECT_EQ(decaler({204.6, 10, 5, 5}, 1, 0, Actifs), (Geometrie{205, 10, 5, 5}));
    EXPECT_EQ(decaler({10.3, 10, 5, 5}, -1, 0, Inactifs), (Geometrie{9, 10, 5, 5}));
    EXPECT_EQ(decaler({10.3, 10, 5, 5}, -1, 0, Actifs), (Geometrie{9.5, 10, 5, 5}));
    EXPECT_EQ(decaler({0, 0, 5, 5}, 0, -1, Actifs), (Geometrie{0, 0, 5, 5}));
    EXPECT_EQ(decaler({0, 291.8, 5, 5}, 0, 1, Actifs), (Geometrie{0, 292, 5, 5}));
}

TEST(CapturerPointeurTest, ScriptDeCapture) {
    EXPECT_EQ(script_capture_pointeur("etabli-canvas", 7),
              R"(document.getElementById("etabli-canvas")?.setPointerCapture(7);)");
    EXPECT_EQ(script_capture_pointeur("a\"b", -1),
              R"(document.getElementById("a\"b")?.setPointerCapture(-1);)");
}

} // namespace
} // namespace ormelis::designer
