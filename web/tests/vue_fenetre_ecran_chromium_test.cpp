// The app window on a screen of its own (Xvfb), with a window manager that frames windows but
// leaves one as large as it asks (openbox), and without one. The window lies wholly on a small
// screen, its frame and its buttons included, as large as the screen allows; on a large one, the
// page has its 1,280 × 860. It used to open at 1,280 × 860 whatever the screen: on 1,024 × 768,
// its title bar's buttons off the screen.
#include "essai_affichage.hpp"
#include "essai_attente.hpp"
#include "essai_domicile.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"

#include "json/value.hpp"
#include <asio/io_context.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace ormelis {
namespace {

class FenetreSurLEcran : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb absent";
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/openbox"))
            << "openbox absent: scripts/install-deps installs it";
    }

    essai::DomicileTemporaire domicile;
};

TEST_F(FenetreSurLEcran, LaFenetreTientSurLEcranEtYPrendSaTaille) {
    struct Cas {
        const char* ecran;
        long largeur;
        long hauteur;
        bool gestionnaire;
    };
    const Cas cas[] = {
        {"1024x768", 1024, 768, true},
        {"1024x768", 1024, 768, false},
        {"1920x1080", 1920, 1080, true},
    };
    const auto configuration = vue::configuration_fenetre();
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.ecran) + (c.gestionnaire ? " with openbox" : " alone"));
        essai::AffichageVirtuel affichage(domicile.racine(), c.ecran);
        ASSERT_FALSE(affichage.nom().empty()) << affichage.erreur();
        std::optional<essai::GestionnaireFenetres> gestionnaire;
        if (c.gestionnaire) {
            gestionnaire.emplace(domicile.racine(), affichage.nom());
            ASSERT_TRUE(essai::attendre_que([&] {
                return essai::gestionnaire_present(affichage.nom());
            })) << gestionnaire->erreur();
        }
        asio::io_context contexte;
        auto ouvert = affichage.ouvrir(contexte);
        ASSERT_TRUE(ouvert) << ouvert.error();
        const std::unique_ptr<vue::Navigateur> navigateur = std::move(*ouvert);
        const auto page = [&](const std::string& script) {
            auto r = essai::executer(contexte, vue::evaluer(*navigateur, script));
            EXPECT_TRUE(r) << r.error();
            return r ? *r : json::Value();
        };

        std::optional<unsigned long> fenetre;
        ASSERT_TRUE(essai::attendre_que([&] {
            fenetre = essai::fenetre_nommee(affichage.nom(), configuration.titre);
            return fenetre.has_value();
        }));
        // The bounds the browser last asked for its window, which the window manager may yet
        // change: the window has settled once the display has it at that size.
        std::string cible;
        auto cibles = essai::executer(contexte, navigateur->appeler("Target.getTargets"));
        ASSERT_TRUE(cibles) << cibles.error().texte;
        for (const auto& t : (*cibles)["targetInfos"])
            if (t["type"] == "page")
                cible = t["targetId"];
        std::optional<essai::PlaceFenetre> place;
        json::Value bornes;
        const bool posee = essai::attendre_que([&] {
            auto b = essai::executer(
                contexte, navigateur->appeler("Browser.getWindowForTarget", {{"targetId", cible}}));
            place = essai::place_fenetre(affichage.nom(), *fenetre);
            if (!b || !place)
                return false;
            bornes = (*b)["bounds"];
            return bornes["width"] == place->fenetre.largeur &&
                   bornes["height"] == place->fenetre.hauteur;
        });
        ASSERT_TRUE(posee) << bornes.dump();

        // Wholly on the screen, the window manager's frame included.
        const auto& cadre = place->cadre;
        EXPECT_GE(cadre.x, 0);
        EXPECT_GE(cadre.y, 0);
        EXPECT_LE(cadre.x + cadre.largeur, c.largeur);
        EXPECT_LE(cadre.y + cadre.hauteur, c.hauteur);
        if (c.largeur < configuration.largeur) {
            // Fitted to the screen, not shrunk further than a frame's width.
            EXPECT_GE(place->fenetre.largeur, c.largeur - 64);
            EXPECT_GE(place->fenetre.hauteur, c.hauteur - 64);
        } else {
            // Room enough: the page has its configured size.
            const json::Value voulue{configuration.largeur, configuration.hauteur};
            EXPECT_TRUE(essai::attendre_que([&] {
                return page("return [innerWidth, innerHeight];") == voulue;
            })) << page("return [innerWidth, innerHeight];").dump();
        }
    }
}

} // namespace
} // namespace ormelis
