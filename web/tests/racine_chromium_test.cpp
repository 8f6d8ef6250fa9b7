// The root in headless Chromium with the program's style sheet: the version badge on screen, off
// the controls, and never on paper.
#include "essai_chromium.hpp"
#include "essai_demarrage.hpp"
#include "essai_presse.hpp"
#include "plateforme/ecran_impression.hpp"
#include "plateforme/ecrans.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"
#include "vue/navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include "json/sink.hpp"
#include <gtest/gtest.h>

namespace ormelis {
namespace {

using essai::executer;

class RacineChromium : public essai::ChromiumSansTete<> {
protected:
    void SetUp() override {
        plateforme::compteur_accueil.set(0);
        ChromiumSansTete::SetUp();
    }
};

TEST_F(RacineChromium, VersionALEcranPasSurLePapier) {
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    renderer->mount(ui::component(Racine));
    const auto vu = page(R"(
        const p = [...document.querySelectorAll('p')].find(e => e.textContent.startsWith('Morvelin'));
        if (!p) return null;
        const s = getComputedStyle(p);
        return [p.textContent, s.position, s.pointerEvents, s.zIndex, document.title];)");
    EXPECT_EQ(vu, json::Value({"Morvelin · " + std::string(version_ormelis), "fixed", "none", "50",
                               "Zorvane — Éditeur de ormelis " + std::string(version_ormelis)}));

    const auto chemin = executer(io, vue::imprimer_pdf(*navigateur, "racine.pdf"));
    ASSERT_TRUE(chemin) << chemin.error();
    EXPECT_EQ(*chemin, (telechargements / "racine.pdf").string());
    const auto texte = essai::executer_programme(domicile.racine(), "/usr/bin/pdftotext",
                                                 {*chemin, "-"}, {{"PATH=/usr/bin:/bin"}});
    ASSERT_EQ(texte.code, 0) << texte.erreur;
    // The screen itself is printed (the pairing screen, its title included); the badge is not.
    EXPECT_NE(texte.sortie.find("Bienvenue dans"), std::string::npos) << texte.sortie;
    EXPECT_EQ(texte.sortie.find(version_ormelis), std::string::npos) << texte.sortie;
}

struct ProprietesAvecPont {
    vue::Pont* pont = nullptr;
    ui::Node (*racine)(ui::Scope&) = nullptr;

    bool operator==(const ProprietesAvecPont&) const = default;
};

// `racine` rendered under a provider of the bridge, as the window provides it.
ui::Node AvecPont(ui::Scope& s, const ProprietesAvecPont& p) {
    ui::provide_context(s, vue::ContextePont{p.pont});
    return ui::component(p.racine);
}

ui::Node ImpressionEtVersion(ui::Scope& s) {
    ui::provide_context(s, essai::sources_en_memoire());
    ui::provide_context(s, reglages_impression());
    return ui::fragment(
        {plateforme::monter_impression("badge.pdf", ui::Callback<>(std::function<void()>([] {}))),
         ui::component(Version)});
}

// The print screen's status bar runs along the bottom edge with "← Bibliothèque" at its right:
// the badge, fixed at the bottom right, used to sit over that button. It now sits above the bar,
// still in the window and still above the page.
TEST_F(RacineChromium, LaVersionNeCouvrePasLeBoutonDeLImpression) {
    renderer->mount(ui::component(AvecPont, ProprietesAvecPont{pont.get(), ImpressionEtVersion}));
    const auto vu = page(R"(
        const trouver = () => [
            [...document.querySelectorAll('button')].find(e => e.textContent === '← Bibliothèque'),
            [...document.querySelectorAll('p')].find(e => e.textContent.startsWith('Morvelin'))];
        for (let i = 0; i < 200 && !trouver().every(Boolean); ++i)
            await new Promise((r) => setTimeout(r, 10));
        const [bouton, version] = trouver();
        if (!bouton || !version) return null;
        const a = bouton.getBoundingClientRect();
        const barre = bouton.parentElement.getBoundingClientRect();
        const v = version.getBoundingClientRect();
        const chevauche = (x, y) =>
            x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom;
        return [chevauche(a, v), chevauche(barre, v), v.top >= 0 && v.bottom <= innerHeight,
                getComputedStyle(version).zIndex];)");
    EXPECT_EQ(vu, json::Value({false, false, true, "50"}));
    // Nor any other control of the screen, in a narrow and a wide window.
    for (const int largeur : {1024, 1280}) {
        SCOPED_TRACE(largeur);
        fenetre(largeur);
        const json::Value fautes =
            page(std::string(essai::CONTROLES_ATTEIGNABLES) + "return fautes;");
        EXPECT_EQ(fautes, json::Value::array()) << json::write_compact(fautes);
    }
    renderer.reset();
}

} // namespace
} // namespace ormelis
