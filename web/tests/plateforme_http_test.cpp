// The HTTP layer on its own: status phrases, where a token may go, and libcurl's
// client against a bare loopback server (bodies cut short, redirects, time-outs, proxies).

#include "essai_foyer.hpp"
#include "plateforme/client_curl.hpp"
#include "systeme/causes.hpp"

#include <future>
#include <gtest/gtest.h>

namespace ormelis::plateforme {
namespace {

using essai::ServeurBrut;

// Each known code maps to "HTTP <code> <reason phrase>". Codes outside the table, including 418
// and the out-of-range 599 and 999, fall back to the "<unknown status code>" placeholder rather
// than failing.
TEST(StatutHttp, PhrasesStandardEtInconnues) {
    const std::pair<int, std::string_view> cas[] = {
        {200, "HTTP 200 OK"},
        {302, "HTTP 302 Found"},
        {401, "HTTP 401 Unauthorized"},
        {404, "HTTP 404 Not Found"},
        {418, "HTTP 418 <unknown status code>"},
        {500, "HTTP 500 Internal Server Error"},
        {503, "HTTP 503 Service Unavailable"},
        {599, "HTTP 599 <unknown status code>"},
        {999, "HTTP 999 <unknown status code>"},
    };
    // The status is streamed into the failure message, so a mismatch names the case that broke.
    for (const auto& [statut, texte] : cas)
        EXPECT_EQ(systeme::texte_statut_http(statut), texte) << statut;
}

TEST(TransportHttp, JetonSeulementSurHttpsOuBouclage) {
    const std::pair<std::string, bool> cas[] = {
        {"https://editeur.zorvane.fr/api/modele", true},
        {"HTTPS://Editeur.zorvane.fr/", true},
        {"http://127.0.0.1:8080/api", true},
        {"http://127.45.6.7/api", true},
        {"http://localhost:9/api", true},
        {"http://LOCALHOST/api", true},
        {"http://[::1]:8080/api", true},
        {"http://editeur.zorvane.fr/api", false},
        {"http://128.0.0.1/api", false},
        {"http://0.0.0.0/api", false},
        {"http://localhost.zorvane.fr/api", false},
        {"http://127.0.0.1.zorvane.fr/api", false},
        {"ftp://127.0.0.1/api", false},
        {"/api/modele", false},
        {"", false},
    };
    for (const auto& [url, sur] : cas)
        EXPECT_EQ(transport_sur_pour_jeton(url), sur) << url;
}

// Only scheme, host and port count. Path and query are ignored, host case is folded, and a written
// default port (443 for https, 80 for http) equals an omitted one. A different scheme, a
// non-default port, a host with a suffix appended, or an unparseable string makes them differ.
TEST(TransportHttp, MemeOrigine) {
    struct Cas {
        std::string a, b;
        bool meme;
    };
    const Cas cas[] = {
        {"https://a.fr/x", "https://a.fr/y?z", true},
        {"https://a.fr/x", "https://A.FR:443/y", true},
        {"http://127.0.0.1:80/x", "http://127.0.0.1/y", true},
        {"https://a.fr/x", "http://a.fr/x", false},
        {"https://a.fr/x", "https://b.fr/x", false},
        {"https://a.fr/x", "https://a.fr:8443/x", false},
        {"https://a.fr/x", "https://a.fr.b.fr/x", false},
        {"https://a.fr/x", "pas une url", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(meme_origine(c.a, c.b), c.meme) << c.a << " / " << c.b;
}

// Each call builds a fresh client, so tests share no connection unless they keep the returned
// pointer, as ConnexionsReutilisees does.
std::unique_ptr<ClientCurl> client(ReglagesHttp reglages = {}) {
    auto c = ClientCurl::creer(reglages);
    EXPECT_TRUE(c.has_value());
    return std::move(*c);
}

// The default method must be GET: the redirect handler recognises the first request by its "GET
// /ancien " prefix. The fixed token value is what later tests look for on the wire, or check is
// absent from error texts.
RequeteHttp get(std::string url, bool avec_jeton = false) {
    RequeteHttp r;
    r.url = std::move(url);
    if (avec_jeton)
        r.entetes.emplace_back("Authorization", "Bearer secret-du-foyer");
    return r;
}

// The head arrives, but only 11 of the 100 announced body bytes do. The failure is therefore
// classed at the Corps stage rather than Envoi, and it still carries a message.
TEST(ClientCurl, CorpsCoupeApresLaTeteEstUneErreurDeCorps) {
    ServeurBrut serveur([](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"tronque\":";
    });
    auto r = client()->envoyer(get(serveur.origine() + "/api/modele"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Corps);
    EXPECT_FALSE(r.error().texte.empty());
}

// Two ways of getting no response head at all: the server accepts the connection and writes
// nothing, or nothing listens on the port. Both land at the Envoi stage.
TEST(ClientCurl, PasDeTeteEstUneErreurDEnvoi) {
    ServeurBrut serveur([](const std::string&) { return std::string(); });
    auto r = client()->envoyer(get(serveur.origine() + "/api/modele"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Envoi);

    auto ferme = client()->envoyer(
        get("http://127.0.0.1:" + std::to_string(essai::port_ferme()) + "/api/modele"));
    ASSERT_FALSE(ferme.has_value());
    EXPECT_EQ(ferme.error().etape, ErreurHttp::Etape::Envoi);
}

// A 404 is a completed exchange, not an error. By default only success bodies are read, so the
// 9-byte body is dropped and corps stays empty.
TEST(ClientCurl, LeCorpsDUnEchecNEstPasLu) {
    ServeurBrut serveur([](const std::string&) {
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nintrouvé";
    });
    auto r = client()->envoyer(get(serveur.origine() + "/x"));
    ASSERT_TRUE(r.has_value()) << r.error().texte;
    EXPECT_EQ(r->statut, 404);
    EXPECT_EQ(r->corps, "");
}

// A relative Location stays on the same origin, so the client follows it, and the second request
// to /nouveau still carries the Authorization header.
TEST(ClientCurl, RedirectionSuivieDansLaMemeOrigine) {
    ServeurBrut serveur([](const std::string& requete) -> std::string {
        if (requete.starts_with("GET /ancien "))
            return "HTTP/1.1 301 Moved Permanently\r\nLocation: /nouveau\r\nContent-Length: "
                   "0\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    });
    auto r = client()->envoyer(get(serveur.origine() + "/ancien", true));
    ASSERT_TRUE(r.has_value()) << r.error().texte;
    EXPECT_EQ(r->statut, 200);
    EXPECT_EQ(r->corps, "ok");
    const auto requetes = serveur.requetes();
    ASSERT_EQ(requetes.size(), 2u);
    EXPECT_TRUE(requetes[1].starts_with("GET /nouveau "));
    EXPECT_NE(requetes[1].find("Authorization: Bearer secret-du-foyer\r\n"), std::string::npos);
}

// Two loopback servers differ by port and so are different origins. The client returns the 302
// itself as the result, and the other server sees no request, so the token never reaches it.
TEST(ClientCurl, RedirectionVersUneAutreOrigineNonSuivie) {
    ServeurBrut ailleurs(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"; });
    const std::string cible = ailleurs.origine() + "/vol";
    ServeurBrut serveur([cible](const std::string&) {
        return "HTTP/1.1 302 Found\r\nLocation: " + cible + "\r\nContent-Length: 0\r\n\r\n";
    });
    auto r = client()->envoyer(get(serveur.origine() + "/api/modele", true));
    ASSERT_TRUE(r.has_value()) << r.error().texte;
    EXPECT_EQ(r->statut, 302);
    EXPECT_TRUE(ailleurs.requetes().empty());
}

// A 303 after a PUT is followed as a GET that carries neither the body nor Content-Type.
// requetes[0] ending with the JSON shows the PUT itself did carry it.
TEST(ClientCurl, SeeOtherApresPutDevientGetSansCorps) {
    ServeurBrut serveur([](const std::string& requete) -> std::string {
        if (requete.starts_with("PUT "))
            return "HTTP/1.1 303 See Other\r\nLocation: /fait\r\nContent-Length: 0\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfait";
    });
    RequeteHttp r = get(serveur.origine() + "/api/modele/a");
    r.methode = "PUT";
    r.corps = "{\"elements\":[]}";
    r.entetes.emplace_back("Content-Type", "application/json");
    auto reponse = client()->envoyer(r);
    ASSERT_TRUE(reponse.has_value()) << reponse.error().texte;
    EXPECT_EQ(reponse->corps, "fait");
    const auto requetes = serveur.requetes();
    ASSERT_EQ(requetes.size(), 2u);
    EXPECT_TRUE(requetes[0].ends_with("\r\n\r\n{\"elements\":[]}"));
    EXPECT_TRUE(requetes[1].starts_with("GET /fait "));
    EXPECT_EQ(requetes[1].find("Content-Type"), std::string::npos);
}

// The server redirects to itself forever. The client stops after 6 requests (the first plus 5
// followed redirects) and returns the last 302 as an ordinary response, not an error.
TEST(ClientCurl, BoucleDeRedirectionsBornee) {
    ServeurBrut serveur([](const std::string&) {
        return "HTTP/1.1 302 Found\r\nLocation: /encore\r\nContent-Length: 0\r\n\r\n";
    });
    auto r = client()->envoyer(get(serveur.origine() + "/encore"));
    ASSERT_TRUE(r.has_value()) << r.error().texte;
    EXPECT_EQ(r->statut, 302);
    EXPECT_EQ(serveur.requetes().size(), 6u);
}

TEST(ClientCurl, JetonRefuseEnClairHorsBouclageSansRienEnvoyer) {
    // 0.0.0.0 is not loopback for the check; if the check failed, the connection would still
    // stay on this machine (port 1, closed).
    auto r = client()->envoyer(get("http://0.0.0.0:1/api/modele", true));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Envoi);
    // The refusal happens before any connection is made. The message names only the host, and the
    // next check makes sure no part of the header value leaks into it.
    EXPECT_EQ(r.error().texte, "jeton de session non envoyé : connexion non chiffrée vers 0.0.0.0");
    EXPECT_EQ(r.error().texte.find("secret"), std::string::npos);
}

// A CR LF inside a value would split it into a second header line. The whole request is refused
// before connecting (the server records nothing), and the error does not echo the injected name.
TEST(ClientCurl, EnTeteAvecFinDeLigneRefuse) {
    ServeurBrut serveur(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"; });
    RequeteHttp r = get(serveur.origine() + "/x");
    r.entetes.emplace_back("Authorization", "Bearer a\r\nX-Injecte: oui");
    auto reponse = client()->envoyer(r);
    ASSERT_FALSE(reponse.has_value());
    EXPECT_EQ(reponse.error().etape, ErreurHttp::Etape::Envoi);
    EXPECT_EQ(reponse.error().texte.find("Injecte"), std::string::npos);
    EXPECT_TRUE(serveur.requetes().empty());
}

// The household answers only once the test lets it, after the exchange: the client can only
// come back through its own low-speed limit (without it, the test would hang).
TEST(ClientCurl, ReponseTropLenteAbandonnee) {
    // A shared_future, unlike the move-only promise, can be copied into the handler. The handler
    // thread blocks on it until the test releases it.
    std::promise<void> liberation;
    std::shared_future<void> liberee = liberation.get_future().share();
    ServeurBrut serveur([liberee](const std::string&) {
        liberee.wait();
        return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    });
    ReglagesHttp reglages;
    // The server sends nothing at all, so the client gives up once about a second has passed below
    // its speed limit, at the Envoi stage.
    reglages.lenteur = std::chrono::milliseconds(1000);
    auto r = client(reglages)->envoyer(get(serveur.origine() + "/lent"));
    // Released only after envoyer has returned, so the blocked handler can write its answer to a
    // client that has already given up.
    liberation.set_value();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Envoi);
}

// A household that trickles its answer, one byte every 100 ms, keeps above the low-speed limit
// for ever: only the whole exchange's deadline (injected short here) ends it. Past it, the
// transfer stops as if the household could not be reached, the head having come or not.
TEST(ClientCurl, GoutteAGoutteArreteeParLEcheance) {
    // At one byte per 100 ms, the 400 ms deadline lets through at most about 4 bytes: not even the
    // 43-byte head is complete when the transfer stops.
    ServeurBrut serveur(
        [](const std::string&) {
            return "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'x');
        },
        ServeurBrut::Connexion::Fermer, std::chrono::milliseconds(100));
    ReglagesHttp reglages;
    reglages.total = std::chrono::milliseconds(400);
    auto r = client(reglages)->envoyer(get(serveur.origine() + "/api/modele"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Envoi);
    EXPECT_FALSE(r.error().texte.empty());
}

// A body is taken up to a bound (injected small here): past it the exchange ends with the message
// that names it, whether the body announced its length (refused before its first byte, even
// trickled), came without one, or came in chunks. A body that is not wanted is not counted.
TEST(ClientCurl, CorpsAuDelaDeLaBorne) {
    // The default bound is 64'000'000 bytes, which the text shows in decimal megabytes; a small
    // bound is shown in bytes, as with 1000.
    EXPECT_EQ(texte_corps_trop_grand(corps_max_par_defaut),
              "La réponse de la maison dépasse 64 Mo : elle n'est pas lue.");
    EXPECT_EQ(ReglagesHttp{}.corps_max, 64'000'000u);
    ReglagesHttp reglages;
    reglages.corps_max = 1000;
    const std::string trop = "La réponse de la maison dépasse 1000 octets : elle n'est pas lue.";
    EXPECT_EQ(texte_corps_trop_grand(1000), trop);
    // Builds a Content-Length header followed by exactly n body bytes, so the announced and actual
    // lengths agree.
    const auto longueur = [](std::size_t n) {
        return "Content-Length: " + std::to_string(n) + "\r\n\r\n" + std::string(n, 'x');
    };
    // The chunk size 320 is hexadecimal for 800 bytes. Each chunk alone is under the 1000-byte
    // bound, but two make 1600, so the overflow is only seen by counting across chunks.
    const std::string morceau = "320\r\n" + std::string(800, 'x') + "\r\n";
    struct Cas {
        const char* nom;
        std::string reponse;
        std::optional<int> statut_lu; // the answer read whole, with this status
        // Asks for the body even when the status is a failure; such a body then counts against the
        // bound.
        bool corps_de_tout_statut = false;
        std::chrono::milliseconds goutte{0};
    };
    // The 1000-byte body is exactly at the bound and passes, while 1001 fails. The trickled case
    // announces 10^12 bytes and is refused on its header, before its ten slow bytes matter. The
    // unannounced body is 5000 bytes sent until the close. The 404 body is never read and so never
    // counted; the opted-in 500 body is.
    const Cas cas[] = {
        {"à la borne", "HTTP/1.1 200 OK\r\n" + longueur(1000), 200},
        {"annoncé plus long", "HTTP/1.1 200 OK\r\n" + longueur(1001), std::nullopt},
        {"annoncé plus long, au goutte-à-goutte",
         "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nxxxxxxxxxx", std::nullopt, false,
         std::chrono::milliseconds(100)},
        {"sans longueur", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'),
         std::nullopt},
        {"par morceaux",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + morceau + morceau + "0\r\n\r\n",
         std::nullopt},
        {"échec qui n'est pas lu", "HTTP/1.1 404 Not Found\r\n" + longueur(5000), 404},
        {"échec lu", "HTTP/1.1 500 Internal Server Error\r\n" + longueur(5000), std::nullopt, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Capturing c by reference is sound: the server lives only for this iteration, inside c's
        // lifetime.
        ServeurBrut serveur([&c](const std::string&) { return c.reponse; },
                            ServeurBrut::Connexion::Fermer, c.goutte);
        RequeteHttp requete = get(serveur.origine() + "/api/document");
        requete.corps_de_tout_statut = c.corps_de_tout_statut;
        auto r = client(reglages)->envoyer(requete);
        if (c.statut_lu) {
            ASSERT_TRUE(r.has_value()) << r.error().texte;
            EXPECT_EQ(r->statut, *c.statut_lu);
            // Only the 200 case reads a body; the 404's 5000 bytes are dropped unread, giving "".
            EXPECT_EQ(r->corps, *c.statut_lu == 200 ? std::string(1000, 'x') : "");
            continue;
        }
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Taille);
        EXPECT_EQ(r.error().texte, trop);
        // The error keeps the status of the head already received: 200 for the success cases, and
        // 500 where the failure body was opted into.
        EXPECT_EQ(r.error().statut, c.corps_de_tout_statut ? 500 : 200);
    }
}

// A household that never stops sending: the client stops at the bound. Without it, only the
// whole exchange's deadline would, with everything received till then kept in memory.
TEST(ClientCurl, CorpsSansFinArreteALaBorne) {
    // SansFin keeps sending after the head, with neither a length nor an end.
    ServeurBrut serveur(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"; },
        ServeurBrut::Connexion::SansFin);
    ReglagesHttp reglages;
    // 1 << 20 is 1048576 bytes.
    reglages.corps_max = std::size_t{1} << 20;
    // The two-minute deadline is far longer than the test should take, so only the size bound can
    // end the transfer.
    reglages.total = std::chrono::minutes(2);
    auto r = client(reglages)->envoyer(get(serveur.origine() + "/api/document/sans-fin"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().etape, ErreurHttp::Etape::Taille);
    EXPECT_EQ(r.error().texte, texte_corps_trop_grand(reglages.corps_max));
}

// Both proxy variables point at a closed port. If the client sent loopback traffic through them,
// the request would fail, so success shows that loopback bypasses proxies.
TEST(ClientCurl, UnProxyNeVoitPasLeBouclage) {
    ServeurBrut serveur(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"; });
    const std::string proxy = "http://127.0.0.1:" + std::to_string(essai::port_ferme());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("ALL_PROXY", proxy.c_str(), 1);
    auto r = client()->envoyer(get(serveur.origine() + "/x", true));
    ::unsetenv("http_proxy");
    ::unsetenv("ALL_PROXY");
    // The variables were removed right after the call, before any ASSERT could return early, so
    // later tests never inherit the proxy.
    ASSERT_TRUE(r.has_value()) << r.error().texte;
    EXPECT_EQ(r->corps, "ok");
}

// With Garder, the server keeps connections open. Three requests on one client reuse a single
// connection: the server counts 3 requests but 1 connection.
TEST(ClientCurl, ConnexionsReutilisees) {
    ServeurBrut serveur(
        [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"; },
        ServeurBrut::Connexion::Garder);
    auto c = client();
    for (int i = 0; i < 3; ++i) {
        auto r = c->envoyer(get(serveur.origine() + "/x"));
        ASSERT_TRUE(r.has_value()) << r.error().texte;
        EXPECT_EQ(r->corps, "ok");
    }
    EXPECT_EQ(serveur.requetes().size(), 3u);
    EXPECT_EQ(serveur.connexions(), 1);
}

} // namespace
} // namespace ormelis::plateforme
