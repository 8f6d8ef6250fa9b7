// Pairing and the library in headless Chromium with the program's style sheet: the clicks go
// through the page, the browser hand-off through $BROWSER, the household is the stand-in.
#include "essai_appairage.hpp"
#include "essai_chromium.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "plateforme/http.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include "json/sink.hpp"
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ormelis {
namespace {

using namespace std::chrono_literals;
using essai::executer;

class EcransChromium : public essai::ChromiumSansTete<> {
protected:
    // The household stand-in as both origins, before the browser opens.
    void SetUp() override {
        ORMELIS_EXIGER_MAISON(foyer);
        ::setenv("ORMELIS_MAISON", foyer.origine().c_str(), 1);
        ::setenv("ORMELIS_ORIGINE", foyer.origine().c_str(), 1);
        ChromiumSansTete::SetUp();
    }

    void TearDown() override {
        ChromiumSansTete::TearDown();
        ::unsetenv("ORMELIS_MAISON");
        ::unsetenv("ORMELIS_ORIGINE");
    }

    std::string clic(const std::string& libelle) {
        return "const b = [...document.querySelectorAll('button')].find(e => e.textContent === '" +
               libelle + "'); if (!b) return false; b.click(); return true;";
    }

    // Every control of the screen shown reachable at its centre, the version badge counted, in a
    // narrow and a wide window.
    void chaque_controle_atteignable(const char* ecran) {
        for (const int largeur : {1024, 1280}) {
            SCOPED_TRACE(fmt::format("{}, {} px", ecran, largeur));
            fenetre(largeur);
            const json::Value fautes =
                page(std::string(essai::CONTROLES_ATTEIGNABLES) + "return fautes;");
            EXPECT_EQ(fautes, json::Value::array()) << json::write_compact(fautes);
        }
    }

    essai::MaisonLancee foyer;
    plateforme::Services services = essai::services_essai();
};

TEST_F(EcransChromium, AppairageDansLaPagePuisBibliotheque) {
    essai::NavigateurFactice navigateur_factice(domicile.racine(),
                                                essai::NavigateurFactice::Conduite::Suivre);
    renderer->mount(
        ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services, Racine}));
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector('main h1');"));
    // The screen's own colours from the style sheet: the primary button and the accent.
    EXPECT_EQ(page(R"(
        const b = [...document.querySelectorAll('button')][0];
        const s = document.querySelector('h1 span');
        return [b.textContent, getComputedStyle(b).backgroundColor, getComputedStyle(s).color];)"),
              json::Value(
                  {"Connecter cet ordinateur à ma box", "rgb(29, 58, 87)", "rgb(232, 200, 122)"}));
    chaque_controle_atteignable("pairing");

    EXPECT_EQ(page(clic("Connecter cet ordinateur à ma box")), json::Value(true));
    ASSERT_TRUE(attendre_la_page("return [...document.querySelectorAll('li')].some(l => "
                                 "l.textContent.includes('AV-2025-0021'));"));
    EXPECT_EQ(
        page(R"(
        const h = document.querySelector('header');
        const t = [...document.querySelectorAll('section h2')].map(e => e.textContent);
        return [h.textContent, t, document.querySelectorAll('li').length];)"),
        json::Value(
            {"Les ormelis MorvelinFoyer : Maison Rivaud", {"Vos modèles", "Vos documents"}, 8}));
    chaque_controle_atteignable("library");
    EXPECT_TRUE(plateforme::lire_laissez_passer());
    // The browser is answered once the code has been exchanged.
    EXPECT_TRUE(essai::attendre_que(
        [&] { return navigateur_factice.page().find("Appareil autorisé") != std::string::npos; }));

    EXPECT_EQ(page(clic("Oublier cet appareil")), json::Value(true));
    ASSERT_TRUE(attendre_la_page(
        "return !!document.querySelector('h1') && document.querySelector('h1').textContent === "
        "'Bienvenue dans Morvelin';"));
    EXPECT_FALSE(plateforme::lire_laissez_passer());
}

// A pass the household no longer takes: at 1,024 × 768 the shelves say so whole, name the button
// that pairs again, and the household line is gone; that button, clicked, leads to pairing, and
// pairing brings the lists back.
TEST_F(EcransChromium, UnPasseRefuseOffreDAppairerDeNouveau) {
    fenetre(1024, 768);
    ASSERT_TRUE(plateforme::enregistrer_laissez_passer({"jeton-perime", "Maison Rivaud"}));
    essai::NavigateurFactice navigateur_factice(domicile.racine(),
                                                essai::NavigateurFactice::Conduite::Suivre);
    renderer->mount(
        ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services, Racine}));
    ASSERT_TRUE(attendre_la_page("return document.querySelectorAll('section p.text-destructive')"
                                 ".length === 2;"));
    const std::string phrase(plateforme::PHRASE_SESSION_EXPIREE);
    EXPECT_EQ(
        page(R"(return [...document.querySelectorAll('section p')].map(p => p.textContent);)"),
        json::Value({phrase, phrase}));
    EXPECT_NE(phrase.find("« " + std::string(plateforme::BOUTON_APPAIRER_DE_NOUVEAU) + " »"),
              std::string::npos);
    EXPECT_EQ(page(R"(return [document.querySelector('header').textContent,
        [...document.querySelectorAll('button')].map(b => b.textContent)];)"),
              json::Value({"Les ormelis Morvelin",
                           {plateforme::BOUTON_APPAIRER_DE_NOUVEAU,
                            "Ouvrir le catalogue de démonstration"}}));
    EXPECT_FALSE(plateforme::lire_laissez_passer());
    const json::Value fautes = page(std::string(essai::TEXTES_ENTIERS) + "return textes_coupes;");
    EXPECT_EQ(fautes, json::Value::array()) << json::write_compact(fautes);
    chaque_controle_atteignable("library, pass refused");

    const auto [x, y] = centre_de(
        fmt::format("[...document.querySelectorAll('button')].find(b => b.textContent === '{}')",
                    plateforme::BOUTON_APPAIRER_DE_NOUVEAU));
    cliquer(x, y);
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelector('h1')?.textContent === 'Bienvenue dans Morvelin';"));
    EXPECT_EQ(page(clic("Connecter cet ordinateur à ma box")), json::Value(true));
    ASSERT_TRUE(attendre_la_page("return [...document.querySelectorAll('li')].some(l => "
                                 "l.textContent.includes('AV-2025-0021'));"));
    EXPECT_EQ(page("return document.querySelector('header').textContent;"),
              json::Value("Les ormelis MorvelinFoyer : Maison Rivaud"));
}

// On a 1,024 × 768 screen, "Oublier cet appareil" pressed at the foot of the window, with the pass
// that cannot be deleted: the message that says why comes below the button, and is brought into
// view whole. It used to land below the fold, its first line alone in view.
TEST_F(EcransChromium, LeMessageDUnOubliQuiEchoueVientEnVue) {
    // What such a screen leaves the page under openbox's title bar and the browser's own bar.
    fenetre(1024, 687);
    ASSERT_EQ(foyer.controle("POST", "/controle/jeton", "valeur=jeton-essai").statut, 200);
    ASSERT_TRUE(plateforme::enregistrer_laissez_passer({"jeton-essai", "Maison Rivaud"}));
    renderer->mount(ui::component(essai::AvecServices,
                                  essai::ProprietesAvecServices{&services, Racine, pont.get()}));
    ASSERT_TRUE(attendre_la_page("return [...document.querySelectorAll('li')].some(l => "
                                 "l.textContent.includes('AV-2025-0021'));"));
    const std::string bouton =
        "[...document.querySelectorAll('footer button')].find(b => b.textContent === "
        "'Oublier cet appareil')";
    // The button at the window's bottom edge, as the user finds it after scrolling down.
    page(bouton + ".scrollIntoView({block: 'end'}); return null;");
    const auto [x, y] = centre_de(bouton);
    {
        const essai::SuppressionRefusee refus;
        cliquer(x, y);
        ASSERT_TRUE(attendre_la_page(
            "return !!document.querySelector('[data-testid=\"oubli-impossible\"]');"));
    }
    const std::string en_vue =
        R"(const r = document.querySelector('[data-testid="oubli-impossible"]')
  .getBoundingClientRect();
return r.top >= 0 && r.bottom <= innerHeight;)";
    EXPECT_TRUE(attendre_la_page(en_vue))
        << page("return [document.querySelector('[data-testid=\"oubli-impossible\"]')"
                ".getBoundingClientRect().bottom, innerHeight];");
    EXPECT_TRUE(plateforme::lire_laissez_passer());
}

} // namespace
} // namespace ormelis
