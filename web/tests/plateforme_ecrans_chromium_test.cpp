// Pairing and the library in headless Chromium with the program's style sheet: the clicks go
// through the page, the browser hand-off through $BROWSER, the household is the stand-in.
#include "appairage_test_support.hpp"
#include "outils_navigateur.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/http.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "vue/web_view_backend.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"

#include <gtest/gtest.h>

namespace ormelis {
namespace {

using namespace std::chrono_literals;
using essai::executer;

class EcransChromium : public ::testing::Test {
protected:
    void SetUp() override {
        ORMELIS_EXIGER_MAISON(maison);
        ::setenv("ORMELIS_MAISON", maison.origine().c_str(), 1);
        ::setenv("ORMELIS_ORIGINE", maison.origine().c_str(), 1);
        auto ouvert = executer(
            io, vue::Navigateur::ouvrir(io.get_executor(),
                                        std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                            .affichage = vue::Affichage::SansTete}),
                                        vue::configuration_fenetre()));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
        auto attache = executer(io, vue::WebViewBackend::attach(*navigateur));
        ASSERT_TRUE(attache) << attache.error();
        backend = std::move(*attache);
        renderer = std::make_unique<ui::Renderer>(io.get_executor(), *backend);
    }

    void TearDown() override {
        renderer.reset();
        backend.reset();
        navigateur.reset();
        // A worker that has just handed a result back still holds work on the loop for a moment.
        io.restart();
        io.run_for(50ms);
        ::unsetenv("ORMELIS_MAISON");
        ::unsetenv("ORMELIS_ORIGINE");
    }

    json::Value page(std::string script) {
        auto r = executer(io, vue::evaluer(*navigateur, std::move(script)));
        EXPECT_TRUE(r) << r.error();
        return r ? *r : json::Value();
    }

    // Turns the loop until the script's result is true.
    bool attendre_que(const std::string& script, std::chrono::milliseconds delai = 20s) {
        const auto fin = std::chrono::steady_clock::now() + delai;
        while (std::chrono::steady_clock::now() < fin) {
            if (page(script) == json::Value(true))
                return true;
            io.restart();
            io.run_for(20ms);
        }
        return false;
    }

    std::string clic(const std::string& libelle) {
        return "const b = [...document.querySelectorAll('button')].find(e => e.textContent === '" +
               libelle + "'); if (!b) return false; b.click(); return true;";
    }

    essai::MaisonTemporaire dossier;
    essai::MaisonLancee maison;
    plateforme::Services services = essai::services_essai();
    asio::io_context io;
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::WebViewBackend> backend;
    std::unique_ptr<ui::Renderer> renderer;
};

TEST_F(EcransChromium, AppairageDansLaPagePuisBibliotheque) {
    essai::NavigateurFactice navigateur_factice(dossier.chemin(),
                                                essai::NavigateurFactice::Conduite::Suivre);
    renderer->mount(
        ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services, Racine}));
    ASSERT_TRUE(attendre_que("return !!document.querySelector('main h1');"));
    // The screen's own colours from the style sheet: the primary button and the accent.
    EXPECT_EQ(page(R"(
        const b = [...document.querySelectorAll('button')][0];
        const s = document.querySelector('h1 span');
        return [b.textContent, getComputedStyle(b).backgroundColor, getComputedStyle(s).color];)"),
              json::Value(
                  {"Connecter cet ordinateur à ma box", "rgb(29, 58, 87)", "rgb(232, 200, 122)"}));

    EXPECT_EQ(page(clic("Connecter cet ordinateur à ma box")), json::Value(true));
    ASSERT_TRUE(attendre_que("return [...document.querySelectorAll('li')].some(l => "
                             "l.textContent.includes('AV-2025-0021'));"));
    EXPECT_EQ(
        page(R"(
        const h = document.querySelector('header');
        const t = [...document.querySelectorAll('section h2')].map(e => e.textContent);
        return [h.textContent, t, document.querySelectorAll('li').length];)"),
        json::Value(
            {"Les ormelis MorvelinFoyer : Maison Rivaud", {"Vos modèles", "Vos documents"}, 6}));
    EXPECT_TRUE(plateforme::lire_laissez_passer());
    EXPECT_NE(navigateur_factice.page().find("Appareil autorisé"), std::string::npos);

    EXPECT_EQ(page(clic("Oublier cet appareil")), json::Value(true));
    ASSERT_TRUE(attendre_que(
        "return !!document.querySelector('h1') && document.querySelector('h1').textContent === "
        "'Bienvenue dans Morvelin';"));
    EXPECT_FALSE(plateforme::lire_laissez_passer());
}

} // namespace
} // namespace ormelis
