// Pieces printed from the library one after the other in the same window, in headless Chromium
// against the household stand-in: the second PDF holds the second piece, not what the first print
// left in the document; a piece that fails or is refused says why, and only that.
#include "essai_bibliotheque.hpp"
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
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view devis = "Devis DEV-2025-0142 — Rénovation appartement Vasseur";
constexpr std::string_view avoir = "Avoir AV-2025-0021 — SCI Les Ateliers du Rhône";

class DeuxImpressions : public essai::BibliothequeEnPage {
protected:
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
};

TEST_F(DeuxImpressions, LaSecondeImpressionTientLaSecondePiece) {
    renderer->mount(ui::component(essai::AvecServices,
                                  essai::ProprietesAvecServices{&services, Racine, pont.get()}));

    bouton_de_la_ligne(devis, "PDF");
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
    bouton_de_la_ligne(avoir, "PDF");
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
    bouton_de_la_ligne(avoir, "PDF");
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
    bouton_de_la_ligne(devis, "PDF");
    const std::string raison = "cette pièce compte 5\u202f001 lignes, titres et notes compris : "
                               "la rotative en met au plus 5\u202f000 en page";
    EXPECT_EQ(statut_final(), raison);
    EXPECT_EQ(texte_de_l_ecran(),
              "La rotative ne répond pas : " + raison + raison + "← Bibliothèque");

    EXPECT_TRUE(fs::is_empty(telechargements));
}

// The limit of the steps that wait on the web view, driven by the test in place of the clock: a
// wait ends at once once the limit has passed, and waits at a gate before.
bool limite_passee = false;
std::vector<asio::steady_timer*> portes;

asio::awaitable<void> attendre_la_porte(std::chrono::milliseconds) {
    if (limite_passee)
        co_return;
    asio::steady_timer minuterie(co_await asio::this_coro::executor, std::chrono::hours(24));
    struct Porte {
        asio::steady_timer* minuterie;
        ~Porte() { std::erase(portes, minuterie); }
    } porte{&minuterie};
    portes.push_back(&minuterie);
    std::error_code erreur;
    co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
}

// The window's bridge, counting the press's measuring passes and the browser's restarts.
class PontCompteur final : public vue::Pont {
public:
    explicit PontCompteur(vue::Pont& reel) : reel_(reel) {}

    asio::awaitable<std::expected<json::Value, std::string>> evaluer(std::string script) override {
        if (script.starts_with("const DEMANDE = "))
            ++mesures;
        co_return co_await reel_.evaluer(std::move(script));
    }
    asio::awaitable<std::expected<std::string, std::string>>
    imprimer_pdf(std::string nom) override {
        co_return co_await reel_.imprimer_pdf(std::move(nom));
    }
    std::optional<std::uint64_t> memoire() const override { return reel_.memoire(); }
    void executer(std::string script) override { reel_.executer(std::move(script)); }
    asio::awaitable<std::expected<void, std::string>> relancer() override {
        auto r = co_await reel_.relancer();
        ++relances;
        co_return r;
    }
    void rendre_la_memoire() override { reel_.rendre_la_memoire(); }

    int mesures = 0;
    int relances = 0; // ended

private:
    vue::Pont& reel_;
};

struct ProprietesLimitees {
    const plateforme::Services* services = nullptr;
    vue::Pont* pont = nullptr;
    bool operator==(const ProprietesLimitees&) const = default;
};

// The program's root under the program's settings, but for the wait of the web view's limits.
ui::Node RacineLimitee(ui::Scope& s, const ProprietesLimitees& p) {
    ui::provide_context(s, vue::ContextePont{p.pont});
    ui::provide_context(s, *p.services);
    auto reglages = reglages_impression();
    reglages.attendre_la_vue = attendre_la_porte;
    ui::provide_context(s, reglages);
    return ui::component(Racine);
}

// Stops (SIGSTOP) every renderer of the browsers this test started: their pages answer nothing.
int arreter_les_rendus() {
    std::set<pid_t> groupes;
    std::vector<std::pair<pid_t, std::string>> processus;
    for (const auto& entree : fs::directory_iterator("/proc")) {
        const auto nom = entree.path().filename().string();
        if (nom.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entree.path() / "stat");
        std::string texte((std::istreambuf_iterator<char>(stat)), {});
        const auto fin = texte.rfind(')');
        if (fin == std::string::npos)
            continue;
        std::istringstream champs(texte.substr(fin + 1));
        std::string etat;
        pid_t parent = 0, groupe = 0;
        champs >> etat >> parent >> groupe;
        if (parent == ::getpid())
            groupes.insert(groupe);
        std::ifstream ligne(entree.path() / "cmdline");
        std::string commande((std::istreambuf_iterator<char>(ligne)), {});
        processus.emplace_back(groupe, commande + " " + nom);
    }
    int arretes = 0;
    for (const auto& [groupe, commande] : processus) {
        if (!groupes.contains(groupe) || commande.find("--type=renderer") == std::string::npos)
            continue;
        const auto pid = std::stoi(commande.substr(commande.rfind(' ') + 1));
        if (::kill(pid, SIGSTOP) == 0)
            ++arretes;
    }
    return arretes;
}

// The page's renderer stopped in the middle of a layout used to leave the window on "Mise en
// page…" for ever. At the layout's limit the bar says so, the browser starts again with the
// library behind the print screen, and the next print, from the library, writes its PDF.
TEST_F(DeuxImpressions, UnRenduArreteEnPleineMiseEnPageFinitASaLimite) {
    fenetre(1024, 768);
    PontCompteur compteur(*pont);
    limite_passee = false;
    renderer->mount(ui::component(RacineLimitee, ProprietesLimitees{&services, &compteur}));
    const std::string bouton_pdf = fmt::format(
        "[...[...document.querySelectorAll('li')].find(li => li.querySelector('p')?.textContent "
        "=== {})?.querySelectorAll('button') ?? []].find(b => b.textContent === 'PDF')",
        json::write_compact(json::Value(std::string(devis))));
    ASSERT_TRUE(attendre_la_page("return !!(" + bouton_pdf + ");"));

    // The piece is held by the household until the renderer has stopped: the layout starts in a
    // page that no longer answers.
    maison().regle("chemin=/api/document/DEV-2025-0142&delai=600000&fois=1");
    const auto [x, y] = centre_de(bouton_pdf, essai::Defilement::AuMilieu);
    cliquer(x, y);
    ASSERT_TRUE(tourner_jusqu_a([&] {
        const auto r = maison().controle("GET", "/controle/retenues", std::nullopt);
        return r.corps.find("\"retenues\":1") != std::string::npos;
    }));
    ASSERT_GT(arreter_les_rendus(), 0);
    ASSERT_EQ(maison().controle("POST", "/controle/relacher", "").statut, 200);
    ASSERT_TRUE(tourner_jusqu_a([&] { return compteur.mesures > 0; }));
    ASSERT_FALSE(portes.empty());

    limite_passee = true;
    for (auto* p : std::vector(portes))
        p->cancel();
    // Once the browser has started again, its page shows the print screen, with its status.
    ASSERT_TRUE(tourner_jusqu_a([&] { return compteur.relances == 1; }));
    const auto statut = statut_final();
    EXPECT_TRUE(statut.starts_with("la mise en page ne s'est pas terminée dans le délai ("))
        << statut;
    EXPECT_TRUE(fs::is_empty(telechargements));

    limite_passee = false;
    fenetre(1024, 768);
    const auto [rx, ry] = centre_de(
        "[...document.querySelectorAll('button')].find(b => b.textContent === '← Bibliothèque')");
    cliquer(rx, ry);
    ASSERT_TRUE(attendre_la_page("return !!(" + bouton_pdf + ");"));
    const auto [x2, y2] = centre_de(bouton_pdf, essai::Defilement::AuMilieu);
    cliquer(x2, y2);
    const auto pdf = telechargements / plateforme::nom_fichier_pdf(devis);
    ASSERT_EQ(statut_final(), "PDF enregistré : " + pdf.string());
    EXPECT_NE(texte_du_pdf(pdf).find("DEV-2025-0142"), std::string::npos);
}

} // namespace
} // namespace ormelis
