// The Navigateur against a scripted browser: ids, order, errors, cancellation, the end of the
// browser, reloads, bindings, and the two bridge calls on top of it.
#include "essai_domicile.hpp"
#include "essai_faux_navigateur.hpp"
#include "essai_fins_chromium.hpp"
#include "essai_navigateur.hpp"
#include "systeme/appels.hpp"
#include "vue/contingent.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"
#include "vue/navigateur.hpp"
#include "vue/transport_tube.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <algorithm>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/detached.hpp>
#include <atomic>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace ormelis;
using essai::DomicileTemporaire;
using essai::executer;
using essai::FauxNavigateur;
using essai::FauxProcessus;
using json::Value;

Value lire(std::string_view texte) {
    return json::parse(texte).value();
}

class NavigateurFactice : public ::testing::Test {
protected:
    // Also called again by tests that go through a table of fresh browsers.
    void SetUp() override { ouvrir(std::make_shared<FauxNavigateur>()); }

    void ouvrir(std::shared_ptr<FauxNavigateur> f) {
        faux = std::move(f);
        vue::ConfigurationFenetre configuration;
        configuration.titre = "Titre <essai> & co";
        configuration.tete = "<style>body{margin:0}</style>";
        auto ouvert =
            executer(contexte,
                     vue::Navigateur::ouvrir(contexte.get_executor(),
                                             std::make_unique<FauxProcessus>(faux), configuration));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
    }

    // Runs whatever is ready on the loop.
    void tourner() {
        contexte.restart();
        contexte.poll();
    }

    std::shared_ptr<FauxNavigateur> faux;
    asio::io_context contexte;
    std::unique_ptr<vue::Navigateur> navigateur;
};

TEST_F(NavigateurFactice, OuvrirSAttacheALaPageDimensionneEtPoseLaCoquille) {
    std::vector<std::string> methodes;
    for (const auto& m : faux->recus)
        methodes.push_back(m["method"]);
    // Attach to the page and hold every other page that opens, wait for the start page, pause
    // every document request from then on, measure, resize, lay the shell, measure again.
    const std::vector<std::string> attendues{"Target.setDiscoverTargets",
                                             "Target.attachToTarget",
                                             "Target.setAutoAttach",
                                             "Page.enable",
                                             "Runtime.enable",
                                             "Page.getFrameTree",
                                             "Runtime.evaluate",
                                             "Fetch.enable",
                                             "Runtime.evaluate",
                                             "Browser.getWindowForTarget",
                                             "Browser.setWindowBounds",
                                             "Page.setDocumentContent",
                                             "Runtime.evaluate"};
    EXPECT_EQ(methodes, attendues);
    EXPECT_EQ(faux->recus[6]["params"]["expression"],
              "location.href === 'data:text/html,' && document.readyState === 'complete'");

    EXPECT_EQ(faux->appels("Target.attachToTarget")[0]["params"],
              lire(R"({"flatten":true,"targetId":"T1"})"));
    EXPECT_EQ(faux->appels("Target.setAutoAttach")[0]["params"],
              lire(R"({"autoAttach":true,"filter":[{"type":"page"}],"flatten":true,)"
                   R"("waitForDebuggerOnStart":true})"));
    const auto pause = faux->appels("Fetch.enable")[0];
    EXPECT_EQ(pause["sessionId"], "S1");
    EXPECT_EQ(pause["params"],
              lire(R"({"patterns":[{"requestStage":"Request","resourceType":"Document",)"
                   R"("urlPattern":"*"}]})"));
    // The frame takes 143 px of height: the window grows by that much.
    EXPECT_EQ(faux->appels("Browser.setWindowBounds")[0]["params"],
              lire(R"({"bounds":{"height":1003,"width":1280},"windowId":7})"));
    const auto coquille = faux->appels("Page.setDocumentContent")[0];
    EXPECT_EQ(coquille["sessionId"], "S1");
    EXPECT_EQ(coquille["params"]["frameId"], "F1");
    EXPECT_EQ(coquille["params"]["html"],
              "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
              "script-src 'none'; style-src 'unsafe-inline'; font-src data:; img-src data: "
              "https:; form-action 'none'; base-uri 'none'\"><title>Titre &lt;essai&gt; &amp; "
              "co</title><style>body{margin:0}</style></head><body><div id=\"main\"></div>"
              "</body></html>");
}

// Every document request that the page makes is refused, and refused as aborted: another reason
// would put the browser's error page in place of the page. A paused request of another session
// is not ours.
TEST_F(NavigateurFactice, UneRequeteDeDocumentDeLaPageEstRefusee) {
    const auto avant = faux->recus.size();
    faux->evenement("Fetch.requestPaused",
                    {{"requestId", "interception-1"},
                     {"frameId", "F1"},
                     {"resourceType", "Document"},
                     {"request", {{"url", "http://127.0.0.1:9/ailleurs"}, {"method", "GET"}}}});
    faux->evenement("Fetch.requestPaused", {{"requestId", "interception-2"}}, false);
    tourner();
    ASSERT_EQ(faux->recus.size(), avant + 1);
    const auto& refus = faux->recus.back();
    EXPECT_EQ(refus["method"], "Fetch.failRequest");
    EXPECT_EQ(refus["sessionId"], "S1");
    EXPECT_EQ(refus["params"], lire(R"({"errorReason":"Aborted","requestId":"interception-1"})"));
}

// A page that the page's content opens anyway (a link's target, say) is closed as soon as it is
// announced, held before loading anything; once, though the browser announces it twice. The
// window's own page, announced again when attached, and the targets that are not pages stay.
TEST_F(NavigateurFactice, UneAutrePageEstFermeeDesQuElleParait) {
    const auto fermees = [&] {
        std::vector<std::string> ids;
        for (const auto& m : faux->appels("Target.closeTarget"))
            ids.push_back(m["params"]["targetId"]);
        return ids;
    };
    const auto info = [](const char* id, const char* type) {
        return Value{{"targetId", id}, {"type", type}, {"url", "http://127.0.0.1:9/"}};
    };
    faux->evenement(
        "Target.attachedToTarget",
        {{"sessionId", "S1"}, {"targetInfo", info("T1", "page")}, {"waitingForDebugger", false}},
        false);
    faux->evenement("Target.targetCreated", {{"targetInfo", info("T3", "service_worker")}}, false);
    tourner();
    EXPECT_TRUE(fermees().empty());

    faux->evenement("Target.targetCreated", {{"targetInfo", info("T2", "page")}}, false);
    faux->evenement(
        "Target.attachedToTarget",
        {{"sessionId", "S2"}, {"targetInfo", info("T2", "page")}, {"waitingForDebugger", true}},
        false);
    faux->evenement(
        "Target.attachedToTarget",
        {{"sessionId", "S4"}, {"targetInfo", info("T4", "page")}, {"waitingForDebugger", true}},
        false);
    tourner();
    EXPECT_EQ(fermees(), (std::vector<std::string>{"T2", "T4"}));
    EXPECT_EQ(faux->appels("Target.closeTarget")[0].contains("sessionId"), false);

    // A page that shares the window's process holds the window too while it waits: it is let go,
    // its requests paused for good first, and closed.
    Value partagee = info("T5", "page");
    partagee["canAccessOpener"] = true;
    faux->recus.clear();
    faux->evenement("Target.attachedToTarget",
                    {{"sessionId", "S5"}, {"targetInfo", partagee}, {"waitingForDebugger", true}},
                    false);
    tourner();
    std::vector<std::string> vers_s5;
    for (const auto& m : faux->recus)
        vers_s5.push_back(m["method"].get<std::string>() + "@" + m.value("sessionId", ""));
    EXPECT_EQ(vers_s5,
              (std::vector<std::string>{"Fetch.enable@S5", "Runtime.runIfWaitingForDebugger@S5",
                                        "Target.closeTarget@"}));
    EXPECT_EQ(faux->recus[0]["params"], lire(R"({"patterns":[{"urlPattern":"*"}]})"));
    EXPECT_EQ(navigateur->pages_fermees(), 3u);
    EXPECT_FALSE(navigateur->ferme());
}

// An app window navigates to its document after it opens: the shell waits for that document.
TEST_F(NavigateurFactice, LaCoquilleAttendQueLaPageDeDepartSoitLa) {
    auto lent = std::make_shared<FauxNavigateur>();
    lent->prete_apres = 3;
    ouvrir(lent);
    std::vector<std::string> suite;
    for (const auto& m : faux->recus)
        if (m["method"] == "Page.setDocumentContent" ||
            m["params"].value("expression", "").starts_with("location.href"))
            suite.push_back(m["method"]);
    EXPECT_EQ(suite,
              (std::vector<std::string>{"Runtime.evaluate", "Runtime.evaluate", "Runtime.evaluate",
                                        "Runtime.evaluate", "Page.setDocumentContent"}));
}

TEST_F(NavigateurFactice, LesReponsesRetrouventLeurAppelParIdentifiantDansNimporteQuelOrdre) {
    faux->repondre = [](const Value&) { return std::nullopt; };
    std::vector<std::string> fins;
    auto appel = [&](std::string nom) -> asio::awaitable<void> {
        auto r = co_await navigateur->appeler("Essai." + nom);
        fins.push_back(nom + "=" + (r ? json::write_compact(*r) : r.error().texte));
    };
    asio::co_spawn(contexte, appel("a"), asio::detached);
    asio::co_spawn(contexte, appel("b"), asio::detached);
    tourner();
    const auto a = faux->appels("Essai.a").at(0);
    const auto b = faux->appels("Essai.b").at(0);
    EXPECT_EQ(a["sessionId"], "S1");
    faux->repondre_a(b["id"], Value{{"v", 2}});
    faux->envoyer(Value{{"id", a["id"]}, {"error", {{"code", -32000}, {"message", "Refusé"}}}});
    tourner();
    EXPECT_EQ(fins, (std::vector<std::string>{"b={\"v\":2}", "a=Refusé (-32000)"}));
}

TEST_F(NavigateurFactice, LesEnvoisPartentDansLOrdreDesAppels) {
    faux->recus.clear();
    navigateur->envoyer("Runtime.evaluate", {{"expression", "lot 1"}});
    auto mesurer = [](vue::Navigateur& n) -> asio::awaitable<void> {
        (void)co_await vue::evaluer(n, "mesure");
    };
    asio::co_spawn(contexte, mesurer(*navigateur), asio::detached);
    tourner();
    navigateur->envoyer("Runtime.evaluate", {{"expression", "lot 2"}});
    ASSERT_EQ(faux->recus.size(), 3u);
    EXPECT_EQ(faux->recus[0]["params"]["expression"], "lot 1");
    EXPECT_TRUE(faux->recus[1]["params"]["expression"].get<std::string>().find("mesure") !=
                std::string::npos);
    EXPECT_EQ(faux->recus[2]["params"]["expression"], "lot 2");
    EXPECT_LT(faux->recus[0]["id"], faux->recus[1]["id"]);
    EXPECT_LT(faux->recus[1]["id"], faux->recus[2]["id"]);
}

TEST_F(NavigateurFactice, LaMortDuNavigateurFaitEchouerLesAppelsEtPrevientUneFois) {
    faux->repondre = [](const Value&) { return std::nullopt; };
    int fermetures = 0;
    navigateur->sur_fermeture([&] { ++fermetures; });
    std::optional<vue::Reponse> en_vol;
    asio::co_spawn(contexte, navigateur->appeler("Essai.attente"),
                   [&](std::exception_ptr, vue::Reponse r) { en_vol = std::move(r); });
    tourner();
    faux->mourir();
    // A message that races the end changes nothing.
    tourner();
    ASSERT_TRUE(en_vol);
    ASSERT_FALSE(*en_vol);
    EXPECT_EQ(en_vol->error().cause, vue::ErreurAppel::Cause::NavigateurFerme);
    EXPECT_EQ(fermetures, 1);
    EXPECT_TRUE(navigateur->ferme());

    auto apres = executer(contexte, navigateur->appeler("Essai.apres"));
    ASSERT_FALSE(apres);
    EXPECT_EQ(apres.error().cause, vue::ErreurAppel::Cause::NavigateurFerme);
    EXPECT_TRUE(faux->appels("Essai.apres").empty());
    EXPECT_EQ(fermetures, 1);
}

// The window's page gone (closed, detached) ends the navigator as a closed window; the page
// crashed ends it with a failure that its owner reports: a crash is no closed window. A detach
// is a closed window whatever reason the browser gives when the browser then quits with exit code
// 0: Chromium 156 says "Render process gone." for every close of its window, which was taken for
// a failure, so that every close ended the editor with exit code 1.
TEST_F(NavigateurFactice, FermerLaFenetreTermineLeNavigateur) {
    struct Cas {
        const char* nom;
        const char* methode;
        Value params;
        bool de_la_page;
        bool termine;
        bool fenetre_fermee;
        std::optional<std::string> panne;
    };
    const std::optional<std::string> tombee =
        "la page du navigateur s'est arrêtée (mémoire épuisée ?)";
    const Cas cas[] = {
        {"la page détruite", "Target.targetDestroyed", {{"targetId", "T1"}}, false, true, true, {}},
        {"une autre cible détruite",
         "Target.targetDestroyed",
         {{"targetId", "T2"}},
         false,
         false,
         false,
         {}},
        {"la session détachée",
         "Target.detachedFromTarget",
         {{"sessionId", "S1"}},
         false,
         true,
         true,
         {}},
        {"une autre session détachée",
         "Target.detachedFromTarget",
         {{"sessionId", "S9"}},
         false,
         false,
         false,
         {}},
        {"l'inspecteur détaché",
         "Inspector.detached",
         {{"reason", "target_closed"}},
         true,
         true,
         true,
         {}},
        {"l'inspecteur détaché autrement",
         "Inspector.detached",
         {{"reason", "Render process gone."}},
         true,
         true,
         true,
         {}},
        {"la page tombée", "Inspector.targetCrashed", Value::object(), true, true, false, tombee},
        {"la cible tombée",
         "Target.targetCrashed",
         {{"targetId", "T1"}},
         false,
         true,
         false,
         tombee},
        // How its process ended, when the browser says, in French.
        {"la cible tombée, faute de mémoire",
         "Target.targetCrashed",
         {{"targetId", "T1"}, {"status", "oom"}},
         false,
         true,
         false,
         "la page du navigateur s'est arrêtée (mémoire épuisée)"},
        {"la cible tombée, plantée",
         "Target.targetCrashed",
         {{"targetId", "T1"}, {"status", "crashed"}},
         false,
         true,
         false,
         "la page du navigateur s'est arrêtée (le processus de la page a planté)"},
        {"la cible tombée, d'un état inconnu",
         "Target.targetCrashed",
         {{"targetId", "T1"}, {"status", "gone\nfishing"}},
         false,
         true,
         false,
         "la page du navigateur s'est arrêtée (état donné par le navigateur : gone fishing)"},
        {"une autre cible tombée",
         "Target.targetCrashed",
         {{"targetId", "T2"}},
         false,
         false,
         false,
         {}},
    };
    for (const auto& c : cas) {
        SetUp();
        int fermetures = 0;
        navigateur->sur_fermeture([&] { ++fermetures; });
        faux->evenement(c.methode, c.params, c.de_la_page);
        // What comes after the end changes nothing of it.
        faux->evenement("Inspector.targetCrashed", Value::object());
        faux->mourir();
        tourner();
        EXPECT_EQ(fermetures, 1) << c.nom;
        EXPECT_TRUE(navigateur->ferme()) << c.nom;
        if (c.termine) {
            EXPECT_EQ(navigateur->vie().page_partie(), c.fenetre_fermee) << c.nom;
            EXPECT_EQ(navigateur->panne(), c.panne) << c.nom;
            // The browser then quit on its own with exit code 0: a closed window, but for a
            // crash.
            navigateur->fermer();
            const auto verdict = navigateur->vie().juger(vue::FinAttendue::Fermeture);
            EXPECT_EQ(verdict.sorte,
                      c.panne ? vue::Verdict::Sorte::Echec : vue::Verdict::Sorte::Fermee)
                << c.nom;
            EXPECT_EQ(verdict.ligne, c.panne.value_or("")) << c.nom;
        }
    }
    for (const auto& c : cas) {
        SetUp();
        int fermetures = 0;
        navigateur->sur_fermeture([&] { ++fermetures; });
        faux->evenement(c.methode, c.params, c.de_la_page);
        tourner();
        EXPECT_EQ(fermetures, c.termine ? 1 : 0) << c.nom;
        EXPECT_EQ(navigateur->ferme(), c.termine) << c.nom;
    }
}

// Chromium 156 says a page's crash first without a word of how (Inspector.targetCrashed), then
// how its process ended (Target.targetCrashed): the first ended the navigator, and the second was
// dropped, so that every crash was said "mémoire épuisée ?". The cause now comes after the end, and
// the owner hears of it (sur_fait) while it waits for it (attend_la_suite). After a close, a crash
// said changes nothing.
TEST_F(NavigateurFactice, LePlantageDitSaCauseApresLaFin) {
    struct Cas {
        const char* nom;
        std::vector<std::string> messages;
        std::optional<std::string> panne;
        int faits;
        // What is still to come: how the page ended, or, after a close, how the browser goes.
        bool attend;
    };
    const auto plantage = essai::pour_le_faux(essai::plantage_chromium_156);
    const auto cible = [](const char* params) {
        return R"({"method":"Target.targetCrashed","params":{"targetId":"T1")" +
               std::string(params) + "}}";
    };
    const Cas cas[] = {
        {"Chromium 156 (Page.crash)", plantage,
         "la page du navigateur s'est arrêtée (le processus de la page a planté, signal SIGTRAP)",
         1, false},
        {"SIGSEGV",
         {plantage[0], plantage[1], cible(R"(,"status":"crashed","errorCode":11)")},
         "la page du navigateur s'est arrêtée (le processus de la page a planté, signal SIGSEGV)",
         1,
         false},
        {"SIGKILL",
         {plantage[0], cible(R"(,"status":"killed","errorCode":9)")},
         "la page du navigateur s'est arrêtée (le processus de la page a été tué, signal SIGKILL)",
         1,
         false},
        {"faute de mémoire",
         {plantage[0], cible(R"(,"status":"oom","errorCode":133)")},
         "la page du navigateur s'est arrêtée (mémoire épuisée)",
         1,
         false},
        {"sortie anormale",
         {plantage[0], cible(R"(,"status":"abnormal","errorCode":3)")},
         "la page du navigateur s'est arrêtée (le processus de la page s'est terminé "
         "anormalement, code de sortie 3)",
         1,
         false},
        {"la cause d'abord, puis l'inspecteur",
         {cible(R"(,"status":"killed","errorCode":9)"), plantage[0]},
         "la page du navigateur s'est arrêtée (le processus de la page a été tué, signal SIGKILL)",
         0,
         false},
        {"deux causes : la première compte",
         {plantage[0], cible(R"(,"status":"killed","errorCode":9)"),
          cible(R"(,"status":"crashed","errorCode":11)")},
         "la page du navigateur s'est arrêtée (le processus de la page a été tué, signal SIGKILL)",
         1,
         false},
        {"sans un mot de comment",
         {plantage[0], plantage[1]},
         "la page du navigateur s'est arrêtée (mémoire épuisée ?)",
         0,
         true},
        {"fermée, puis plantée",
         {R"({"method":"Target.targetDestroyed","params":{"targetId":"T1"}})", plantage[0],
          plantage[2]},
         std::nullopt,
         0,
         true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        int fermetures = 0;
        int faits = 0;
        navigateur->sur_fermeture([&] { ++fermetures; });
        navigateur->sur_fait([&] { ++faits; });
        faux->recepteur.message(c.messages.front());
        tourner();
        EXPECT_EQ(fermetures, 1);
        for (auto it = c.messages.begin() + 1; it != c.messages.end(); ++it)
            faux->recepteur.message(*it);
        tourner();
        EXPECT_EQ(fermetures, 1);
        EXPECT_EQ(faits, c.faits);
        EXPECT_EQ(navigateur->panne(), c.panne);
        EXPECT_EQ(navigateur->vie().attend_la_suite(), c.attend);
    }
}

// The limit on the first answers, from the browser's start: a call still unanswered when it
// passes ends the navigator, its failure naming that call; lifted, calls wait as long as they
// take. A restarted browser has the same limit for its own opening: one that never answers fails
// the restart, where the print screen that asked for it used to wait for ever.
TEST_F(NavigateurFactice, LaLimiteDesPremieresReponses) {
    using namespace std::chrono_literals;
    essai::MinuterieManuelle minuterie;
    const auto ouvrir_avec_limite = [&] {
        faux = std::make_shared<FauxNavigateur>();
        auto ouvert = executer(
            contexte,
            vue::Navigateur::ouvrir(contexte.get_executor(), std::make_unique<FauxProcessus>(faux),
                                    vue::ConfigurationFenetre{}, minuterie.limite(500ms)));
        EXPECT_TRUE(ouvert) << ouvert.error();
        navigateur = ouvert ? std::move(*ouvert) : nullptr;
    };
    const auto appel_en_vol = [&](const char* methode, std::optional<vue::Reponse>& r) {
        asio::co_spawn(contexte, navigateur->appeler(methode),
                       [&r](std::exception_ptr, vue::Reponse rep) { r = std::move(rep); });
    };
    const auto tourner_apres_la_limite = [&] {
        tourner();
        (void)minuterie.echoir();
        tourner();
    };

    // Not lifted: the owner's own first call counts.
    ouvrir_avec_limite();
    ASSERT_TRUE(navigateur);
    faux->repondre = [](const Value&) { return std::nullopt; };
    int fermetures = 0;
    navigateur->sur_fermeture([&] { ++fermetures; });
    std::optional<vue::Reponse> premier;
    appel_en_vol("Runtime.addBinding", premier);
    tourner_apres_la_limite();
    ASSERT_TRUE(premier);
    ASSERT_FALSE(*premier);
    EXPECT_EQ(premier->error().cause, vue::ErreurAppel::Cause::NavigateurFerme);
    EXPECT_EQ(fermetures, 1);
    EXPECT_EQ(navigateur->panne(),
              "le navigateur ne répond pas (Runtime.addBinding : aucune réponse en 500 ms)");
    EXPECT_FALSE(navigateur->vie().page_partie());

    // Lifted: a long print waits.
    ouvrir_avec_limite();
    ASSERT_TRUE(navigateur);
    navigateur->lever_la_limite();
    faux->repondre = [](const Value&) { return std::nullopt; };
    std::optional<vue::Reponse> long_appel;
    appel_en_vol("Page.printToPDF", long_appel);
    tourner_apres_la_limite();
    EXPECT_FALSE(long_appel);
    EXPECT_FALSE(navigateur->ferme());

    // Restarted in a browser that never answers: the stuck call and the restart fail, and the
    // navigator is closed, once.
    fermetures = 0;
    navigateur->sur_fermeture([&] { ++fermetures; });
    faux->intercepter = [&minuterie](const Value& m) {
        if (m["method"] != "Target.setDiscoverTargets")
            return false;
        EXPECT_EQ(minuterie.echoir(), 1U);
        return true;
    };
    auto relance = executer(contexte, navigateur->relancer());
    ASSERT_FALSE(relance);
    EXPECT_EQ(relance.error(), "le navigateur n'a pas redémarré : le navigateur ne répond pas "
                               "(Target.setDiscoverTargets : aucune réponse en 500 ms)");
    EXPECT_EQ(navigateur->panne(), relance.error());
    tourner();
    ASSERT_TRUE(long_appel);
    EXPECT_FALSE(*long_appel);
    EXPECT_EQ(fermetures, 1);
    EXPECT_TRUE(navigateur->ferme());
}

// A browser that floods its real pipe with well-formed messages from its start and answers
// nothing, and the count of its first answers, which its own side runs out a few thousand
// messages into the flood.
struct Deluge {
    static constexpr std::size_t avant_la_limite = 5000;
    static constexpr std::size_t en_tout = 1'000'000;
    const std::string message =
        std::string(R"({"method":"Target.targetInfoChanged","params":{"targetInfo":{}}})") + '\0';
    std::atomic<std::size_t> ecrits{0};
    std::mutex mutex;
    std::function<void()> echue;
    std::thread ecrivain;

    vue::Delai limite() {
        return {std::chrono::seconds(60), [this](auto, std::function<void()> e) {
                    std::lock_guard verrou(mutex);
                    echue = std::move(e);
                    return std::make_shared<int>(0);
                }};
    }
};

class ProcessusDeluge final : public vue::ProcessusNavigateur {
public:
    explicit ProcessusDeluge(std::shared_ptr<Deluge> d) : d_(std::move(d)) {}
    std::expected<std::unique_ptr<vue::Transport>, std::string> lancer() override {
        auto vers = systeme::tube();
        auto depuis = systeme::tube();
        if (!vers || !depuis)
            return std::unexpected("tube");
        // What we send stays unread in the pipe.
        lecture_ = std::move(vers->lecture);
        d_->ecrivain = std::thread([d = d_, fd = std::move(depuis->ecriture)] {
            // Until the flood ends, or the program closes its end (the write fails then).
            while (d->ecrits < Deluge::en_tout && systeme::ecrire_tout(fd.get(), d->message))
                if (++d->ecrits == Deluge::avant_la_limite) {
                    std::lock_guard verrou(d->mutex);
                    if (d->echue)
                        d->echue();
                }
        });
        return std::make_unique<vue::TransportTube>(std::move(vers->ecriture),
                                                    std::move(depuis->lecture));
    }
    void arreter() override {
        if (d_->ecrivain.joinable())
            d_->ecrivain.join();
    }

private:
    std::shared_ptr<Deluge> d_;
    systeme::Descripteur lecture_;
};

// A flood of well-formed messages before the window: the limit of the first answers runs out in
// its middle and the opening fails on it, and the browser never gets further ahead of the program
// than the messages the program holds at most (vue::messages_retenus_au_plus, a few times over,
// as the failure finds its way out of the opening), its pipe and one read. The limit's end used
// to wait behind every message that the flood brought, and the program held them all: with a
// browser writing a million a second, the limit never ran out, and its memory grew by a hundred
// megabytes a second.
TEST_F(NavigateurFactice, UnDelugeAvantLaFenetreNeRetientNiLaLimiteNiLesMessages) {
    auto deluge = std::make_shared<Deluge>();
    auto ouvert =
        executer(contexte, vue::Navigateur::ouvrir(contexte.get_executor(),
                                                   std::make_unique<ProcessusDeluge>(deluge),
                                                   vue::ConfigurationFenetre{}, deluge->limite()));
    ASSERT_FALSE(ouvert);
    EXPECT_EQ(ouvert.error(), "le navigateur ne répond pas (Target.setDiscoverTargets : aucune "
                              "réponse en 60 s)");
    // The navigator is gone, its browser stopped: the flood is over.
    EXPECT_FALSE(deluge->ecrivain.joinable());
    const std::size_t tube_et_lecture = 2 * (std::size_t{64} * 1024 / deluge->message.size() + 1);
    EXPECT_LE(deluge->ecrits,
              Deluge::avant_la_limite + 16 * vue::messages_retenus_au_plus + tube_et_lecture);
}

TEST_F(NavigateurFactice, UnAppelAnnuleFinitAussitotEtSaReponseTardiveEstIgnoree) {
    faux->repondre = [](const Value&) { return std::nullopt; };
    asio::cancellation_signal signal;
    std::optional<vue::Reponse> resultat;
    asio::co_spawn(
        contexte, navigateur->appeler("Essai.long"),
        asio::bind_cancellation_slot(
            signal.slot(), [&](std::exception_ptr, vue::Reponse r) { resultat = std::move(r); }));
    tourner();
    ASSERT_FALSE(resultat);
    signal.emit(asio::cancellation_type::terminal);
    tourner();
    ASSERT_TRUE(resultat);
    ASSERT_FALSE(*resultat);
    EXPECT_EQ(resultat->error().cause, vue::ErreurAppel::Cause::Annule);

    faux->repondre_a(faux->appels("Essai.long").at(0)["id"], Value{{"tard", true}});
    tourner();
    // The next call still gets its own answer.
    faux->repondre = nullptr;
    auto suivant = executer(contexte, navigateur->appeler("Essai.suivant"));
    EXPECT_TRUE(suivant);
}

TEST_F(NavigateurFactice, LesLiaisonsNeRecoiventQueLesAppelsDeLaPage) {
    std::vector<std::string> recus;
    ASSERT_TRUE(
        executer(contexte, navigateur->ajouter_liaison(
                               "ormelisEvt", [&](std::string_view t) { recus.emplace_back(t); })));
    EXPECT_EQ(faux->appels("Runtime.addBinding").at(0)["params"], lire(R"({"name":"ormelisEvt"})"));
    faux->evenement("Runtime.bindingCalled", {{"name", "ormelisEvt"}, {"payload", "un"}});
    faux->evenement("Runtime.bindingCalled", {{"name", "autre"}, {"payload", "deux"}});
    faux->evenement("Runtime.bindingCalled", {{"name", "ormelisEvt"}, {"payload", "trois"}}, false);
    faux->evenement("Runtime.bindingCalled", {{"name", "ormelisEvt"}, {"payload", 4}});
    tourner();
    EXPECT_EQ(recus, (std::vector<std::string>{"un", ""}));
}

TEST_F(NavigateurFactice, UnRechargementReposeLaCoquillePuisLApplicateurPuisPrevient) {
    ASSERT_TRUE(executer(contexte, navigateur->poser_applier("applicateur();")));
    EXPECT_EQ(faux->appels("Runtime.evaluate").back()["params"]["expression"], "applicateur();");
    std::vector<std::string> ordre;
    navigateur->sur_rechargement([&] { ordre.emplace_back("rechargement"); });
    faux->repondre = [&](const Value& m) -> std::optional<Value> {
        ordre.push_back(m["method"]);
        return Value::object();
    };

    // A context of some other frame, or one created without a reload, lays nothing.
    const auto contexte_de = [](const char* cadre) {
        return Value{
            {"context", {{"id", 2}, {"auxData", {{"isDefault", true}, {"frameId", cadre}}}}}};
    };
    faux->evenement("Runtime.executionContextCreated", contexte_de("F1"));
    faux->evenement("Runtime.executionContextsCleared", Value::object());
    faux->evenement("Runtime.executionContextsCleared", Value::object());
    faux->evenement("Runtime.executionContextCreated", contexte_de("F-iframe"));
    tourner();
    EXPECT_TRUE(ordre.empty());

    faux->evenement("Runtime.executionContextCreated", contexte_de("F1"));
    tourner();
    EXPECT_EQ(ordre, (std::vector<std::string>{"Page.setDocumentContent", "Runtime.evaluate",
                                               "rechargement"}));
    EXPECT_EQ(faux->appels("Page.setDocumentContent").size(), 2u);
    EXPECT_EQ(faux->appels("Page.setDocumentContent")[1]["params"],
              faux->appels("Page.setDocumentContent")[0]["params"]);
}

// A page that no longer answers (a print that never ends): the browser is stopped and a new one
// opened in its place, with the shell, the applier and the bindings, then everything is rendered
// again. The call that waited fails; what the old browser says late counts for nothing.
TEST_F(NavigateurFactice, RelancerRemplaceLeNavigateurEtReposeTout) {
    ASSERT_TRUE(executer(contexte, navigateur->poser_applier("applicateur();")));
    ASSERT_TRUE(executer(contexte, navigateur->ajouter_liaison("ormelisEvt", [](auto) {})));
    int rechargements = 0, fermetures = 0;
    navigateur->sur_rechargement([&] { ++rechargements; });
    navigateur->sur_fermeture([&] { ++fermetures; });
    faux->intercepter = [](const Value& m) { return m["method"] == "Page.printToPDF"; };
    std::optional<vue::Reponse> bloque;
    asio::co_spawn(contexte, navigateur->appeler("Page.printToPDF"),
                   [&](std::exception_ptr, vue::Reponse r) { bloque = std::move(r); });
    tourner();
    const auto id_bloque = faux->appels("Page.printToPDF").at(0)["id"].get<std::int64_t>();
    const auto coquilles = faux->appels("Page.setDocumentContent").size();

    auto relance = executer(contexte, navigateur->relancer());
    ASSERT_TRUE(relance) << relance.error();
    tourner();
    ASSERT_TRUE(bloque);
    ASSERT_FALSE(*bloque);
    EXPECT_EQ(bloque->error().cause, vue::ErreurAppel::Cause::NavigateurFerme);
    EXPECT_EQ(faux->lancements, 2);
    EXPECT_EQ(faux->arrets, 1);
    EXPECT_EQ(faux->appels("Page.setDocumentContent").size(), coquilles + 1);
    EXPECT_EQ(std::ranges::count_if(
                  faux->appels("Runtime.evaluate"),
                  [](const Value& m) { return m["params"]["expression"] == "applicateur();"; }),
              2);
    EXPECT_EQ(faux->appels("Runtime.addBinding").size(), 2u);
    EXPECT_EQ(faux->appels("Runtime.addBinding").back()["params"],
              lire(R"({"name":"ormelisEvt"})"));
    EXPECT_EQ(rechargements, 1);
    EXPECT_EQ(fermetures, 0);
    EXPECT_FALSE(navigateur->ferme());

    // The stuck call's late answer finds nobody; the new browser answers the next call.
    faux->repondre_a(id_bloque, Value{{"data", "tard"}});
    tourner();
    faux->intercepter = nullptr;
    EXPECT_TRUE(executer(contexte, navigateur->appeler("Essai.suivant")));
    EXPECT_EQ(fermetures, 0);
}

// Leaving a print: the page collects its garbage and hears that memory runs short, both at once;
// the program gives back its own at once, and again when the browser has answered, or has gone
// without answering.
TEST_F(NavigateurFactice, LibererLaMemoirePrevientLeNavigateurEtRendDeuxFois) {
    const auto pression = [](const Value& m) {
        return m["method"] == "Memory.simulatePressureNotification";
    };
    faux->intercepter = pression;
    int rendus = 0;
    navigateur->liberer_la_memoire([&] { ++rendus; });
    tourner();
    EXPECT_EQ(faux->appels("HeapProfiler.collectGarbage").size(), 1u);
    ASSERT_EQ(faux->appels("Memory.simulatePressureNotification").size(), 1u);
    EXPECT_EQ(faux->appels("Memory.simulatePressureNotification")[0]["params"],
              lire(R"({"level":"critical"})"));
    EXPECT_EQ(rendus, 1);

    faux->repondre_a(faux->appels("Memory.simulatePressureNotification")[0]["id"], Value::object());
    tourner();
    EXPECT_EQ(rendus, 2);

    navigateur->liberer_la_memoire([&] { ++rendus; });
    tourner();
    EXPECT_EQ(rendus, 3);
    faux->mourir();
    tourner();
    EXPECT_EQ(rendus, 4);

    // Once the browser is gone, only the program's own.
    navigateur->liberer_la_memoire([&] { ++rendus; });
    tourner();
    EXPECT_EQ(rendus, 5);
    EXPECT_EQ(faux->appels("Memory.simulatePressureNotification").size(), 2u);
}

TEST_F(NavigateurFactice, LeNavigateurDetruitArreteLeProcessusSansPrevenirSonProprietaire) {
    int fermetures = 0;
    navigateur->sur_fermeture([&] { ++fermetures; });
    navigateur.reset();
    tourner();
    EXPECT_TRUE(faux->ferme);
    EXPECT_EQ(faux->arrets, 1);
    EXPECT_EQ(fermetures, 0);
}

TEST_F(NavigateurFactice, EvaluerEnveloppeLeScriptEtLitLesEchecsDuNavigateur) {
    Value reponse;
    faux->repondre = [&](const Value&) -> std::optional<Value> { return reponse; };
    struct Cas {
        const char* nom;
        const char* reponse;
        std::expected<Value, std::string> attendu;
    };
    const Cas cas[] = {
        {"une valeur", R"({"result":{"type":"string","value":"{\"a\":[1,2.5]}"}})",
         lire(R"({"a":[1,2.5]})")},
        {"une erreur lancée, sans sa pile",
         R"({"result":{"type":"object"},"exceptionDetails":{"text":"Uncaught (in promise) Error: x",
            "exception":{"type":"object","description":"TypeError: a.b is undefined\n    at <anonymous>:2:3"}}})",
         std::unexpected("eval « s… » : TypeError: a.b is undefined")},
        {"une valeur lancée",
         R"({"exceptionDetails":{"text":"Uncaught","exception":{"type":"number","value":42}}})",
         std::unexpected("eval « s… » : 42")},
        {"le seul texte de l'exception", R"({"exceptionDetails":{"text":"Uncaught"}})",
         std::unexpected("eval « s… » : Uncaught")},
        {"un résultat qui ne s'écrit pas", R"({"result":{"type":"undefined"}})",
         std::unexpected("eval « s… » : le résultat ne s'écrit pas en JSON")},
        {"un texte qui n'est pas du JSON", R"({"result":{"type":"string","value":"{"}})",
         std::unexpected("eval « s… » : " + json::parse("{").error().to_string())},
    };
    for (const auto& c : cas) {
        reponse = lire(c.reponse);
        auto r = executer(contexte, vue::evaluer(*navigateur, "s"));
        if (c.attendu) {
            ASSERT_TRUE(r) << c.nom << " : " << r.error();
            EXPECT_EQ(*r, *c.attendu) << c.nom;
        } else {
            ASSERT_FALSE(r) << c.nom;
            EXPECT_EQ(r.error(), c.attendu.error()) << c.nom;
        }
    }
    const auto envoye = faux->appels("Runtime.evaluate").back()["params"];
    EXPECT_EQ(
        envoye,
        lire(
            R"j({"awaitPromise":true,"expression":"(async()=>{\ns\n})().then(v=>JSON.stringify(v===undefined?null:v))","returnByValue":true})j"));
}

TEST(PhraseEchecEval, CoupeApres60CaracteresComptesDepuisLePremierNonBlanc) {
    const std::string soixante(60, 'a');
    struct Cas {
        std::string script;
        std::string debut;
    };
    const Cas cas[] = {
        {"x", "x"},
        {soixante, soixante},
        {soixante + "b", soixante},
        {"\n   \t" + soixante + "b", soixante},
        // Characters, not bytes: 59 "é" and one more.
        {std::string(" ") +
             [] {
                 std::string s;
                 for (int i = 0; i < 61; ++i)
                     s += "é";
                 return s;
             }(),
         [] {
             std::string s;
             for (int i = 0; i < 60; ++i)
                 s += "é";
             return s;
         }()},
        // A no-break space is white space too; a stray byte of the same value is not.
        {"\u00a0\u3000return 1", "return 1"},
        {"\xA0return 1", "\xA0return 1"},
        {"", ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(vue::phrase_echec_eval(c.script, "E"), "eval « " + c.debut + "… » : E")
            << c.script;
}

// The PDF arrives as a stream read in chunks, each in base64 on its own.
TEST_F(NavigateurFactice, ImprimerLitLeFluxParMorceauxEtEcritLeFichierEntier) {
    DomicileTemporaire domicile;
    const auto telechargements =
        domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Téléchargements");
    std::deque<Value> morceaux{lire(R"({"base64Encoded":true,"data":"JVBERi0x","eof":false})"),
                               lire(R"({"base64Encoded":true,"data":"LjQK","eof":false})"),
                               lire(R"({"base64Encoded":true,"data":"YQ==","eof":false})"),
                               lire(R"({"data":"fin","eof":true})")};
    faux->repondre = [&](const Value& m) -> std::optional<Value> {
        if (m["method"] == "Page.printToPDF")
            return Value{{"stream", "flux-1"}};
        if (m["method"] == "IO.read") {
            auto suivant = morceaux.front();
            morceaux.pop_front();
            return suivant;
        }
        return Value::object();
    };
    auto chemin = executer(contexte, vue::imprimer_pdf(*navigateur, "devis n°1.pdf"));
    ASSERT_TRUE(chemin) << chemin.error();
    EXPECT_EQ(*chemin, (telechargements / "devis n°1.pdf").string());
    std::ifstream f(*chemin);
    std::stringstream contenu;
    contenu << f.rdbuf();
    EXPECT_EQ(contenu.str(), "%PDF-1.4\nafin");

    EXPECT_EQ(faux->appels("Page.printToPDF").at(0)["params"],
              lire(R"({"marginBottom":0,"marginLeft":0,"marginRight":0,"marginTop":0,
                       "paperHeight":11.69,"paperWidth":8.27,"preferCSSPageSize":false,
                       "printBackground":true,"transferMode":"ReturnAsStream"})"));
    EXPECT_EQ(faux->appels("IO.read").size(), 4u);
    EXPECT_EQ(faux->appels("IO.close").at(0)["params"], lire(R"({"handle":"flux-1"})"));
}

TEST_F(NavigateurFactice, ImprimerDonneLaPhraseDeChaqueEchec) {
    DomicileTemporaire domicile;
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    const auto erreur = lire(R"({"code":-32000,"message":"Printing failed"})");
    struct Cas {
        const char* nom;
        std::string fichier;
        std::function<std::optional<Value>(const Value&)> repondre;
        bool meurt_a_la_lecture;
        std::string attendu;
    };
    const auto imprime = [](const Value& m) -> std::optional<Value> {
        if (m["method"] == "Page.printToPDF")
            return Value{{"stream", "h"}};
        return std::nullopt;
    };
    std::vector<Cas> cas{
        {"nom avec une barre", "../evade.pdf", nullptr, false,
         "l'impression n'a pas démarré : nom de fichier refusé"},
        {"nom vide", "", nullptr, false, "l'impression n'a pas démarré : nom de fichier refusé"},
        {"nom avec un contrôle", "a\nb.pdf", nullptr, false,
         "l'impression n'a pas démarré : nom de fichier refusé"},
        {"le navigateur refuse", "a.pdf", nullptr, false,
         "l'impression n'a pas démarré : Printing failed (-32000)"},
        {"la lecture échoue", "a.pdf", imprime, false,
         "l'impression a échoué (Read failed (-32000))"},
        {"le navigateur meurt en cours", "a.pdf", imprime, true,
         "l'impression ne s'est jamais terminée"},
    };
    for (auto& c : cas) {
        SetUp();
        faux->repondre = [&](const Value& m) -> std::optional<Value> {
            if (c.repondre) {
                if (auto r = c.repondre(m))
                    return r;
                if (c.meurt_a_la_lecture) {
                    faux->mourir();
                    return std::nullopt;
                }
                faux->envoyer(Value{{"id", m["id"]},
                                    {"error", {{"code", -32000}, {"message", "Read failed"}}}});
                return std::nullopt;
            }
            faux->envoyer(Value{{"id", m["id"]}, {"error", erreur}});
            return std::nullopt;
        };
        auto r = executer(contexte, vue::imprimer_pdf(*navigateur, c.fichier));
        ASSERT_FALSE(r) << c.nom;
        EXPECT_EQ(r.error(), c.attendu) << c.nom;
    }
    EXPECT_TRUE(std::filesystem::is_empty(telechargements));
}

} // namespace

namespace {

// A browser's folder goes where its path leaves room for the sockets the browser makes under it (a
// socket's path holds 107 bytes): the temporary folder, else the runtime folder, else /tmp. With a
// TMPDIR of 35 characters or more, the browser could not start at all.
TEST(DossierNavigateur, LaOuLeCheminLaisseDeLaPlaceAuxSockets) {
    using Chemins = std::vector<std::filesystem::path>;
    const std::filesystem::path session = "/run/user/1000";
    const std::filesystem::path le_plus_long = "/" + std::string(28, 'x');
    const std::filesystem::path trop_long = "/" + std::string(29, 'x');
    const std::filesystem::path long200 = "/" + std::string(199, 'x');
    struct Cas {
        std::filesystem::path temporaire;
        std::optional<std::filesystem::path> execution;
        Chemins attendu;
    };
    const Cas cas[] = {
        {"/var/tmp", session, {"/var/tmp", session, "/tmp"}},
        {"/tmp", session, {"/tmp", session}},
        {le_plus_long, std::nullopt, {le_plus_long, "/tmp"}},
        {trop_long, std::nullopt, {"/tmp"}},
        {long200, session, {session, "/tmp"}},
        {long200, long200, {"/tmp"}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(vue::parents_dossier_navigateur(c.temporaire, c.execution), c.attendu)
            << c.temporaire;
}

} // namespace
