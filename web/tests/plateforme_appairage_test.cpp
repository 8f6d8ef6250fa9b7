#include "essai_appairage.hpp"
#include "essai_domicile.hpp"
#include "plateforme/appairage.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/client_curl.hpp"
#include "plateforme/echange.hpp"
#include "plateforme/ecouteur.hpp"
#include "plateforme/secrets_appairage.hpp"
#include "systeme/texte.hpp"

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <future>
#include <gmock/gmock.h>
#include <set>

namespace ormelis::plateforme {
namespace {

using namespace std::chrono_literals;
using essai::demander;
using testing::HasSubstr;
using testing::StartsWith;

const std::string accepte = "Appareil autorisé";
const std::string refuse = "Rien à voir ici";

bool hex_bas(std::string_view s) {
    return std::ranges::all_of(
        s, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(SecretsAppairage, FormesEtHasard) {
    std::set<std::string> vus;
    for (int i = 0; i < 20; ++i) {
        auto s = nouveaux_secrets();
        ASSERT_TRUE(s);
        ASSERT_EQ(s->verificateur.size(), 64U);
        ASSERT_EQ(s->etat.size(), 32U);
        EXPECT_TRUE(hex_bas(s->verificateur) && hex_bas(s->etat));
        // Version 4, RFC 4122 variant, for each of the three UUIDs.
        for (std::string_view u :
             {std::string_view(s->verificateur).substr(0, 32),
              std::string_view(s->verificateur).substr(32), std::string_view(s->etat)}) {
            EXPECT_EQ(u[12], '4') << u;
            EXPECT_THAT(std::string("89ab"), HasSubstr(std::string(1, u[16]))) << u;
        }
        EXPECT_EQ(s->defi, defi_s256(s->verificateur));
        EXPECT_EQ(s->defi.size(), 43U);
        EXPECT_TRUE(vus.insert(s->verificateur).second);
        EXPECT_TRUE(vus.insert(s->etat).second);
    }
    // RFC 7636, appendix B.
    EXPECT_EQ(defi_s256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(UrlAppairage, OrigineEtQuatreParametresDansLOrdre) {
    ::setenv("ORMELIS_MAISON", "http://127.0.0.1:9", 1);
    EXPECT_EQ(url_appairage(41873, "0123abcd", "E9Mel-_x", "Poste de Zoé"),
              "http://127.0.0.1:9/fr/device?port=41873&state=0123abcd&challenge=E9Mel-_x"
              "&name=Poste%20de%20Zo%C3%A9");
    ::unsetenv("ORMELIS_MAISON");
}

TEST(NomAppareil, VariablesPuisNomDeLaMachine) {
    struct Cas {
        const char* computername;
        const char* hostname;
        std::optional<std::string> hote;
        std::string attendu;
    };
    const Cas cas[] = {
        {"  Poste de Zoé\t", "autre", "machine", "Poste de Zoé"},
        {"   ", "autre", "machine", "Cet ordinateur"}, // a blank COMPUTERNAME does not fall back
        {"", "autre", "machine", "Cet ordinateur"},
        {nullptr, " atelier ", "machine", "atelier"},
        {"\xff\xfe", "atelier", "machine", "atelier"}, // not text: as if absent
        {nullptr, nullptr, " bureau-zoe\n", "bureau-zoe"},
        {nullptr, nullptr, "  ", "Cet ordinateur"},
        {nullptr, nullptr, std::nullopt, "Cet ordinateur"},
    };
    for (const auto& c : cas) {
        const auto lire = [&](const char* nom) -> const char* {
            return std::string_view(nom) == "COMPUTERNAME" ? c.computername
                   : std::string_view(nom) == "HOSTNAME"   ? c.hostname
                                                           : nullptr;
        };
        EXPECT_EQ(nom_appareil(lire, [&] { return c.hote; }), c.attendu)
            << (c.computername ? c.computername : "(absent)");
    }
    // Linux exports neither variable: the program's own name falls back to the machine's.
    ASSERT_TRUE(nom_hote_systeme());
    EXPECT_FALSE(nom_hote_systeme()->empty());
}

TEST(LigneDeRappel, CodeAccepteOuRefuse) {
    const std::string etat = "0123456789abcdef0123456789abcdef";
    const std::string code128(128, 'a');
    struct Cas {
        std::string ligne;
        std::optional<std::string> code;
    };
    const Cas cas[] = {
        {"GET /callback?code=Ab-9_z&state=" + etat + " HTTP/1.1\r\n", "Ab-9_z"},
        {"GET /n/importe/quoi?state=" + etat + "&code=x HTTP/1.1\r\n", "x"}, // any path
        {"GET ?code=x&state=" + etat + "\n", "x"},
        {"GET /?code=x&state=" + etat, "x"}, // the stream ended without a line feed
        {"GET /?code=" + code128 + "&state=" + etat + " HTTP/1.1\r\n", code128},
        {"GET /?code=" + code128 + "a&state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=a.b&state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=a%2Db&state=" + etat + " HTTP/1.1\r\n", std::nullopt}, // never decoded
        {"GET /?code=&state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=x HTTP/1.1\r\n", std::nullopt},
        {"GET /?state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=x&state=" + etat + "0 HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=x&state=" + etat.substr(1) + " HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=x&state=" + std::string(32, '0') + " HTTP/1.1\r\n", std::nullopt},
        // The last of each key wins.
        {"GET /?state=faux&code=x&state=" + etat + " HTTP/1.1\r\n", "x"},
        {"GET /?state=" + etat + "&code=x&state=faux HTTP/1.1\r\n", std::nullopt},
        {"GET /?code=bad.code&code=y&state=" + etat + " HTTP/1.1\r\n", "y"},
        {"GET /?code&state=" + etat + "&code=z HTTP/1.1\r\n", "z"}, // parts without "=" ignored
        {"POST /?code=x&state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {"get /?code=x&state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {" GET /?code=x&state=" + etat + " HTTP/1.1\r\n", std::nullopt},
        {"GET /callback HTTP/1.1\r\n", std::nullopt},
        {"GET  \t/?code=x&state=" + etat + "\r\n", "x"},
        // White space beyond ASCII ends the target too.
        {"GET /?code=x&state=" + etat + "\u00a0HTTP/1.1\r\n", "x"},
        {"GET /?code=x&state=" + etat + "\u3000\u00a0\r\n", "x"},
        {"", std::nullopt},
        {"\r\n", std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(code_de_la_ligne(c.ligne, etat), c.code) << c.ligne;
}

TEST(PageDeBouclage, EnteteEtPageExactes) {
    const std::string page =
        "<!doctype html><meta charset=\"utf-8\"><title>Rien à voir ici</title><body "
        "style=\"font:16px/1.5 system-ui;margin:4rem auto;max-width:32rem;text-align:center\"><h1 "
        "style=\"font-size:1.25rem\">Rien à voir ici</h1><p>Cette page attend une autorisation "
        "Zorvane.</p></body>";
    EXPECT_EQ(reponse_bouclage("Rien à voir ici", "Cette page attend une autorisation Zorvane."),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
}

// The listener on a thread of its own, as on the blocking pool.
class EcouteurEnAttente {
public:
    explicit EcouteurEnAttente(DelaisAttente delais, std::string etat = std::string(32, 'e')) {
        auto e = Ecouteur::ouvrir();
        EXPECT_TRUE(e);
        port_ = e->port();
        fil_ = std::thread([this, e = std::move(*e), etat, delais]() mutable {
            resultat_ = attendre_code_autorisation(std::move(e), etat, delais);
            fini_ = true;
        });
    }
    ~EcouteurEnAttente() {
        if (fil_.joinable())
            fil_.join();
    }
    int port() const { return port_; }
    bool fini() const { return fini_; }
    std::expected<std::string, std::string> resultat() {
        fil_.join();
        return resultat_;
    }

private:
    int port_ = 0;
    std::atomic<bool> fini_{false};
    std::expected<std::string, std::string> resultat_;
    std::thread fil_;
};

const std::string bon_rappel =
    "GET /callback?code=le-code&state=" + std::string(32, 'e') + " HTTP/1.1\r\nHost: x\r\n\r\n";

TEST(Ecouteur, RefuseLesMauvaisesDemandesPuisAccepteLaBonneEtSeFerme) {
    EcouteurEnAttente e({.total = 20s, .pause = 120ms, .connexion = 2s});
    const auto mauvais_etat =
        "GET /callback?code=le-code&state=" + std::string(32, 'f') + " HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const std::string& requete : {mauvais_etat,
                                       std::string("POST /callback?code=le-code&state=") +
                                           std::string(32, 'e') + " HTTP/1.1\r\n\r\n",
                                       std::string("GET /favicon.ico HTTP/1.1\r\n\r\n")}) {
        const auto reponse = demander(e.port(), requete);
        EXPECT_THAT(reponse, StartsWith("HTTP/1.1 200 OK\r\n")) << requete;
        EXPECT_THAT(reponse, HasSubstr("<h1 style=\"font-size:1.25rem\">" + refuse + "</h1>"));
        EXPECT_FALSE(e.fini());
    }
    const auto reponse = demander(e.port(), bon_rappel);
    EXPECT_THAT(reponse, HasSubstr("<title>" + accepte + "</title>"));
    EXPECT_THAT(reponse, HasSubstr("Vous pouvez fermer cet onglet et revenir à l'éditeur."));
    EXPECT_EQ(e.resultat(), "le-code");
    EXPECT_EQ(demander(e.port(), bon_rappel), "refusée"); // the listener is closed
}

TEST(Ecouteur, LigneNonUtf8OuTropLongueFermeeSansReponse) {
    EcouteurEnAttente e({.total = 20s, .pause = 120ms, .connexion = 2s});
    EXPECT_EQ(demander(e.port(), "GET /?code=x&state=\xff HTTP/1.1\r\n\r\n"), "");
    // More than 8 KiB without a line feed: not a callback, and not read any further.
    EXPECT_EQ(demander(e.port(), "GET /?" + std::string(taille_ligne_max, 'a')), "");
    // A line that fills the buffer exactly, its line feed included, is read and answered.
    EXPECT_THAT(demander(e.port(), "GET /?" + std::string(taille_ligne_max - 7, 'a') + "\n"),
                HasSubstr(refuse));
    EXPECT_FALSE(e.fini());
    EXPECT_THAT(demander(e.port(), bon_rappel), HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-code");
}

// Regression: a client that connects and then sends nothing, or its line a byte at a time, must
// not hold the listener beyond the connection's own limit.
TEST(Ecouteur, UnClientLentNeRetientPasLEcouteur) {
    EcouteurEnAttente e({.total = 20s, .pause = 120ms, .connexion = 400ms});
    const int muet = essai::connecter(e.port());
    ASSERT_GE(muet, 0);
    std::atomic<bool> goutte_finie = false;
    std::string goutte_recu;
    std::thread goutte([&] {
        const int fd = essai::connecter(e.port());
        std::string lent = "GET /?code=lent&state=";
        lent.append(32, 'e');
        for (char c : lent) {
            if (::send(fd, &c, 1, MSG_NOSIGNAL) <= 0)
                break;
            std::this_thread::sleep_for(50ms);
        }
        goutte_recu = essai::tout_lire(fd);
        ::close(fd);
        goutte_finie = true;
    });
    const auto reponse = demander(e.port(), bon_rappel);
    EXPECT_THAT(reponse, HasSubstr(accepte));
    // The silent client came first and never sends its line, the trickling one never ends its
    // own: held by either past its connection's 400 ms, the listener would wait out its whole
    // 20 s and fail instead of taking the good code.
    EXPECT_EQ(e.resultat(), "le-code");
    goutte.join();
    EXPECT_EQ(goutte_recu, ""); // cut without an answer
    EXPECT_EQ(essai::tout_lire(muet), "");
    ::close(muet);
}

// Whether the listener closed this connection without answering, waiting for it at most the
// tests' default limit: recv says 0 at the end of the stream, and fails when it times out.
bool fermee_sans_reponse(int fd) {
    char octet = 0;
    const bool fermee = essai::attendre_que([&] {
        const auto n = ::recv(fd, &octet, 1, 0);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    });
    return fermee && ::recv(fd, &octet, 1, MSG_DONTWAIT) == 0;
}

// Regression: connections were served one at a time, each for up to its limit, so twelve local
// clients that connect and say nothing held the browser's callback until its one-minute code had
// expired. Their limit here outlasts the whole wait: served in turn, the callback would never
// come; served side by side, it is answered at once, and the idle ones are closed with the
// listener.
TEST(Ecouteur, DesConnexionsMuettesNeRetardentPasLeRappel) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 120s});
    std::vector<int> muettes;
    for (int i = 0; i < 12; ++i) {
        muettes.push_back(essai::connecter(e.port()));
        ASSERT_GE(muettes.back(), 0);
    }
    const auto reponse = demander(e.port(), bon_rappel);
    EXPECT_THAT(reponse, HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-code");
    for (const int fd : muettes) {
        EXPECT_TRUE(fermee_sans_reponse(fd));
        ::close(fd);
    }
}

// Clients that never send anything cannot take every place either: past the most connections
// open at once, the oldest is closed to let the newest in, and the callback is still answered.
TEST(Ecouteur, LaPlusVieilleConnexionCedeSaPlace) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 120s, .connexions_max = 4});
    std::vector<int> muettes;
    for (int i = 0; i < 10; ++i) {
        muettes.push_back(essai::connecter(e.port()));
        ASSERT_GE(muettes.back(), 0);
    }
    // The first ones are closed while the listener still waits.
    EXPECT_TRUE(fermee_sans_reponse(muettes.front()));
    EXPECT_FALSE(e.fini());
    EXPECT_THAT(demander(e.port(), bon_rappel), HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-code");
    for (const int fd : muettes)
        ::close(fd);
}

// Side by side, each connection keeps its own limit: a silent one is closed at its end without
// an answer while the listener goes on waiting, and a refused one is answered meanwhile.
TEST(Ecouteur, UneConnexionMuetteEstFermeeASaLimite) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 300ms});
    const int muette = essai::connecter(e.port());
    ASSERT_GE(muette, 0);
    EXPECT_THAT(demander(e.port(), "GET /favicon.ico HTTP/1.1\r\n\r\n"), HasSubstr(refuse));
    EXPECT_TRUE(fermee_sans_reponse(muette));
    ::close(muette);
    EXPECT_FALSE(e.fini());
    EXPECT_THAT(demander(e.port(), bon_rappel), HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-code");
}

TEST(Ecouteur, DelaiEcouleSansRappel) {
    EcouteurEnAttente e({.total = 300ms, .pause = 120ms, .connexion = 100ms});
    EXPECT_EQ(e.resultat(), std::unexpected(std::string(
                                "L'autorisation n'est pas arrivée. Relancez l'appairage.")));
    EXPECT_EQ(demander(e.port(), bon_rappel), "refusée");
}

TEST(LireEchange, ReponsesDeLaMaisonDansLOrdreDesRegles) {
    const std::string brisel = "Ce foyer n'autorise pas encore l'appairage d'un appareil. Activez "
                               "le Brisel depuis votre box, puis recommencez.";
    const std::string expire =
        "L'autorisation a expiré avant d'arriver ici. Recommencez : un code ne vaut qu'une minute.";
    const std::string verificateur = "Cette autorisation ne correspond pas à cette fenêtre. "
                                     "Relancez l'appairage depuis l'application.";
    const std::string parti = "Le compte qui a autorisé cet appareil n'existe plus.";
    const std::string page_web = "La maison a répondu une page web au lieu d'autoriser cet "
                                 "appareil. L'appairage n'est pas ouvert sur ce serveur.";
    struct Cas {
        int statut;
        std::string corps;
        std::expected<LaissezPasser, std::string> attendu;
    };
    const Cas cas[] = {
        {403, R"({"error":"invalid_code"})", std::unexpected(brisel)},
        {400, R"({"error":"Vexlo add-on required"})", std::unexpected(brisel)},
        {400, R"({"error":"invalid_code"})", std::unexpected(expire)},
        {400, R"({"error":"invalid_verifier"})", std::unexpected(verificateur)},
        {400, R"({"error":"user_gone"})", std::unexpected(parti)},
        {410, "user_gone, invalid_verifier", std::unexpected(verificateur)},
        {500, "", std::unexpected(std::string("La maison a refusé l'appairage (HTTP 500)."))},
        {302, "", std::unexpected(std::string("La maison a refusé l'appairage (HTTP 302)."))},
        {200, "<!doctype html><p>Bienvenue</p>", std::unexpected(page_web)},
        {200, "", std::unexpected(page_web)},
        {200, "  {}",
         std::unexpected(std::string(
             "Réponse d'appairage illisible : missing field `sessionToken` at line 1 column 4"))},
        {200, R"({"sessionToken":"t"})",
         std::unexpected(std::string(
             "Réponse d'appairage illisible : missing field `org` at line 1 column 20"))},
        {200, R"({"sessionToken":7,"org":"o"})",
         std::unexpected(std::string("Réponse d'appairage illisible : invalid type: integer `7`, "
                                     "expected a string at line 1 column 17"))},
        {200, "[]",
         std::unexpected(std::string("Réponse d'appairage illisible : invalid type: sequence, "
                                     "expected struct Echange at line 1 column 1"))},
        {200, "\n {\"org\":\"Foyer Zoé\",\"x\":[1],\"sessionToken\":\"jeton\"} ",
         LaissezPasser{"jeton", "Foyer Zoé"}},
        {201, R"({"sessionToken":"jeton","org":""})", LaissezPasser{"jeton", ""}},
    };
    for (const auto& c : cas) {
        const auto r = lire_echange(c.statut, c.corps);
        EXPECT_EQ(r, c.attendu) << c.statut << " " << c.corps << " → "
                                << (r ? r->jeton + " / " + r->foyer : r.error());
    }
}

TEST(OuvrirNavigateur, BrowserSansShellOuCodeDErreur) {
    const essai::DossierTemporaire temporaire;
    const std::filesystem::path& dossier = temporaire.chemin();
    {
        essai::NavigateurFactice navigateur(dossier, essai::NavigateurFactice::Conduite::Noter);
        // A shell would run what follows the semicolon; the URL is one argument, as given.
        const std::string url = "http://127.0.0.1:9/fr/device?port=1&name=a;touch%20x'$(id)'";
        ASSERT_TRUE(ouvrir_navigateur(url));
        ASSERT_TRUE(navigateur.attendre_urls(1));
        EXPECT_EQ(navigateur.urls(), std::vector<std::string>{url});
    }
    ::setenv("BROWSER", (dossier / "absent").c_str(), 1);
    EXPECT_EQ(ouvrir_navigateur("http://127.0.0.1:9/"),
              std::unexpected(std::string("Impossible d'ouvrir votre navigateur (code 2).")));
    ::unsetenv("BROWSER");
}

// xdg-open that finds no way to open a URL ends at once with code 3: pairing said the browser
// had opened and waited for nothing. An opener still running after the short wait (one that runs
// the browser in the foreground) counts as opened.
TEST(OuvrirNavigateur, LeCodeDeSortieDeLOuvreurCompte) {
    const essai::DossierTemporaire temporaire;
    const std::filesystem::path& dossier = temporaire.chemin();
    const auto ouvreur = [&](const std::string& nom, const std::string& corps) {
        const auto chemin = dossier / nom;
        std::ofstream(chemin) << "#!/bin/sh\n" << corps << "\n";
        std::filesystem::permissions(chemin, std::filesystem::perms::owner_all);
        ::setenv("BROWSER", chemin.c_str(), 1);
    };
    const std::string url = "http://127.0.0.1:9/fr/device?port=1";
    ouvreur("sans-methode", "echo 'xdg-open: no method available for opening' >&2; exit 3");
    EXPECT_EQ(ouvrir_navigateur(url, std::chrono::minutes(1)),
              std::unexpected(std::string("Impossible d'ouvrir votre navigateur (code 3).")));
    ouvreur("tue", "kill -KILL $$");
    EXPECT_EQ(ouvrir_navigateur(url, std::chrono::minutes(1)),
              std::unexpected(std::string("Impossible d'ouvrir votre navigateur (code 137).")));
    ouvreur("content", "exit 0");
    EXPECT_TRUE(ouvrir_navigateur(url, std::chrono::minutes(1)));
    ouvreur("au-premier-plan", "exec sleep 30");
    EXPECT_TRUE(ouvrir_navigateur(url, std::chrono::milliseconds(0)));
    ::unsetenv("BROWSER");
}

// Pairing from end to end against the household stand-in, with a browser that follows the
// household's redirect back to the listener as a real one does.
class Appairer : public essai::EssaiEnDomicileTemporaire {
protected:
    void SetUp() override {
        ::setenv("ORMELIS_MAISON", maison.origine().c_str(), 1);
        ::setenv("ORMELIS_ORIGINE", maison.origine().c_str(), 1);
    }

    essai::MaisonLancee maison;
};

const std::string phrase_brisel = "Ce foyer n'autorise pas encore l'appairage d'un appareil. "
                                  "Activez le Brisel depuis votre box, puis recommencez.";
const std::string phrase_expire =
    "L'autorisation a expiré avant d'arriver ici. Recommencez : un code ne vaut qu'une minute.";

TEST_F(Appairer, DeBoutEnBoutLeLaissezPasserEstEnregistre) {
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    auto passe = essai::attendre(appairer(essai::services_essai()));
    ASSERT_TRUE(passe) << passe.error();
    EXPECT_FALSE(passe->jeton.empty());
    EXPECT_EQ(passe->foyer, "Maison Rivaud");
    EXPECT_EQ(lire_laissez_passer(), passe);

    ASSERT_EQ(navigateur.urls().size(), 1U);
    const auto url = navigateur.urls()[0];
    EXPECT_THAT(url, StartsWith(maison.origine() + "/fr/device?port="));
    EXPECT_THAT(url, HasSubstr("&name=" + systeme::encoder_pourcent(nom_appareil())));
    EXPECT_THAT(navigateur.page(), HasSubstr(accepte));

    // The exchange carried the code and the verifier behind the challenge of the URL.
    const auto journal = maison.journal();
    const auto echange = std::ranges::find_if(
        journal, [](const auto& t) { return t["cible"] == "/api/device/exchange"; });
    ASSERT_NE(echange, journal.end());
    EXPECT_EQ((*echange)["methode"], "POST");
    EXPECT_EQ((*echange)["autorisation"], "aucune");
    const auto corps = json::parse((*echange)["corps"].get<std::string>());
    ASSERT_TRUE(corps);
    ASSERT_EQ(corps->size(), 2U);
    EXPECT_EQ(corps->begin().key(), "code");
    EXPECT_EQ(defi_s256((*corps)["code_verifier"].get<std::string>()),
              essai::parametre(url, "challenge"));
    EXPECT_THAT((*echange)["corps"].get<std::string>(), StartsWith("{\"code\":\""));

    // The token the household handed out opens its editor interface. (A client of the test's
    // own: the shared one would keep its connection, and the stand-in would wait for it to end.)
    RequeteHttp liste;
    liste.url = maison.origine() + "/api/modele";
    liste.entetes = {{"Authorization", "Bearer " + passe->jeton}};
    auto reponse = (*ClientCurl::creer())->envoyer(liste);
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->statut, 200);
}

TEST_F(Appairer, ChaqueRefusDeLEchangeDonneSaPhrase) {
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    // An earlier pass outlives every failed attempt.
    ASSERT_TRUE(enregistrer_laissez_passer({"ancien", "Foyer d'avant"}));
    const std::pair<std::string, std::string> cas[] = {
        {"statut=403&corps={\"error\":\"invalid_code\"}", phrase_brisel},
        {"statut=400&corps={\"error\":\"invalid_code\"}", phrase_expire},
        {"statut=400&corps={\"error\":\"user_gone\"}",
         "Le compte qui a autorisé cet appareil n'existe plus."},
        {"statut=500&corps=", "La maison a refusé l'appairage (HTTP 500)."},
        {"corps=<!doctype html><title>Box</title>&type=text/html",
         "La maison a répondu une page web au lieu d'autoriser cet appareil. L'appairage n'est "
         "pas ouvert sur ce serveur."},
        {"corps=%20%20{}", "Réponse d'appairage illisible : missing field `sessionToken` at line 1 "
                           "column 4"},
    };
    for (const auto& [regle, phrase] : cas) {
        maison.regle("chemin=/api/device/exchange&fois=1&" + regle);
        auto passe = essai::attendre(appairer(essai::services_essai()));
        EXPECT_EQ(passe, std::unexpected(phrase)) << regle;
        EXPECT_EQ(lire_laissez_passer(), (LaissezPasser{"ancien", "Foyer d'avant"}));
    }
    // The verifier the household checks is the one behind the challenge: a pairing that works
    // after all these replaces the pass.
    auto passe = essai::attendre(appairer(essai::services_essai()));
    ASSERT_TRUE(passe) << passe.error();
    EXPECT_EQ(lire_laissez_passer(), passe);
}

TEST_F(Appairer, UnEtatFauxEstRefuseEtLEcouteAttendLaSuite) {
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    ASSERT_EQ(maison.controle("POST", "/controle/appairage?etat=faux", "").statut, 200);
    asio::thread_pool fil(1);
    auto futur = asio::co_spawn(fil, appairer(essai::services_essai()), asio::use_future);
    ASSERT_TRUE(navigateur.attendre_urls(1));
    // The household sent the browser back with a state the listener never gave out.
    (void)essai::attendre_que([&] { return !navigateur.page().empty(); });
    EXPECT_THAT(navigateur.page(), HasSubstr(refuse));
    EXPECT_EQ(futur.wait_for(200ms), std::future_status::timeout);
    // The listener still waits: the right state with a code the household never issued is
    // accepted here and refused by the exchange.
    const auto url = navigateur.urls()[0];
    const auto port = std::stoi(essai::parametre(url, "port"));
    EXPECT_THAT(demander(port, "GET /callback?code=inconnu&state=" +
                                   essai::parametre(url, "state") + " HTTP/1.1\r\n\r\n"),
                HasSubstr(accepte));
    EXPECT_EQ(futur.get(), std::unexpected(phrase_expire));
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    // Until the worker that ran the exchange lets go of its hold on this pool: destroying the
    // pool first would stop it under that hold.
    fil.join();
}

// A household whose page sends the browser back at once, and whose exchange answers `echange`.
std::function<std::string(const std::string&)> maison_brute(std::string echange) {
    return [echange](const std::string& requete) -> std::string {
        if (!requete.starts_with("GET /fr/device?"))
            return echange;
        const auto ligne = requete.substr(0, requete.find('\r'));
        const auto url = ligne.substr(4, ligne.rfind(' ') - 4);
        return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + essai::parametre(url, "port") +
               "/callback?code=c0de&state=" + essai::parametre(url, "state") +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
}

TEST_F(Appairer, MaisonMuetteCorpsCoupeOuNavigateurIntrouvable) {
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    {
        // The exchange's connection closes without a word.
        essai::ServeurBrut muette(maison_brute(""));
        ::setenv("ORMELIS_MAISON", muette.origine().c_str(), 1);
        auto passe = essai::attendre(appairer(essai::services_essai()));
        ASSERT_FALSE(passe);
        EXPECT_THAT(passe.error(), StartsWith("La maison ne répond pas : "));
        EXPECT_GT(passe.error().size(), std::string("La maison ne répond pas : ").size());
    }
    {
        // A refusal whose body is cut short: read as an empty body, so only its status speaks.
        essai::ServeurBrut coupee(maison_brute(
            "HTTP/1.1 400 Bad Request\r\nContent-Length: 200\r\nConnection: close\r\n\r\n"
            "{\"error\":\"user_go"));
        ::setenv("ORMELIS_MAISON", coupee.origine().c_str(), 1);
        EXPECT_EQ(essai::attendre(appairer(essai::services_essai())),
                  std::unexpected(std::string("La maison a refusé l'appairage (HTTP 400).")));
    }
    ::setenv("BROWSER", (domicile.racine() / "pas-de-navigateur").c_str(), 1);
    EXPECT_EQ(essai::attendre(appairer(essai::services_essai())),
              std::unexpected(std::string("Impossible d'ouvrir votre navigateur (code 2).")));
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
}

} // namespace
} // namespace ormelis::plateforme
