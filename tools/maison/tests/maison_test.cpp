// The stand-in seen from a client: what it answers, its bearer check and each of its switches.
#include "essai_attente.hpp"
#include "maison.hpp"

#include "json/reader.hpp"
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ormelis::maison {
namespace {

constexpr const char* jeton = "jeton-de-test";

// Reads the file whole in binary mode, so that it can be compared byte for byte with what the
// server sends.
std::string lire(const std::filesystem::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

// A failed parse is recorded as a non-fatal failure and returns a default Value, so the test goes
// on to its own checks.
json::Value analyser(const std::string& texte) {
    auto valeur = json::parse(texte);
    EXPECT_TRUE(valeur.has_value()) << (valeur ? "" : valeur.error().to_string());
    return valeur ? *valeur : json::Value();
}

// Each test gets a fresh server from MAISON_DONNEES with one token and no rules, and a loopback
// client aimed at the port that server reports.
class MaisonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empty regles means no switch is active at the start. An empty attente gives no wait
        // function of the test's own.
        auto demarree = Maison::demarrer(
            {.donnees = MAISON_DONNEES, .jetons = {jeton}, .regles = {}, .attente = {}});
        ASSERT_TRUE(demarree.has_value()) << demarree.error();
        maison = std::move(*demarree);
        client = std::make_unique<httplib::Client>("127.0.0.1", maison->port());
        // The ten-second read limit keeps a server that never answers from hanging the test.
        client->set_read_timeout(std::chrono::seconds(10));
    }

    // Pass false to send no Authorization header at all, as the content files need.
    httplib::Result get(const std::string& chemin, bool avec_jeton = true) {
        httplib::Headers entetes;
        if (avec_jeton)
            entetes.emplace("Authorization", std::string("Bearer ") + jeton);
        return client->Get(chemin, entetes);
    }

    httplib::Result put(const std::string& chemin, const std::string& corps) {
        return client->Put(chemin, {{"Authorization", std::string("Bearer ") + jeton}}, corps,
                           "application/json");
    }

    // Posts a rule as form fields to the control endpoint. A refused rule records a fatal failure
    // that ends this helper.
    void regle(const httplib::Params& parametres) {
        auto res = client->Post("/controle/regle", parametres);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }

    // Starts the stand-in again with its slow switches waiting through `attente`.
    void redemarrer(std::function<void(std::chrono::milliseconds)> attente) {
        // The old server is destroyed before the new one is started, so the two never run at once.
        // The client is rebuilt for the port the new server reports.
        maison.reset();
        auto demarree = Maison::demarrer({.donnees = MAISON_DONNEES,
                                          .jetons = {jeton},
                                          .regles = {},
                                          .attente = std::move(attente)});
        ASSERT_TRUE(demarree.has_value()) << demarree.error();
        maison = std::move(*demarree);
        client = std::make_unique<httplib::Client>("127.0.0.1", maison->port());
        client->set_read_timeout(std::chrono::seconds(10));
    }

    // Owned by the fixture and replaced as a whole by redemarrer.
    std::unique_ptr<Maison> maison;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(MaisonTest, ListsTheTemplatesAndPiecesOfTheHousehold) {
    // Each case gives a list path, the JSON key that holds the list, and the ids in the order they
    // must come.
    for (auto [chemin, cle, ids] :
         {std::tuple{"/api/modele", "modeles",
                     std::vector<std::string>{"mdl-devis-renovation", "mdl-facture-situation",
                                              "mdl-avoir", "mdl-atelier", "mdl-cahier"}},
          std::tuple{"/api/document", "documents",
                     std::vector<std::string>{"DEV-2025-0142", "FAC-2025-0318", "AV-2025-0021"}}}) {
        auto res = get(chemin);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
        auto corps = analyser(res->body);
        ASSERT_TRUE(corps[cle].is_array()) << res->body;
        std::vector<std::string> lus;
        for (const auto& article : corps[cle]) {
            EXPECT_TRUE(article["name"].is_string());
            EXPECT_TRUE(article["type"].is_string());
            lus.push_back(article["id"].get<std::string>());
        }
        // Comparing whole vectors checks the order and the count as well as which ids are present.
        EXPECT_EQ(lus, ids);
    }
}

TEST_F(MaisonTest, ServesOnePieceAsItsTemplateWithIdAndData) {
    auto res = get("/api/document/DEV-2025-0142");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto piece = analyser(res->body);
    // A piece is served as its template (key, themeConfig, pages) with the piece's own id added.
    // Its "data" equals the sample piece file as parsed.
    EXPECT_EQ(piece["id"], "DEV-2025-0142");
    EXPECT_EQ(piece["key"], "devis-renovation");
    EXPECT_TRUE(piece["themeConfig"].is_object());
    ASSERT_TRUE(piece["pages"].is_array());
    EXPECT_EQ(piece["pages"][0]["id"], "page-garde");
    EXPECT_EQ(piece["data"],
              analyser(lire(std::filesystem::path(MAISON_DONNEES) / "demo-devis.json")));

    res = get("/api/modele/mdl-avoir");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto modele = analyser(res->body);
    EXPECT_EQ(modele["id"], "mdl-avoir");
    EXPECT_EQ(modele["key"], "avoir");
    // A template served on its own carries no data member.
    EXPECT_FALSE(modele.contains("data"));

    // An unknown piece id gives 404. A piece id asked for on the template path also gives 404,
    // since each path looks only among its own items.
    for (const char* inconnu : {"/api/document/DEV-9999", "/api/modele/DEV-2025-0142"}) {
        res = get(inconnu);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << inconnu;
    }
}

TEST_F(MaisonTest, ServesContentFilesByteForByteWithoutBearer) {
    for (const char* nom : {"default-quote.json", "demo-devis.json", "element-defaults.json",
                            "config-schema.json", "base-templates.json"}) {
        // Passing false here shows that content files are served without a bearer.
        auto res = get(std::string("/api/contenu/") + nom, false);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << nom;
        EXPECT_EQ(res->body, lire(std::filesystem::path(MAISON_DONNEES) / nom)) << nom;
    }
    // Only the content files: neither the household's manifest nor a path out of the folder.
    for (const char* nom : {"foyer.json", "modeles/avoir.json", "..%2Ffoyer.json", "absent.json"}) {
        auto res = get(std::string("/api/contenu/") + nom, false);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << nom;
    }
}

TEST_F(MaisonTest, RefusesAMissingOrWrongBearer) {
    // Each case gives the header to send (nothing when nullopt), the status expected, and the
    // autorisation value the journal must record.
    struct Cas {
        const char* nom;
        std::optional<std::string> entete;
        int statut;
        const char* autorisation;
    };
    const Cas cas[] = {
        {"none", std::nullopt, 401, "aucune"},
        {"wrong token", "Bearer autre-jeton", 401, "refusee"},
        {"scheme in lower case", "bearer jeton-de-test", 401, "refusee"},
        {"basic scheme", "Basic amV0b24tZGUtdGVzdA==", 401, "refusee"},
        {"empty token", "Bearer ", 401, "refusee"},
        {"right token", "Bearer jeton-de-test", 200, "valide"},
    };
    // Runs on a list path and on a piece path. remise clears the journal first, so the journal
    // then holds exactly this round's six requests.
    for (const char* chemin : {"/api/modele", "/api/document/FAC-2025-0318"}) {
        ASSERT_TRUE(maison->remise());
        for (const auto& c : cas) {
            httplib::Headers entetes;
            if (c.entete)
                entetes.emplace("Authorization", *c.entete);
            auto res = client->Get(chemin, entetes);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, c.statut) << chemin << ", " << c.nom;
        }
        auto journal = maison->journal();
        // The journal is in arrival order, one entry per request, so entry i matches case i.
        ASSERT_EQ(journal.size(), std::size(cas));
        for (std::size_t i = 0; i < journal.size(); ++i) {
            EXPECT_EQ(journal[i].autorisation, cas[i].autorisation) << cas[i].nom;
            // The logged target must never contain the token.
            EXPECT_EQ(journal[i].cible.find(jeton), std::string::npos);
        }
    }
    // A PUT is checked like a GET.
    auto res = client->Put("/api/modele/mdl-avoir", R"({"elements":[],"pageId":"page-avoir"})",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
}

TEST_F(MaisonTest, EachStatusSwitchAnswersItsStatusOnItsPathOnly) {
    // remise at the start of each round drops the previous round's rule, so only one status rule
    // is ever active.
    for (int statut : {401, 403, 404, 500}) {
        ASSERT_TRUE(maison->remise());
        regle({{"chemin", "/api/modele"}, {"statut", std::to_string(statut)}});
        auto res = get("/api/modele");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, statut);
        // The rule's path "/api/modele" does not match "/api/document", which still answers
        // normally.
        res = get("/api/document");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << "the other shelf is untouched";
    }
}

// A 204 that carried the error body was read by the client as the start of its next answer on
// the kept connection.
TEST_F(MaisonTest, NoContentSwitchSendsNoBodyAndTheConnectionServesOn) {
    // After the 204, a second request on the same client must read as its own 200. Any body sent
    // with the 204 would be left on the kept connection and corrupt that second answer.
    regle({{"chemin", "/api/modele"}, {"statut", "204"}});
    auto res = get("/api/modele");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(res->body, "");
    res = get("/api/document");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(MaisonTest, InvalidJsonSwitchAnswers200WithABodyThatDoesNotRead) {
    // illisible keeps the status at 200 but makes the body something that does not parse as JSON.
    regle({{"chemin", "/api/document"}, {"illisible", "1"}});
    auto res = get("/api/document");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(json::parse(res->body).has_value()) << res->body;
}

TEST_F(MaisonTest, BodySwitchGivesAnyAnswerSuchAsAnEmptyList) {
    // corps replaces the body word for word, here with a valid but empty list.
    regle({{"chemin", "/api/modele"}, {"corps", R"({"modeles":[]})"}});
    auto res = get("/api/modele");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"modeles":[]})");
}

// The delay goes through the stand-in's wait, held here until the test lets it go: no answer
// leaves while it is held, the normal one once it is over.
TEST_F(MaisonTest, SlowSwitchDelaysTheNormalAnswer) {
    // These are shared by the test thread and the server's wait callback. demandee records the
    // delay the server asked for, and relachee is what lets the wait end.
    std::mutex verrou;
    std::condition_variable signal;
    std::optional<std::chrono::milliseconds> demandee;
    bool relachee = false;
    // Instead of sleeping, the wait reports its delay, wakes the test, and blocks until the test
    // sets relachee.
    redemarrer([&](std::chrono::milliseconds delai) {
        std::unique_lock attente(verrou);
        demandee = delai;
        signal.notify_all();
        signal.wait(attente, [&] { return relachee; });
    });
    regle({{"chemin", "/api/contenu/*"}, {"delai", "400"}});
    std::atomic<bool> repondu = false;
    std::optional<httplib::Result> res;
    // The request runs on its own thread because it does not return while its answer is held.
    std::thread lent([&] {
        res.emplace(get("/api/contenu/demo-devis.json", false));
        repondu = true;
    });
    bool tenue = false;
    {
        std::unique_lock attente(verrou);
        // Waits at most limite_par_defaut for the server to enter its wait. relachee is set
        // whether or not that happened, so neither the thread nor the server is left blocked.
        tenue = signal.wait_for(attente, essai::limite_par_defaut,
                                [&] { return demandee.has_value(); });
        if (tenue) {
            EXPECT_EQ(*demandee, std::chrono::milliseconds(400));
            EXPECT_EQ(maison->reponses_retenues(), 1U);
            EXPECT_FALSE(repondu) << "answered while its delay runs";
        }
        // relachee is set under the lock, before notify_all, so the woken callback is sure to see
        // it.
        relachee = true;
    }
    signal.notify_all();
    lent.join();
    ASSERT_TRUE(tenue) << "the slow switch never waited";
    ASSERT_TRUE(res && *res);
    EXPECT_EQ((*res)->status, 200);
    EXPECT_EQ((*res)->body, lire(std::filesystem::path(MAISON_DONNEES) / "demo-devis.json"));
    EXPECT_EQ(maison->reponses_retenues(), 0U);
}

// A client that gives up sees no answer at all; the answer it gave up on is still held, until
// the stand-in stops.
TEST_F(MaisonTest, AClientThatGivesUpSeesNoAnswer) {
    // 600000 ms is ten minutes, far longer than the 100 ms read limit. The client therefore gives
    // up and Get returns an empty result.
    regle({{"chemin", "/api/contenu/*"}, {"delai", "600000"}});
    client->set_read_timeout(std::chrono::milliseconds(100));
    EXPECT_FALSE(get("/api/contenu/config-schema.json", false));
    // Even after the client has left, the answer is still counted as held.
    EXPECT_TRUE(essai::attendre_que([&] { return maison->reponses_retenues() == 1; }));
}

// Held answers go when the test says so, over the control endpoint, each with its normal answer;
// a later request waits out its delay again.
TEST_F(MaisonTest, ReleasingLetsTheHeldAnswersGo) {
    regle({{"chemin", "/api/contenu/*"}, {"delai", "600000"}});
    std::atomic<bool> fini = false;
    std::optional<httplib::Result> res;
    std::thread lent([&] {
        // This thread uses a client of its own with a ten-minute limit, so the fixture's client
        // stays free to post the release. The content path needs no bearer.
        httplib::Client attente("127.0.0.1", maison->port());
        attente.set_read_timeout(std::chrono::minutes(10));
        res.emplace(attente.Get("/api/contenu/demo-devis.json"));
        fini = true;
    });
    const bool retenue = essai::attendre_que([&] { return maison->reponses_retenues() == 1; });
    EXPECT_FALSE(fini) << "answered while its delay runs";
    // relacher sends the held answer on its way with its normal content, and join then returns
    // because the request has been answered.
    auto relache = client->Post("/controle/relacher");
    lent.join();
    ASSERT_TRUE(retenue) << "the slow switch never held the answer";
    ASSERT_TRUE(relache);
    EXPECT_EQ(relache->status, 200);
    ASSERT_TRUE(res && *res);
    EXPECT_EQ((*res)->status, 200);
    EXPECT_EQ((*res)->body, lire(std::filesystem::path(MAISON_DONNEES) / "demo-devis.json"));
    EXPECT_EQ(maison->reponses_retenues(), 0U);

    // The rule outlives the release, so a new request is held again and the 100 ms client gives up
    // on it.
    client->set_read_timeout(std::chrono::milliseconds(100));
    EXPECT_FALSE(get("/api/contenu/config-schema.json", false)) << "a new request is held again";
    EXPECT_TRUE(essai::attendre_que([&] { return maison->reponses_retenues() == 1; }));
}

// Stopping while an answer waits out a ten-minute delay: the stop ends the wait instead of
// waiting for it (if it did not, the test would hang until its own time limit).
TEST_F(MaisonTest, StoppingCutsASlowAnswerShort) {
    // The rule is added directly instead of over HTTP. lire_regle takes the same field names that
    // the control endpoint reads from the form.
    maison->ajouter_regle(*lire_regle({{"chemin", "/api/modele"}, {"delai", "600000"}}));
    client->set_read_timeout(std::chrono::minutes(10));
    std::atomic<bool> fini = false;
    // The result of get is dropped; all that matters is that the call returns once the server
    // stops.
    std::thread lent([this, &fini] {
        (void)get("/api/modele");
        fini = true;
    });
    const bool retenue = essai::attendre_que([&] { return maison->reponses_retenues() == 1; });
    EXPECT_FALSE(fini) << "answered while its delay runs";
    // arreter must end the ten-minute wait. Without that, the join below would block.
    maison->arreter();
    lent.join();
    EXPECT_TRUE(retenue) << "the slow switch never held the answer";
    EXPECT_EQ(maison->reponses_retenues(), 0U);
}

TEST_F(MaisonTest, RulesCountTheirAnswersAndTheNewestWins) {
    // Both rules match GET /api/modele. The newer one (403, fois=1) answers first and is then
    // spent, which leaves the broad 500 rule in force.
    regle({{"chemin", "/api/*"}, {"statut", "500"}});
    regle({{"chemin", "/api/modele"}, {"methode", "GET"}, {"statut", "403"}, {"fois", "1"}});
    auto res = get("/api/modele");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    res = get("/api/modele");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500) << "the counted rule is spent, the broad one remains";

    // remise drops every rule, so the normal 200 answer comes back.
    ASSERT_EQ(client->Post("/controle/remise")->status, 200);
    res = get("/api/modele");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(MaisonTest, RefusesMalformedRules) {
    // In order, these are refused: no path, a path without a leading slash, no effect given,
    // statuses 99 and 600, a status written with letter O's, a negative delay, a method the rules
    // do not take, and an unknown field name.
    const httplib::Params mauvaises[] = {
        {{"statut", "500"}},
        {{"chemin", "api/modele"}, {"statut", "500"}},
        {{"chemin", "/api/modele"}},
        {{"chemin", "/api/modele"}, {"statut", "99"}},
        {{"chemin", "/api/modele"}, {"statut", "600"}},
        {{"chemin", "/api/modele"}, {"statut", "5OO"}},
        {{"chemin", "/api/modele"}, {"delai", "-1"}},
        {{"chemin", "/api/modele"}, {"methode", "DELETE"}, {"statut", "500"}},
        {{"chemin", "/api/modele"}, {"statuts", "500"}},
    };
    for (const auto& parametres : mauvaises) {
        auto res = client->Post("/controle/regle", parametres);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << res->body;
    }
    // None of the refused rules was added, so the normal answer is unchanged.
    auto res = get("/api/modele");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(MaisonTest, SavedPageShowsAtTheNextGetUntilTheReset) {
    // The body holds one text element for "page-detail", which is the piece's second page.
    const std::string corps =
        R"({"elements":[{"id":"x","type":"text","x":1.0,"y":2.0,"w":3.0,"h":4.0}],"pageId":"page-detail"})";
    auto res = put("/api/document/DEV-2025-0142", corps);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_TRUE(analyser(res->body)["updatedAt"].is_string());

    // When read back, page 1 holds exactly the elements that were sent, while pages 0 and 2 still
    // equal those in default-quote.json.
    auto piece = analyser(get("/api/document/DEV-2025-0142")->body);
    EXPECT_EQ(piece["pages"][1]["elements"], analyser(corps)["elements"]);
    auto origine = analyser(lire(std::filesystem::path(MAISON_DONNEES) / "default-quote.json"));
    EXPECT_EQ(piece["pages"][0], origine["pages"][0]) << "the other pages are untouched";
    EXPECT_EQ(piece["pages"][2], origine["pages"][2]) << "the other pages are untouched";
    // The template served on its own keeps its elements: each piece holds its own copy.
    auto modele = analyser(get("/api/modele/mdl-devis-renovation")->body);
    EXPECT_NE(modele["pages"][1]["elements"], analyser(corps)["elements"]);

    // The journal is in arrival order, so its front entry is the PUT, the first request of this
    // test, with its body kept exactly as sent.
    auto journal = maison->journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front().methode, "PUT");
    EXPECT_EQ(journal.front().corps, corps);

    // remise also drops saved pages, so the piece's second page goes back to the template's own
    // elements.
    ASSERT_TRUE(maison->remise());
    piece = analyser(get("/api/document/DEV-2025-0142")->body);
    EXPECT_NE(piece["pages"][1]["elements"], analyser(corps)["elements"]);
}

TEST_F(MaisonTest, RefusesSavesItCannotPlace) {
    struct Cas {
        const char* chemin;
        const char* corps;
        int statut;
    };
    // These give 404: an unknown piece and an unknown page. These give 400: a pageId that is not a
    // string, elements that are not an array, missing elements, JSON cut short, and a non-object
    // body on a template.
    const Cas cas[] = {
        {"/api/document/DEV-9999", R"({"elements":[],"pageId":"page-detail"})", 404},
        {"/api/document/DEV-2025-0142", R"({"elements":[],"pageId":"page-absente"})", 404},
        {"/api/document/DEV-2025-0142", R"({"elements":[],"pageId":7})", 400},
        {"/api/document/DEV-2025-0142", R"({"elements":{},"pageId":"page-detail"})", 400},
        {"/api/document/DEV-2025-0142", R"({"pageId":"page-detail"})", 400},
        {"/api/document/DEV-2025-0142", R"({"elements":[],"pageId":"page-detail")", 400},
        {"/api/modele/mdl-avoir", R"([])", 400},
    };
    for (const auto& c : cas) {
        auto res = put(c.chemin, c.corps);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.statut) << c.chemin << " " << c.corps;
    }
}

// The editor's side of pairing: the verifier and S256 challenge of RFC 7636, appendix B.
struct Appairage {
    // The exchange must be given verificateur, while the pairing page is given defi.
    std::string verificateur = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    std::string defi = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
};

// Returns the value after the first "key=" up to the next '&' or the end, or empty when the key is
// absent. Example: in "...?code=ab&state=s", the key "state" gives "s", because find('&') returns
// npos and substr then takes the rest.
std::string parametre(const std::string& url, const std::string& cle) {
    auto debut = url.find(cle + "=");
    if (debut == std::string::npos)
        return {};
    debut += cle.size() + 1;
    return url.substr(debut, url.find('&', debut) - debut);
}

TEST_F(MaisonTest, PairingPageRedirectsToTheListenerAndTheCodeBuysAToken) {
    Appairage a;
    ASSERT_EQ(a.defi.size(), 43u);
    // The pairing page takes the listener's port, a state, the challenge and a percent-encoded
    // name. It answers with a redirect to that port on loopback.
    auto res = client->Get("/fr/device?port=41234&state=0123abcd&challenge=" + a.defi +
                           "&name=Poste%20de%20Zo%C3%A9");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 302);
    std::string lieu = res->get_header_value("Location");
    EXPECT_TRUE(lieu.starts_with("http://127.0.0.1:41234/callback?code=")) << lieu;
    EXPECT_EQ(parametre(lieu, "state"), "0123abcd");
    std::string code = parametre(lieu, "code");
    ASSERT_FALSE(code.empty());
    // The code holds only letters, digits, '-' and '_', so it can travel in a URL without
    // escaping.
    EXPECT_EQ(
        code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);

    // The code and the verifier are exchanged for a session token, which the next request uses as
    // its bearer.
    res = client->Post("/api/device/exchange",
                       R"({"code":")" + code + R"(","code_verifier":")" + a.verificateur + R"("})",
                       "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    auto echange = analyser(res->body);
    EXPECT_EQ(echange["org"], "Maison Rivaud");
    std::string session = echange["sessionToken"].get<std::string>();

    res = client->Get("/api/modele", {{"Authorization", "Bearer " + session}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    // A code is worth one exchange.
    res = client->Post("/api/device/exchange",
                       R"({"code":")" + code + R"(","code_verifier":")" + a.verificateur + R"("})",
                       "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("invalid_code"), std::string::npos);

    // The journal keeps the name as the browser sent it.
    EXPECT_NE(maison->journal().front().cible.find("name=Poste%20de%20Zo%C3%A9"),
              std::string::npos);
}

TEST_F(MaisonTest, ExchangeRefusesAWrongVerifierAndAnUnknownCode) {
    Appairage a;
    auto res = client->Get("/fr/device?port=41234&state=s&challenge=" + a.defi + "&name=x");
    ASSERT_TRUE(res);
    std::string code = parametre(res->get_header_value("Location"), "code");

    struct Cas {
        std::string corps;
        int statut;
        const char* erreur;
    };
    // A wrong verifier (43 'b') is refused and spends the code, so the right verifier then fails
    // with invalid_code. A missing verifier or a body that is not JSON gives invalid_request.
    const Cas cas[] = {
        {R"({"code":")" + code + R"(","code_verifier":")" + std::string(43, 'b') + R"("})", 400,
         "invalid_verifier"},
        // The failed attempt spent the code.
        {R"({"code":")" + code + R"(","code_verifier":")" + a.verificateur + R"("})", 400,
         "invalid_code"},
        {R"({"code":"inconnu","code_verifier":")" + a.verificateur + R"("})", 400, "invalid_code"},
        {R"({"code":"inconnu"})", 400, "invalid_request"},
        {"pas du json", 400, "invalid_request"},
    };
    for (const auto& c : cas) {
        res = client->Post("/api/device/exchange", c.corps, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.statut) << c.corps;
        EXPECT_NE(res->body.find(c.erreur), std::string::npos) << res->body;
    }
}

TEST_F(MaisonTest, PairingPageRefusesAnIncompleteRequest) {
    Appairage a;
    // Each of these is refused with 400 and no redirect: port 0, port 70000 (beyond 16 bits), a
    // port with a letter, no state, no challenge, and a challenge that is too short.
    for (std::string requete :
         {"port=0&state=s&challenge=" + a.defi, "port=70000&state=s&challenge=" + a.defi,
          "port=12a&state=s&challenge=" + a.defi, "port=41234&challenge=" + a.defi,
          std::string("port=41234&state=s"), std::string("port=41234&state=s&challenge=court")}) {
        auto res = client->Get("/fr/device?" + requete);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << requete;
        EXPECT_FALSE(res->has_header("Location"));
    }
}

TEST_F(MaisonTest, PairingSwitchesGiveAWrongStateAndTheExchangeFailures) {
    Appairage a;
    // etat=faux makes the redirect carry a state different from the one that was sent.
    ASSERT_EQ(client->Post("/controle/appairage", httplib::Params{{"etat", "faux"}})->status, 200);
    auto res = client->Get("/fr/device?port=41234&state=abc&challenge=" + a.defi + "&name=x");
    ASSERT_TRUE(res);
    EXPECT_NE(parametre(res->get_header_value("Location"), "state"), "abc");

    // A rule can set the status, the body and the content type together, so the exchange can
    // answer with any error text.
    regle({{"chemin", "/api/device/exchange"},
           {"statut", "403"},
           {"corps", "Vexlo add-on"},
           {"type", "text/plain"}});
    res = client->Post("/api/device/exchange", "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(res->body, "Vexlo add-on");
}

// Sends these bytes as they are on a connection of their own and gives the answer's status
// code; -1 when no answer came.
int statut_brut(int port, const std::string& requete) {
    // A raw socket is used so the request bytes go out exactly as written, headers included.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // The 60-second receive limit ends the read loop if the server never closes the connection.
    timeval limite{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(static_cast<std::uint16_t>(port));
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reponse;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. Reading goes on until the server
    // closes, which the requests' "Connection: close" asks for.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0 &&
        ::send(fd, requete.data(), requete.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(requete.size())) {
        char tampon[512];
        for (ssize_t n; (n = ::recv(fd, tampon, sizeof tampon, 0)) > 0;)
            reponse.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // "HTTP/1.1 200 OK"
    if (reponse.size() < 12 || !reponse.starts_with("HTTP/1.1 "))
        return -1;
    return std::stoi(reponse.substr(9, 3));
}

// A POST without a body carries no Content-Length (curl -X POST does so): the switch was refused
// with 400 once the server gave up waiting for a body. A rule carrying a whole piece is a form
// of more than 8 KiB: it was refused with 413.
TEST_F(MaisonTest, ControlEndpointsTakeAPostWithoutBodyAndALongForm) {
    // A POST with no body and no Content-Length must still be answered, with etat read from the
    // query.
    EXPECT_EQ(statut_brut(maison->port(), "POST /controle/appairage?etat=faux HTTP/1.1\r\n"
                                          "Host: 127.0.0.1\r\nConnection: close\r\n\r\n"),
              200);
    Appairage a;
    auto res = client->Get("/fr/device?port=41234&state=abc&challenge=" + a.defi + "&name=x");
    ASSERT_TRUE(res);
    EXPECT_NE(parametre(res->get_header_value("Location"), "state"), "abc");
    // Without etat, the pairing switch is refused with 400.
    EXPECT_EQ(statut_brut(maison->port(), "POST /controle/appairage HTTP/1.1\r\n"
                                          "Host: 127.0.0.1\r\nConnection: close\r\n\r\n"),
              400);
    // remise undoes the wrong-state switch set above.
    EXPECT_EQ(statut_brut(maison->port(), "POST /controle/remise HTTP/1.1\r\n"
                                          "Host: 127.0.0.1\r\nConnection: close\r\n\r\n"),
              200);

    // 2000 entries of about fifty bytes each make a body of more than 64 KiB, checked just below,
    // which is sent as a single form field.
    std::string documents = R"({"documents":[)";
    for (int i = 0; i < 2000; ++i) {
        if (i > 0)
            documents += ',';
        documents += R"({"id":"d)";
        documents += std::to_string(i);
        documents += R"(","name":"Devis","type":"devis"})";
    }
    documents += "]}";
    ASSERT_GT(documents.size(), 64u * 1024);
    regle({{"chemin", "/api/document"}, {"corps", documents}});
    res = get("/api/document");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, documents);

    // Query and form together: the query's value is the one taken.
    res = client->Post("/controle/jeton?valeur=du-lien", httplib::Params{{"valeur", "du-corps"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(client->Get("/api/modele", {{"Authorization", "Bearer du-lien"}})->status, 200);
    EXPECT_EQ(client->Get("/api/modele", {{"Authorization", "Bearer du-corps"}})->status, 401);
}

// Kills the child if a failed assertion leaves before it was reaped.
struct Enfant {
    // -1 means there is no child left to kill or reap.
    pid_t pid = -1;
    ~Enfant() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The program itself, as `make run` and the end-to-end tests start it.
TEST(MaisonProgramme, PrintsItsOriginAndStopsOnSigterm) {
    // The child's stdout goes into the pipe, so the parent can read the first line, where the
    // program prints its address.
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    Enfant enfant;
    pid_t pid = enfant.pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(tube[1], 1);
        close(tube[0]);
        close(tube[1]);
        // execl returns only on failure. _exit(127) then ends the child without running the test's
        // code or its destructors.
        execl(MAISON_BINAIRE, MAISON_BINAIRE, "--jeton", "j", "--regle",
              "chemin=/api/document&statut=500", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tube[1]);
    std::string ligne;
    char c = 0;
    // Reads one byte at a time up to the first newline, so nothing beyond the first line is
    // consumed. End of file also ends the loop.
    while (read(tube[0], &c, 1) == 1 && c != '\n')
        ligne += c;
    close(tube[0]);
    ASSERT_TRUE(ligne.starts_with("maison: http://127.0.0.1:")) << ligne;
    // The port follows the printed prefix, and stoi stops at the first non-digit.
    int port = std::stoi(ligne.substr(std::string("maison: http://127.0.0.1:").size()));

    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/api/modele", {{"Authorization", "Bearer j"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    res = client.Get("/api/document", {{"Authorization", "Bearer j"}});
    ASSERT_TRUE(res);
    // --regle takes a rule in query form, so /api/document answers 500 from the start.
    EXPECT_EQ(res->status, 500);

    kill(pid, SIGTERM);
    int statut = 0;
    ASSERT_EQ(waitpid(pid, &statut, 0), pid);
    // The child has now been reaped, so Enfant's destructor must not signal it or wait for it
    // again.
    enfant.pid = -1;
    EXPECT_TRUE(WIFEXITED(statut));
    // SIGTERM must end in a normal exit with status 0.
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

} // namespace
} // namespace ormelis::maison
