// Pieces printed from the library one after the other in the same window, in headless Chromium
// against the household stand-in: the second PDF holds the second piece, not what the first print
// left in the document; a piece that fails or is refused says why, and only that.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "essai_programme.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "racine.hpp"
#include "systeme/texte.hpp"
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

    // All the print screen says: the print view's text, the bar's, the way back.
    std::string texte_de_l_ecran() {
        const auto t = page("return document.querySelector('.morvelin-impression')?.textContent "
                            "?? null;");
        return t.is_string() ? t.get<std::string>() : "";
    }

    void retour_a_la_bibliotheque() {
        page("[...document.querySelectorAll('button')].find(b => b.textContent === '← "
             "Bibliothèque').click(); return null;");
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
    retour_a_la_bibliotheque();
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

// A piece the household answers with 404, then one the press refuses for its 5,001 lines: the
// print view and the bar give the reason, and the bar no longer adds that the layout did not
// settle. No PDF is written.
TEST_F(DeuxImpressions, UnEchecOuUnRefusNeDitQueSaRaison) {
    renderer->mount(ui::component(essai::AvecServices,
                                  essai::ProprietesAvecServices{&services, Racine, pont.get()}));

    maison().regle("chemin=/api/document/AV-2025-0021&statut=404");
    imprimer_depuis_la_bibliotheque(avoir);
    EXPECT_EQ(statut_final(), "HTTP 404 Not Found");
    EXPECT_EQ(texte_de_l_ecran(), "La rotative ne répond pas : HTTP 404 Not Found"
                                  "HTTP 404 Not Found← Bibliothèque");

    std::string lignes;
    for (int i = 0; i < 5'001; ++i)
        lignes += i == 0 ? R"({"type":"line"})" : R"(,{"type":"line"})";
    maison().regle(
        "chemin=/api/document/DEV-2025-0142&corps=" +
        systeme::encoder_pourcent(R"({"key":"k","type":"t","themeConfig":["1","2","3","4","5",)"
                                  R"("Barlow",9,10,10,10,10],"pages":[],"data":{"lines":[)" +
                                  lignes + "]}}"));
    retour_a_la_bibliotheque();
    imprimer_depuis_la_bibliotheque(devis);
    const std::string raison = "cette pièce compte 5\u202f001 lignes, titres et notes compris : "
                               "la rotative en met au plus 5\u202f000 en page";
    EXPECT_EQ(statut_final(), raison);
    EXPECT_EQ(texte_de_l_ecran(),
              "La rotative ne répond pas : " + raison + raison + "← Bibliothèque");

    EXPECT_TRUE(fs::is_empty(telechargements));
}

} // namespace
} // namespace ormelis
