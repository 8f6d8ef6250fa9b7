// The window's bounds from what its page tells: the configured inner size where the screen's work
// area holds it with the window manager's frame, else as much as it holds, the window on it.
#include "vue/taille_fenetre.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>
#include <optional>

namespace ormelis::vue {
namespace {

using Ecran = MesureFenetre::Ecran;

json::Value lire(std::string_view texte) {
    return json::parse(texte).value();
}

TEST(TailleFenetre, LaMesureDeLaPage) {
    struct Cas {
        const char* quoi;
        const char* reponse;
        std::optional<MesureFenetre> attendue;
    };
    const Cas cas[] = {
        {"headless: no screen", "[1280,717,1280,860]",
         MesureFenetre{1280, 717, 1280, 860, std::nullopt}},
        {"a window and its screen", "[1022,687,1022,743,1,20,0,0,1024,768]",
         MesureFenetre{1022, 687, 1022, 743, Ecran{1, 20, 0, 0, 1024, 768}}},
        {"fractions rounded", "[1279.6,860.2,1280,860,-0.4,0,0,0,1920,1080]",
         MesureFenetre{1280, 860, 1280, 860, Ecran{0, 0, 0, 0, 1920, 1080}}},
        {"five numbers", "[1,2,3,4,5]", std::nullopt},
        {"a text among them", R"([1280,860,1280,"860"])", std::nullopt},
        {"out of any screen's reach", "[1280,860,1280,860,1e300,0,0,0,1920,1080]", std::nullopt},
        {"not a list", R"({"innerWidth":1280})", std::nullopt},
        {"an empty work area", "[1280,860,1280,860,0,0,0,0,0,768]", std::nullopt},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(lire_mesure_fenetre(lire(c.reponse)), c.attendue) << c.quoi;
}

TEST(TailleFenetre, UneFenetrePoseeEstMontreeEtTientSaPage) {
    EXPECT_TRUE(mesure_posee({1022, 687, 1022, 743, std::nullopt}));
    EXPECT_TRUE(mesure_posee({1280, 860, 1280, 860, std::nullopt}));
    // Not shown yet: no outer size.
    EXPECT_FALSE(mesure_posee({1280, 860, 0, 0, std::nullopt}));
    // Resized by the window manager, its page not yet.
    EXPECT_FALSE(mesure_posee({1280, 860, 1022, 743, std::nullopt}));
}

TEST(TailleFenetre, LaTailleVouluePartoutOuLEcranLaTient) {
    struct Cas {
        const char* quoi;
        MesureFenetre mesure;
        std::optional<BornesFenetre> attendues;
    };
    const Cas cas[] = {
        // The browser's frame and bars (an infobar, 56 px) stay around the page.
        {"headless: the configured size, whatever the screen",
         {1280, 717, 1280, 860, std::nullopt},
         BornesFenetre{1280, 1003, std::nullopt, std::nullopt}},
        {"1,920 × 1,080, placed in the middle",
         {1280, 804, 1280, 860, Ecran{320, 110, 0, 0, 1920, 1080}},
         BornesFenetre{1280, 916, std::nullopt, std::nullopt}},
        {"1,920 × 1,080, already right",
         {1280, 860, 1280, 916, Ecran{320, 110, 0, 0, 1920, 1080}},
         std::nullopt},
        // openbox fitted the window at 1,024 × 768 with its frame (1 px sides, a 20 px title bar,
        // a 5 px foot): it stays so, the frame's buttons on the screen.
        {"fitted by its window manager",
         {1022, 687, 1022, 743, Ecran{1, 20, 0, 0, 1024, 768}},
         std::nullopt},
        // No window manager: the window as it asked, past the screen's right and bottom.
        {"larger than the screen, no window manager",
         {1280, 804, 1280, 860, Ecran{10, 10, 0, 0, 1024, 768}},
         BornesFenetre{1004, 748, std::nullopt, std::nullopt}},
        {"a window manager that leaves it larger than the screen, centred",
         {1280, 860, 1280, 860, Ecran{-128, 0, 0, 0, 1024, 768}},
         BornesFenetre{1024, 768, 0, std::nullopt}},
        // A 32 px panel at the top of 1,366 × 768; the window centred across, under a 20 px title.
        {"a panel takes its share",
         {1280, 860, 1280, 860, Ecran{43, 52, 0, 32, 1366, 736}},
         BornesFenetre{1280, 696, std::nullopt, std::nullopt}},
        {"on a second screen, past its right edge",
         {1280, 860, 1280, 860, Ecran{2100, 20, 1920, 0, 1366, 768}},
         BornesFenetre{1280, 728, 1974, std::nullopt}},
        // Room around a window is not frame: it grows in place, and moves only to stay on.
        {"grows past the screen's edge",
         {1280, 804, 1280, 860, Ecran{400, 100, 0, 0, 1600, 1000}},
         BornesFenetre{1280, 916, 288, 52}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(bornes_fenetre(c.mesure, 1280, 860), c.attendues) << c.quoi;
}

} // namespace
} // namespace ormelis::vue
