// The household requests and the content files against the household stand-in: every outcome of
// the authorised request, the pass forgotten on 401 and 403, the opened piece, and the content
// files with their cached copies.

#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/contenu.hpp"
#include "plateforme/dossier_donnees.hpp"
#include "plateforme/echange.hpp"
#include "plateforme/requetes.hpp"
#include "ui/guarded_executor.hpp"

#include <asio/detached.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace ormelis::plateforme {
namespace {

namespace fs = std::filesystem;
using essai::attendre;
using essai::MaisonLancee;

constexpr std::string_view injoignable =
    "La maison ne répond pas : cet appareil est bien appairé, c'est la connexion qui manque. (";

// Each test gets a fresh temporary home from the base fixture and its own launched household,
// which accepts the token "jeton-essai"; a pass must be stored with appairer before any authorised
// request can leave.
class MaisonTest : public essai::EssaiEnDomicileTemporaire {
protected:
    void SetUp() override {
        // The household is launched first because its origin is only known once it runs; requests
        // read ORMELIS_ORIGINE on each call, so a test may point it elsewhere later, as the tests
        // on a bare server and the empty-origin tests do.
        maison_ =
            std::make_unique<MaisonLancee>(std::vector<std::string>{"--jeton", "jeton-essai"});
        ::setenv("ORMELIS_ORIGINE", maison_->origine().c_str(), 1);
    }
    void TearDown() override { maison_.reset(); }

    // The default token matches the one the household was launched with, so requests are accepted;
    // any other token, such as "jeton-revoque", is refused. On failure ASSERT_TRUE only returns
    // from this helper, and the calling test goes on.
    void appairer(std::string jeton = "jeton-essai") {
        ASSERT_TRUE(enregistrer_laissez_passer({std::move(jeton), "Maison Rivaud"}).has_value());
    }

    // Runs the authorised request to its end through attendre. With a body the request is sent as
    // a PUT (EnregistrementDUnePage and PutPorteJsonEtJeton check this); without one it is a GET.
    std::expected<std::string, ErreurRequete> requete(std::string chemin,
                                                      std::optional<std::string> corps = {}) {
        return attendre(requete_authentifiee(services, std::move(chemin), std::move(corps)));
    }

    // The services over a client of these settings, in place of the test's own.
    static Services services_curl(ReglagesHttp reglages) {
        // The factory builds a new ClientCurl from the captured settings on each call, and passes
        // a creation failure on as its error string instead of a client.
        return essai::services_essai(
            [reglages]() -> std::expected<std::unique_ptr<ClientHttp>, std::string> {
                auto c = ClientCurl::creer(reglages);
                if (!c)
                    return std::unexpected(c.error());
                return std::unique_ptr<ClientHttp>(std::move(*c));
            });
    }

    // The cached copy of a content file sits under the data folder in "contenu". cache("") ends in
    // a separator, so its parent_path() is the "contenu" folder itself, which tests create before
    // writing an old copy.
    fs::path cache(std::string_view nom) const {
        return domicile.dossier_donnees() / "contenu" / nom;
    }

    std::unique_ptr<MaisonLancee> maison_;
    // Made for each test: the shared client and its kept connection go with the test.
    Services services = essai::services_essai();
};

// Tests that talk to the launched household begin with this; tests on a bare server do without it.
#define EXIGER_MAISON() ORMELIS_EXIGER_MAISON(*maison_)

// Without a stored pass the request fails as having no session, and the empty journal shows
// nothing reached the household.
TEST_F(MaisonTest, SansLaissezPasserRienNePart) {
    EXIGER_MAISON();
    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ErreurRequete::sans_session());
    EXPECT_TRUE(maison_->journal().empty());
}

TEST_F(MaisonTest, ListeAvecLeJetonDuLaissezPasser) {
    EXIGER_MAISON();
    appairer();
    auto r = requete("/api/modele");
    ASSERT_TRUE(r.has_value()) << r.error().message;
    auto liste = json::parse(*r);
    ASSERT_TRUE(liste.has_value());
    EXPECT_FALSE((*liste)["modeles"].empty());
    const auto journal = maison_->journal();
    // Exactly one entry: listing took one round trip, and the household saw the stored token as
    // valid.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["methode"], "GET");
    EXPECT_EQ(journal[0]["cible"], "/api/modele");
    EXPECT_EQ(journal[0]["autorisation"], "valide");
}

// Each row of the failure table: the answer the household gives, what the caller sees, and
// whether the pass survives.
TEST_F(MaisonTest, TableDesEchecs) {
    EXIGER_MAISON();
    struct Cas {
        std::string regle; // empty: the household's own answer
        std::string chemin;
        std::optional<std::string> message; // nothing: SansSession
        bool passe_gardee;
    };
    // Only 401 and 403 are read as a refused session, which forgets the pass. Every other failing
    // status becomes the text "HTTP <code> <reason>" and keeps the pass; 418 shows how a status
    // with no known reason is worded.
    const Cas cas[] = {
        {"chemin=/api/modele&statut=401", "/api/modele", std::nullopt, false},
        {"chemin=/api/modele&statut=403", "/api/modele", std::nullopt, false},
        {"chemin=/api/modele&statut=404", "/api/modele", "HTTP 404 Not Found", true},
        {"chemin=/api/document&statut=500", "/api/document", "HTTP 500 Internal Server Error",
         true},
        {"chemin=/api/document&statut=503", "/api/document", "HTTP 503 Service Unavailable", true},
        {"chemin=/api/modele&statut=418", "/api/modele", "HTTP 418 <unknown status code>", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.regle + " " + c.chemin);
        // The household is reset between rows so that no rule from the previous row is still in
        // force, and the pass is stored again because the 401 and 403 rows delete it.
        ASSERT_EQ(maison_->controle("POST", "/controle/remise", "").statut, 200);
        appairer();
        if (!c.regle.empty())
            maison_->regle(c.regle);
        auto r = requete(c.chemin);
        ASSERT_FALSE(r.has_value());
        if (c.message)
            EXPECT_EQ(r.error(), ErreurRequete::texte(*c.message));
        else
            EXPECT_EQ(r.error(), ErreurRequete::sans_session());
        // The pass file is checked on disk, not only through the error, because the rows differ
        // exactly in whether it survives.
        EXPECT_EQ(lire_laissez_passer().has_value(), c.passe_gardee);
    }
}

// A token the household does not accept is treated like a 401 or 403: the pass file under
// session/laissez-passer is removed.
TEST_F(MaisonTest, JetonRefuseParLaMaisonOublieLAppareil) {
    EXIGER_MAISON();
    appairer("jeton-revoque");
    auto r = requete("/api/document");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().est_sans_session());
    EXPECT_FALSE(fs::exists(domicile.dossier_donnees() / "session" / "laissez-passer"));
    // The next request does not even leave.
    EXPECT_TRUE(
        attendre(requete_authentifiee(services, "/api/document")).error().est_sans_session());
    // Still one journal entry: once the pass is gone, the second request is stopped before it
    // leaves the device.
    EXPECT_EQ(maison_->journal().size(), 1u);
}

// With the household stopped, the failure is a connection failure and not a refusal, so the error
// is a plain message and the pass is kept.
TEST_F(MaisonTest, MaisonInjoignable) {
    EXIGER_MAISON();
    appairer();
    maison_->arreter();
    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().genre, ErreurRequete::Genre::Message);
    EXPECT_TRUE(r.error().message.starts_with(injoignable)) << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with(")"));
    // The length check proves that some cause text sits between the fixed prefix and the closing
    // parenthesis.
    EXPECT_GT(r.error().message.size(), injoignable.size() + 1);
    EXPECT_TRUE(lire_laissez_passer().has_value());
}

// An origin that is set but empty is used as it is, as the origin tests check, so the request
// fails as unreachable instead of falling back to a built-in address.
TEST_F(MaisonTest, OrigineVide) {
    EXIGER_MAISON();
    appairer();
    ::setenv("ORMELIS_ORIGINE", "", 1);
    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().message.starts_with(injoignable)) << r.error().message;
}

TEST_F(MaisonTest, ReponseLenteAbandonnee) {
    EXIGER_MAISON();
    // The client is given a one-second slow-response limit, so the test ends in about a second.
    services = services_curl({.lenteur = std::chrono::milliseconds(1000)});
    appairer();
    // Held for ten minutes: the client's own limit is what ends the wait.
    maison_->regle("chemin=/api/modele&delai=600000");
    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().message.starts_with(injoignable)) << r.error().message;
}

// A household that trickles its answer, one byte every 100 ms, stays above the low-speed limit
// for as long as it likes: the exchange's deadline (injected short here) ends the wait, with the
// connection's message and the transfer library's own text, for the authorised request and for a
// content file alike.
TEST_F(MaisonTest, MaisonGoutteAGoutteArreteeParLEcheance) {
    // At one byte every 100 ms, the 100000-byte body would need about 10000 seconds; the 400 ms
    // total deadline set below is what ends the transfer.
    essai::ServeurBrut serveur(
        [](const std::string&) {
            return "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, ' ');
        },
        essai::ServeurBrut::Connexion::Fermer, std::chrono::milliseconds(100));
    ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
    services = services_curl({.total = std::chrono::milliseconds(400)});
    appairer();

    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().genre, ErreurRequete::Genre::Message);
    EXPECT_TRUE(r.error().message.starts_with(injoignable)) << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with(")"));
    EXPECT_GT(r.error().message.size(), injoignable.size() + 1);
    // A deadline is a connection failure, so the pass survives it.
    EXPECT_TRUE(lire_laissez_passer().has_value());

    // No cached copy exists in this fresh home, so the content error is the file name, the cause,
    // and " (aucune copie locale)".
    auto contenu = attendre(telecharger_contenu(services, "config-schema.json"));
    ASSERT_FALSE(contenu.has_value());
    EXPECT_TRUE(contenu.error().starts_with("config-schema.json: ")) << contenu.error();
    EXPECT_TRUE(contenu.error().ends_with(" (aucune copie locale)")) << contenu.error();
}

// A body that does not parse is still a success: parsing is left to the caller.
TEST_F(MaisonTest, CorpsIllisibleRenduTelQuel) {
    EXIGER_MAISON();
    appairer();
    maison_->regle("chemin=/api/modele&illisible=1");
    auto r = requete("/api/modele");
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_FALSE(json::parse(*r).has_value());
}

// The rule's body is percent-encoded as a quoted word ending in a lone byte that is not valid
// UTF-8. The request returns it with that byte replaced by the three-byte replacement sequence, so
// the result is always valid text.
TEST_F(MaisonTest, CorpsNonUtf8Remplace) {
    EXIGER_MAISON();
    appairer();
    maison_->regle("chemin=/api/modele&corps=%22caf%E9%22");
    auto r = requete("/api/modele");
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(*r, "\"caf\xEF\xBF\xBD\"");
}

// The first page's id is taken from the loaded model, and the save sends that page with no
// elements; the reload must then show the page empty.
TEST_F(MaisonTest, EnregistrementDUnePage) {
    EXIGER_MAISON();
    appairer();
    auto modele = attendre(charger_cible(services, Cible::modele("mdl-avoir")));
    ASSERT_TRUE(modele.has_value()) << modele.error().message;
    auto valeur = json::parse(*modele);
    ASSERT_TRUE(valeur.has_value());
    const auto& page = (*valeur)["pages"][0];
    const std::string corps = json::write_compact(
        json::Value{{"elements", json::Value::array()}, {"pageId", page["id"]}});
    auto r = requete("/api/modele/mdl-avoir", corps);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    const auto journal = maison_->journal();
    // Entry 0 is the GET that loaded the model, and entry 1 is the save. The journal is read
    // before the reload, so the reload does not count here.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1]["methode"], "PUT");
    EXPECT_EQ(journal[1]["corps"], corps);
    auto relu = json::parse(*attendre(charger_cible(services, Cible::modele("mdl-avoir"))));
    EXPECT_TRUE((*relu)["pages"][0]["elements"].empty());
}

TEST_F(MaisonTest, PutPorteJsonEtJeton) {
    // The stand-in keeps no headers: a bare server shows the request as it left.
    essai::ServeurBrut serveur(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"; });
    ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
    // The bare server checks no token, so any token will do; only its place in the Authorization
    // header is checked.
    appairer("jeton-brut");
    auto r = requete("/api/document/d1", "{\"elements\":[],\"pageId\":\"p\"}");
    ASSERT_TRUE(r.has_value()) << r.error().message;
    const auto requetes = serveur.requetes();
    ASSERT_EQ(requetes.size(), 1u);
    EXPECT_TRUE(requetes[0].starts_with("PUT /api/document/d1 HTTP/1.1\r\n"));
    EXPECT_NE(requetes[0].find("\r\nAuthorization: Bearer jeton-brut\r\n"), std::string::npos);
    EXPECT_NE(requetes[0].find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    // The JSON body follows the blank line that ends the headers, sent unchanged.
    EXPECT_TRUE(requetes[0].ends_with("\r\n\r\n{\"elements\":[],\"pageId\":\"p\"}"));
}

// The body is shorter than its Content-Length. The household was reached, so the error is the
// transfer library's text alone, without the unreachable prefix.
TEST_F(MaisonTest, CorpsCoupeDonneLeTexteDuClientSeul) {
    essai::ServeurBrut serveur([](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"modeles\":";
    });
    ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
    appairer();
    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().genre, ErreurRequete::Genre::Message);
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_FALSE(r.error().message.starts_with("La maison")) << r.error().message;
}

// An answer past the client's bound (injected small): each request ends with the message that
// names it, alone, and no cached copy is replaced by a part of it. The pairing exchange says it
// too, whatever the status: a body cut at the bound is neither a web page nor a refusal.
TEST_F(MaisonTest, ReponseAuDelaDeLaBorneDitLaBorne) {
    ReglagesHttp reglages;
    reglages.corps_max = 4096;
    // This is the exact message a 4096-byte bound produces; every request here must end with it.
    const std::string trop = texte_corps_trop_grand(4096);
    // With status 400 only the pairing exchange is tried: the body cut at the bound has to be
    // reported as such whatever the status, and the remaining requests need a 200.
    for (const int statut : {200, 400}) {
        SCOPED_TRACE(statut);
        essai::ServeurBrut serveur([statut](const std::string&) {
            return "HTTP/1.1 " + std::to_string(statut) +
                   " X\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"a\":\"" +
                   std::string(10'000, 'x') + "\"}";
        });
        ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
        ::setenv("ORMELIS_MAISON", serveur.origine().c_str(), 1);
        // The client is rebuilt for each status so that it uses the 4096-byte bound.
        services = services_curl(reglages);
        EXPECT_EQ(attendre(echanger_code(services, "c0de", std::string(64, 'v'))),
                  std::unexpected(trop));
        if (statut != 200)
            continue;
        appairer();
        EXPECT_EQ(requete("/api/modele"), std::unexpected(ErreurRequete::texte(trop)));
        // The old copy of demo-devis.json must come back unchanged. base-templates.json has no
        // copy, so its error carries the bound text.
        fs::create_directories(cache("").parent_path());
        std::ofstream(cache("demo-devis.json")) << "{\"ancien\":true}";
        EXPECT_EQ(attendre(telecharger_contenu(services, "demo-devis.json")),
                  std::string("{\"ancien\":true}"));
        EXPECT_EQ(attendre(telecharger_contenu(services, "base-templates.json")),
                  std::unexpected("base-templates.json: " + trop + " (aucune copie locale)"));
    }
}

// This test runs without the household: the token is refused to a non-local host over plain http
// before any connection is tried, and the reason is worded inside the unreachable message.
TEST_F(MaisonTest, JetonJamaisEnClairVersUnHoteDistant) {
    appairer("jeton-a-garder");
    ::setenv("ORMELIS_ORIGINE", "http://0.0.0.0:1", 1);
    auto r = requete("/api/modele");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message,
              std::string(injoignable) +
                  "jeton de session non envoyé : connexion non chiffrée vers 0.0.0.0)");
}

TEST_F(MaisonTest, CibleEnUnSeulSegment) {
    // The request lines as they leave, before any server decodes them.
    essai::ServeurBrut serveur(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"; });
    ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
    appairer();
    // Each id must become a single path segment. "." and ".." are fully encoded so that no path
    // resolution can apply, the slash and backslash become %2F and %5C, unreserved characters such
    // as . ~ _ - are kept, and é is sent as its encoded UTF-8 bytes.
    const std::pair<Cible, std::string> cas[] = {
        {Cible::modele("mdl-devis-renovation"), "/api/modele/mdl-devis-renovation"},
        {Cible::document("DEV-2025-0142"), "/api/document/DEV-2025-0142"},
        {Cible::modele("v1.2~b_c"), "/api/modele/v1.2~b_c"},
        {Cible::modele("../document"), "/api/modele/..%2Fdocument"},
        {Cible::document(".."), "/api/document/%2E%2E"},
        {Cible::document("."), "/api/document/%2E"},
        {Cible::document("a b?c#d%e"), "/api/document/a%20b%3Fc%23d%25e"},
        {Cible::modele("a\\b"), "/api/modele/a%5Cb"},
        {Cible::modele("é"), "/api/modele/%C3%A9"},
    };
    for (const auto& [cible, chemin] : cas) {
        EXPECT_EQ(chemin_cible(cible), chemin);
        auto r = attendre(charger_cible(services, cible));
        EXPECT_TRUE(r.has_value()) << chemin;
    }
    const auto requetes = serveur.requetes();
    // One request per case and in the same order, so case i can be matched with request i.
    ASSERT_EQ(requetes.size(), std::size(cas));
    for (std::size_t i = 0; i < std::size(cas); ++i)
        EXPECT_TRUE(requetes[i].starts_with("GET " + cas[i].second + " HTTP/1.1\r\n"))
            << requetes[i];
}

TEST_F(MaisonTest, PieceOuverteDepuisLaMaison) {
    EXIGER_MAISON();
    appairer();
    auto devis = attendre(charger_cible(services, Cible::document("DEV-2025-0142")));
    ASSERT_TRUE(devis.has_value()) << devis.error().message;
    // The document body holds a "data" member; the dereference relies on the parse succeeding.
    EXPECT_TRUE(json::parse(*devis)->contains("data"));
    auto inconnu = attendre(charger_cible(services, Cible::modele("inconnu")));
    // A missing model gives the plain 404 text, not a refused session.
    EXPECT_EQ(inconnu.error(), ErreurRequete::texte("HTTP 404 Not Found"));
}

TEST_F(MaisonTest, TacheRepriseSurSonFil) {
    EXIGER_MAISON();
    appairer();
    std::thread::id ouvrier;
    services = essai::services_essai(
        [&ouvrier]() -> std::expected<std::unique_ptr<ClientHttp>, std::string> {
            // The wrapper records which thread performs the transfer and then hands it to a real
            // client built with default settings.
            struct Espion final : ClientHttp {
                std::unique_ptr<ClientCurl> vrai;
                std::thread::id* fil;
                std::expected<ReponseHttp, ErreurHttp> envoyer(const RequeteHttp& r) override {
                    *fil = std::this_thread::get_id();
                    return vrai->envoyer(r);
                }
            };
            auto e = std::make_unique<Espion>();
            e->vrai = std::move(*ClientCurl::creer());
            e->fil = &ouvrier;
            return e;
        });
    // The Services are taken by value so that the coroutine frame owns its own copy for as long as
    // it waits.
    auto tache = [](Services s, std::thread::id* repris) -> asio::awaitable<bool> {
        auto r = co_await requete_authentifiee(std::move(s), "/api/modele");
        *repris = std::this_thread::get_id();
        co_return r.has_value();
    };
    std::thread::id repris;
    EXPECT_TRUE(attendre(tache(services, &repris)));
    // The transfer ran on a worker thread, but the task resumed on the thread that was waiting in
    // attendre.
    EXPECT_EQ(repris, std::this_thread::get_id());
    EXPECT_NE(ouvrier, std::thread::id());
    EXPECT_NE(ouvrier, std::this_thread::get_id());
}

// A screen that goes away while its request is in flight: its task is never resumed (nothing it
// would write can land), its frame is freed, and the main loop is not held once the exchange ends.
TEST_F(MaisonTest, TacheAbandonneeJamaisReprise) {
    essai::ServeurBrut serveur([](const std::string&) {
        // The answer is held for 300 ms, so the exchange is still in flight when the lifetime is
        // marked dead.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    });
    ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
    appairer();

    asio::io_context principal;
    auto vie = std::make_shared<ui::Lifetime>();
    // Work posted through this executor is tied to the lifetime object, which the test switches
    // off below.
    ui::GuardedExecutor executeur(principal.get_executor(), vie);
    // Its destructor sets the flag, so the flag shows that the coroutine frame was destroyed.
    struct Temoin {
        bool* detruit;
        ~Temoin() { *detruit = true; }
    };
    bool repris = false;
    bool frame_liberee = false;
    auto tache = [](Services s, bool* r, bool* d) -> asio::awaitable<void> {
        Temoin temoin{d};
        (void)co_await requete_authentifiee(std::move(s), "/api/modele");
        *r = true;
    };
    asio::co_spawn(asio::any_io_executor(executeur), tache(services, &repris, &frame_liberee),
                   asio::detached);
    // The task starts and leaves its exchange with the workers; then its screen is dropped.
    principal.poll();
    vie->alive = false;
    // run() returns once no work is left: the completion arrives, the task is not resumed on the
    // dead lifetime, and the loop ends.
    principal.run();
    EXPECT_FALSE(repris);
    EXPECT_TRUE(frame_liberee);
    // The request did leave; only the resumption was withheld.
    EXPECT_EQ(serveur.requetes().size(), 1u);
}

// ---- Content files ----

TEST_F(MaisonTest, ContenuTelechargeEtGarde) {
    EXIGER_MAISON();
    auto r = attendre(telecharger_contenu(services, "config-schema.json"));
    ASSERT_TRUE(r.has_value()) << r.error();
    // A successful download writes a cached copy that is identical to the returned body.
    EXPECT_EQ(essai::lire(cache("config-schema.json")), *r);
    // Public: no token, even with a pass stored.
    appairer();
    (void)attendre(telecharger_contenu(services, "demo-devis.json"));
    // This loop covers both downloads, the one after pairing included: content files are fetched
    // without any Authorization.
    for (const auto& trace : maison_->journal())
        EXPECT_EQ(trace["autorisation"], "aucune");
}

TEST_F(MaisonTest, ContenuServiDeLaCopieQuandLaMaisonTombe) {
    EXIGER_MAISON();
    auto premier = attendre(telecharger_contenu(services, "element-defaults.json"));
    ASSERT_TRUE(premier.has_value()) << premier.error();
    maison_->arreter();
    auto second = attendre(telecharger_contenu(services, "element-defaults.json"));
    ASSERT_TRUE(second.has_value()) << second.error();
    // Once the household is stopped, the second call returns the copy written by the first one.
    EXPECT_EQ(*second, *premier);
}

TEST_F(MaisonTest, UnEchecNEcrasePasLaCopie) {
    EXIGER_MAISON();
    auto bon = attendre(telecharger_contenu(services, "base-templates.json"));
    ASSERT_TRUE(bon.has_value()) << bon.error();
    // Each of these failing answers — an error status, a missing file, or a bad gateway with an
    // unreadable body — must be served from the copy, and the file must stay byte for byte
    // unchanged.
    for (const std::string regle : {"statut=500", "statut=404", "illisible=1&statut=502"}) {
        SCOPED_TRACE(regle);
        maison_->regle("chemin=/api/contenu/base-templates.json&fois=1&" + regle);
        auto r = attendre(telecharger_contenu(services, "base-templates.json"));
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(*r, *bon);
        EXPECT_EQ(essai::lire(cache("base-templates.json")), *bon);
    }
}

// The truncated 200 is treated as a failure: the old copy is returned, and the file is not
// replaced by the partial body.
TEST_F(MaisonTest, UnTelechargementCoupeNEcrasePasLaCopie) {
    fs::create_directories(cache("").parent_path());
    std::ofstream(cache("demo-devis.json")) << "{\"ancien\":true}";
    essai::ServeurBrut serveur([](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"nouveau\":";
    });
    ::setenv("ORMELIS_ORIGINE", serveur.origine().c_str(), 1);
    auto r = attendre(telecharger_contenu(services, "demo-devis.json"));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, "{\"ancien\":true}");
    EXPECT_EQ(essai::lire(cache("demo-devis.json")), "{\"ancien\":true}");
}

// An empty body is a valid answer: it replaces the copy with a zero-byte file and is returned as
// "".
TEST_F(MaisonTest, CorpsVideRemplaceLaCopie) {
    EXIGER_MAISON();
    ASSERT_TRUE(attendre(telecharger_contenu(services, "demo-devis.json")).has_value());
    maison_->regle("chemin=/api/contenu/demo-devis.json&corps=");
    auto r = attendre(telecharger_contenu(services, "demo-devis.json"));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, "");
    EXPECT_EQ(fs::file_size(cache("demo-devis.json")), 0u);
}

TEST_F(MaisonTest, SansCopieLEchecEstDit) {
    EXIGER_MAISON();
    // With no copy, the 404 is reported in the form "<name>: <cause> (aucune copie locale)".
    maison_->regle("chemin=/api/contenu/config-schema.json&statut=404");
    auto r = attendre(telecharger_contenu(services, "config-schema.json"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "config-schema.json: HTTP 404 Not Found (aucune copie locale)");

    maison_->arreter();
    auto tombe = attendre(telecharger_contenu(services, "config-schema.json"));
    ASSERT_FALSE(tombe.has_value());
    EXPECT_TRUE(tombe.error().starts_with("config-schema.json: ")) << tombe.error();
    EXPECT_TRUE(tombe.error().ends_with(" (aucune copie locale)")) << tombe.error();
    // The literal holds two spaces where the cause goes, so a longer error proves the cause is not
    // empty.
    EXPECT_GT(tombe.error().size(),
              std::string("config-schema.json:  (aucune copie locale)").size());
}

// A copy that is not valid text is ignored, so the failure is reported as if there were no copy.
TEST_F(MaisonTest, CopieQuiNEstPasDuTexteIgnoree) {
    EXIGER_MAISON();
    fs::create_directories(cache("").parent_path());
    std::ofstream(cache("config-schema.json")) << "\xFF\xFE";
    maison_->regle("chemin=/api/contenu/config-schema.json&statut=500");
    auto r = attendre(telecharger_contenu(services, "config-schema.json"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              "config-schema.json: HTTP 500 Internal Server Error (aucune copie locale)");
}

// An empty origin makes the download fail, so the copy from the first call is served.
TEST_F(MaisonTest, OrigineVideServieDeLaCopie) {
    EXIGER_MAISON();
    auto bon = attendre(telecharger_contenu(services, "default-quote.json"));
    ASSERT_TRUE(bon.has_value());
    ::setenv("ORMELIS_ORIGINE", "", 1);
    auto r = attendre(telecharger_contenu(services, "default-quote.json"));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, *bon);
}

TEST_F(MaisonTest, ContenuJson) {
    EXIGER_MAISON();
    auto valeur = attendre(charger_contenu_json<json::Value>(services, "demo-devis.json"));
    ASSERT_TRUE(valeur.has_value()) << valeur.error();
    EXPECT_TRUE(valeur->is_object());

    // The valid object followed by " x" fails to parse. The error is prefixed with the file name
    // and carries the parser's line and column.
    maison_->regle("chemin=/api/contenu/demo-devis.json&corps={\"a\":1}%20x");
    auto invalide = attendre(charger_contenu_json<json::Value>(services, "demo-devis.json"));
    ASSERT_FALSE(invalide.has_value());
    EXPECT_TRUE(invalide.error().starts_with("demo-devis.json: ")) << invalide.error();
    EXPECT_NE(invalide.error().find("line 1 column"), std::string::npos) << invalide.error();

    maison_->arreter();
    // After the copy is removed and the household is stopped, nothing is left to fall back on.
    ASSERT_TRUE(fs::remove(cache("demo-devis.json")));
    auto absent = attendre(charger_contenu_json<json::Value>(services, "demo-devis.json"));
    ASSERT_FALSE(absent.has_value());
    EXPECT_TRUE(absent.error().ends_with(" (aucune copie locale)")) << absent.error();
}

} // namespace
} // namespace ormelis::plateforme
