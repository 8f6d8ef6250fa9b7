// The root in headless Chromium with the program's style sheet: the version badge on screen, and
// never on paper.
#include "demarrage_support.hpp"
#include "essai_chromium.hpp"
#include "plateforme/ecrans.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "vue/web_view_backend.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"
#include "vue/navigateur.hpp"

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
    const auto telechargements = maison.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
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
    const auto texte = essai::executer_programme(maison.chemin(), "/usr/bin/pdftotext",
                                                  {*chemin, "-"}, {{"PATH=/usr/bin:/bin"}});
    ASSERT_EQ(texte.code, 0) << texte.erreur;
    // The screen itself is printed (the pairing screen, its title included); the badge is not.
    EXPECT_NE(texte.sortie.find("Bienvenue dans"), std::string::npos) << texte.sortie;
    EXPECT_EQ(texte.sortie.find(version_ormelis), std::string::npos) << texte.sortie;
}

} // namespace
} // namespace ormelis
