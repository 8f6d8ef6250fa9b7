// Two pieces printed one after the other in the same window, in headless Chromium against the
// household stand-in: the second PDF holds the second piece, not what the first print left in the
// document.
#include "foyer_test_support.hpp"
#include "outils_navigateur.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/ecran_impression.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "ui/web_view_backend.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"

#include <array>
#include <fstream>
#include <gtest/gtest.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plateforme::Cible;

constexpr std::string_view jeton = "jeton-des-deux-impressions";

// A library of two rows, each with its "PDF" button.
ui::Node DeuxPieces(ui::Scope&, const plateforme::ProprietesBibliotheque& p) {
    const auto pdf = [cb = p.on_imprimer](std::string testid, std::string id, std::string nom) {
        return ui::el("button")
            .testid(std::move(testid))
            .on("click", [cb, id, nom](const ui::Event&) { cb(Cible::document(id), nom); })
            .text("PDF");
    };
    return ui::el("main").children(pdf("pdf-devis", "DEV-2025-0142", "devis.pdf"),
                                   pdf("pdf-avoir", "AV-2025-0021", "avoir.pdf"));
}

ui::Node Ailleurs(ui::Scope&) {
    return ui::el("p").text("ailleurs");
}
ui::Node AppairageAilleurs(ui::Scope&, const plateforme::ProprietesAppairage&) {
    return ui::el("p").text("appairage");
}

struct Branchement {
    vue::Pont* pont = nullptr;
    bool operator==(const Branchement&) const = default;
};

ui::Node Fenetre(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, BranchementsRacine{AppairageAilleurs, DeuxPieces, Ailleurs,
                                              plateforme::Impression, [] { return true; }});
    return ui::component(Racine);
}

class DeuxImpressions : public essai::FoyerTemporaire {
protected:
    void SetUp() override {
        essai::FoyerTemporaire::SetUp();
        telechargements = racine() / "maison" / "Downloads";
        fs::create_directories(telechargements);
        fs::create_directories(racine() / "config");
        std::ofstream(racine() / "config" / "user-dirs.dirs")
            << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
        ::setenv("ORMELIS_ORIGINE", maison.origine().c_str(), 1);
        ASSERT_TRUE(plateforme::enregistrer_laissez_passer({std::string(jeton), "Maison Rivaud"}));

        auto ouvert = tests::executer(
            io, vue::Navigateur::ouvrir(io.get_executor(),
                                        std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                            .affichage = vue::Affichage::SansTete}),
                                        vue::configuration_fenetre()));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
        auto attache = tests::executer(io, ui::WebViewBackend::attach(*navigateur));
        ASSERT_TRUE(attache) << attache.error();
        backend = std::move(*attache);
        pont = std::make_unique<vue::PontNavigateur>(*navigateur);
        renderer = std::make_unique<ui::Renderer>(io.get_executor(), *backend);
    }

    void TearDown() override {
        renderer.reset();
        backend.reset();
        pont.reset();
        navigateur.reset();
        essai::FoyerTemporaire::TearDown();
    }

    json::Value page(std::string script) {
        auto r = tests::executer(io, vue::evaluer(*navigateur, std::move(script)));
        EXPECT_TRUE(r) << r.error();
        return r ? *r : json::Value();
    }

    void cliquer(std::string_view testid) {
        page("document.querySelector('[data-testid=\"" + std::string(testid) +
             "\"]').click(); return null;");
    }

    // The status bar's text once it is no longer waiting, or what it says after 30 s.
    std::string statut_final() {
        const auto fin = std::chrono::steady_clock::now() + 30s;
        std::string vu;
        while (std::chrono::steady_clock::now() < fin) {
            const auto t =
                page("const p = document.querySelector('.morvelin-impression > div > p');"
                     "return p ? p.textContent : '';");
            vu = t.is_string() ? t.get<std::string>() : "";
            if (!vu.empty() && vu != "Mise en page…" && vu != "Impression…")
                return vu;
            io.restart();
            io.run_for(50ms);
        }
        return vu;
    }

    std::string texte_du_pdf(const fs::path& pdf) {
        std::array<char, 4096> tampon{};
        std::string texte;
        const std::string commande = "/usr/bin/pdftotext '" + pdf.string() + "' -";
        std::FILE* f = ::popen(commande.c_str(), "r");
        if (f == nullptr)
            return texte;
        while (const auto n = std::fread(tampon.data(), 1, tampon.size(), f))
            texte.append(tampon.data(), n);
        ::pclose(f);
        return texte;
    }

    essai::MaisonLancee maison{{"--jeton", std::string(jeton)}};
    fs::path telechargements;
    asio::io_context io;
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<ui::WebViewBackend> backend;
    std::unique_ptr<vue::PontNavigateur> pont;
    std::unique_ptr<ui::Renderer> renderer;
};

TEST_F(DeuxImpressions, LaSecondeImpressionTientLaSecondePiece) {
    ORMELIS_EXIGER_MAISON(maison);
    renderer->mount(ui::component(Fenetre, Branchement{pont.get()}));

    cliquer("pdf-devis");
    ASSERT_EQ(statut_final(), "PDF enregistré : " + (telechargements / "devis.pdf").string());
    const auto premier = page("return window.__ormelis;");
    EXPECT_EQ(premier["converge"], true);

    // Back to the library, then the second piece, slow to come, while the first one's outcome is
    // still in the document.
    maison.regle("chemin=/api/document/AV-2025-0021&delai=1000");
    page("[...document.querySelectorAll('button')].find(b => b.textContent === '← Bibliothèque')"
         ".click(); return null;");
    EXPECT_EQ(page("return document.documentElement.getAttribute('data-rendering-complete');"),
              "true");
    cliquer("pdf-avoir");
    ASSERT_EQ(statut_final(), "PDF enregistré : " + (telechargements / "avoir.pdf").string());
    EXPECT_NE(page("return window.__ormelis;"), premier);

    const auto devis = texte_du_pdf(telechargements / "devis.pdf");
    const auto avoir = texte_du_pdf(telechargements / "avoir.pdf");
    EXPECT_NE(devis.find("DEV-2025-0142"), std::string::npos);
    EXPECT_NE(avoir.find("AV-2025-0021"), std::string::npos) << avoir;
    EXPECT_EQ(avoir.find("DEV-2025-0142"), std::string::npos) << avoir;
    EXPECT_EQ(avoir.find("La rotative"), std::string::npos) << avoir;
}

} // namespace
} // namespace ormelis
