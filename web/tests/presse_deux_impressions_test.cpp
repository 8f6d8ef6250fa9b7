// Two pieces printed from the library one after the other in the same window, in headless
// Chromium against the household stand-in: the second PDF holds the second piece, not what the
// first print left in the document.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "essai_programme.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include <array>
#include <fstream>
#include <gtest/gtest.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view devis = "Devis DEV-2025-0142 — Rénovation appartement Vasseur";
constexpr std::string_view avoir = "Avoir AV-2025-0021 — SCI Les Ateliers du Rhône";

class DeuxImpressions : public essai::ChromiumSansTete<essai::FoyerApparie> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    }

    // "PDF" on the library's row of that name, once the shelves have come.
    void imprimer_depuis_la_bibliotheque(std::string_view nom) {
        json::Value texte = std::string(nom);
        const bool clic = attendre_la_page(R"(
            const nom = )" + json::write_compact(texte) +
                                           R"(;
            const ligne = [...document.querySelectorAll('li')]
              .find(li => li.querySelector('p')?.textContent === nom);
            const pdf = ligne && [...ligne.querySelectorAll('button')]
              .find(b => b.textContent === 'PDF');
            if (!pdf) return false;
            pdf.click();
            return true;)");
        ASSERT_TRUE(clic) << nom;
    }

    // The status bar's text once it is no longer waiting (what it says at the limit otherwise).
    std::string statut_final() {
        std::string vu;
        (void)tourner_jusqu_a([&] {
            const auto t =
                page("const p = document.querySelector('.morvelin-impression > div > p');"
                     "return p ? p.textContent : '';");
            vu = t.is_string() ? t.get<std::string>() : "";
            return !vu.empty() && vu != "Mise en page…" && vu != "Impression…";
        });
        return vu;
    }

    std::string texte_du_pdf(const fs::path& pdf) {
        return essai::executer_programme(domicile.racine(), "/usr/bin/pdftotext",
                                         {pdf.string(), "-"}, {{"PATH=/usr/bin:/bin"}})
            .sortie;
    }

    plateforme::Services services = essai::services_essai();
    fs::path telechargements;
};

TEST_F(DeuxImpressions, LaSecondeImpressionTientLaSecondePiece) {
    renderer->mount(ui::component(essai::AvecServices,
                                  essai::ProprietesAvecServices{&services, Racine, pont.get()}));

    imprimer_depuis_la_bibliotheque(devis);
    const auto pdf_devis = telechargements / plateforme::nom_fichier_pdf(devis);
    ASSERT_EQ(statut_final(), "PDF enregistré : " + pdf_devis.string());
    const auto premier = page("return window.__ormelis;");
    EXPECT_EQ(premier["converge"], true);

    // Back to the library, then the second piece, slow to come, while the first one's outcome is
    // still in the document.
    maison().regle("chemin=/api/document/AV-2025-0021&delai=1000");
    page("[...document.querySelectorAll('button')].find(b => b.textContent === '← Bibliothèque')"
         ".click(); return null;");
    EXPECT_EQ(page("return document.documentElement.getAttribute('data-rendering-complete');"),
              "true");
    imprimer_depuis_la_bibliotheque(avoir);
    const auto pdf_avoir = telechargements / plateforme::nom_fichier_pdf(avoir);
    ASSERT_EQ(statut_final(), "PDF enregistré : " + pdf_avoir.string());
    EXPECT_NE(page("return window.__ormelis;"), premier);

    const auto texte_devis = texte_du_pdf(pdf_devis);
    const auto texte_avoir = texte_du_pdf(pdf_avoir);
    EXPECT_NE(texte_devis.find("DEV-2025-0142"), std::string::npos);
    EXPECT_NE(texte_avoir.find("AV-2025-0021"), std::string::npos) << texte_avoir;
    EXPECT_EQ(texte_avoir.find("DEV-2025-0142"), std::string::npos) << texte_avoir;
    EXPECT_EQ(texte_avoir.find("La rotative"), std::string::npos) << texte_avoir;
}

} // namespace
} // namespace ormelis
