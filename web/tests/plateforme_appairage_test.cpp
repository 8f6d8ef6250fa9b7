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
#include <sys/socket.h>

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

// The reader that pairing and the browser self-test share, fed through a socket in the pieces
// given, each read once it is sent: a line feed or a character may fall anywhere in a read, and
// what follows the line is never read.
TEST(LigneDeRequete, LueMorceauParMorceau) {
    using Etat = LigneDeRequete::Etat;
    const std::string pleine = "GET /?" + std::string(taille_ligne_max - 7, 'a') + "\n";
    struct Cas {
        const char* nom;
        std::vector<std::string> morceaux;
        bool fin_du_flux; // the client stops sending after them
        Etat etat;
        std::string ligne;
        std::size_t reste; // bytes left unread after the line
    };
    const Cas cas[] = {
        {"d'un coup",
         {"GET /?a HTTP/1.1\r\nHost: x\r\n\r\n"},
         false,
         Etat::Lue,
         "GET /?a HTTP/1.1\r\n",
         0},
        {"octet par octet", {"G", "E", "T", " ", "/", "\n"}, false, Etat::Lue, "GET /\n", 0},
        {"un caractère coupé", {"GET /\xc3", "\xa9\n"}, false, Etat::Lue, "GET /é\n", 0},
        {"pas encore de fin", {"GET /?code=x"}, false, Etat::EnCours, "", 0},
        {"fin du flux sans saut", {"GET /?code=x"}, true, Etat::Lue, "GET /?code=x", 0},
        {"rien puis la fin", {}, true, Etat::Lue, "", 0},
        {"pas UTF-8", {"GET /\xff\n"}, false, Etat::Refusee, "", 0},
        {"caractère coupé par la fin", {"GET /\xc3"}, true, Etat::Refusee, "", 0},
        {"juste la limite", {pleine, "suite"}, false, Etat::Lue, pleine, 5},
        {"la limite sans saut",
         {std::string(taille_ligne_max, 'a'), "\n"},
         false,
         Etat::Refusee,
         "",
         1},
        {"la limite en deux fois",
         {std::string(100, 'a'), std::string(taille_ligne_max, 'a')},
         false,
         Etat::Refusee,
         "",
         100},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        int paire[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, paire), 0);
        LigneDeRequete ligne;
        for (const auto& morceau : c.morceaux) {
            ASSERT_EQ(::send(paire[1], morceau.data(), morceau.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(morceau.size()));
            (void)ligne.lire(paire[0]);
        }
        if (c.fin_du_flux) {
            ::shutdown(paire[1], SHUT_WR);
            (void)ligne.lire(paire[0]);
        }
        EXPECT_EQ(ligne.lire(paire[0]), c.etat); // nothing more comes: it stays as it is
        if (c.etat == Etat::Lue) {
            EXPECT_EQ(ligne.texte(), c.ligne);
        }
        char tampon[256];
        const auto reste = ::recv(paire[0], tampon, sizeof tampon, MSG_DONTWAIT);
        EXPECT_EQ(reste < 0 ? 0 : static_cast<std::size_t>(reste), c.reste);
        ::close(paire[0]);
        ::close(paire[1]);
    }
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

// The listener on a thread of its own, as on the blocking pool, and, unless the test judges the
// codes itself (Juge::Aucun), a thread that judges each one as the pairing task would: accepted,
// or refused when it is "refuse".
class EcouteurEnAttente {
public:
    enum class Juge : unsigned char { Automatique, Aucun };

    explicit EcouteurEnAttente(DelaisAttente delais, Juge juge = Juge::Automatique,
                               std::string etat = std::string(32, 'e')) {
        auto e = Ecouteur::ouvrir();
        EXPECT_TRUE(e);
        port_ = e->port();
        fil_ = std::thread([this, e = std::move(*e), etat, delais]() mutable {
            resultat_ = attendre_code_autorisation(std::move(e), etat, guichet_, delais);
            guichet_.clore(resultat_ ? std::nullopt : std::optional(resultat_.error()));
            fini_ = true;
        });
        if (juge == Juge::Automatique)
            juge_ = std::thread([this] {
                while (auto c = guichet_.prochain())
                    guichet_.juger(c->numero,
                                   c->code == "refuse" ? Verdict::Refuse : Verdict::Accepte);
            });
    }
    ~EcouteurEnAttente() {
        if (fil_.joinable())
            fil_.join();
        if (juge_.joinable())
            juge_.join();
    }
    int port() const { return port_; }
    bool fini() const { return fini_; }
    GuichetAppairage& guichet() { return guichet_; }
    std::expected<std::string, std::string> resultat() {
        fil_.join();
        return resultat_;
    }

private:
    int port_ = 0;
    GuichetAppairage guichet_;
    std::atomic<bool> fini_{false};
    std::expected<std::string, std::string> resultat_;
    std::thread fil_;
    std::thread juge_;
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

std::string rappel(const std::string& code) {
    return "GET /callback?code=" + code + "&state=" + std::string(32, 'e') +
           " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// Regression: any local user can read the listener's port and state in the browser's command
// line; a callback with them and a code of their own was answered "Appareil autorisé" and ended
// the wait, so the browser's real callback found no listener. A code the household refuses is
// answered as any other request, and the wait goes on.
TEST(Ecouteur, UnCodeRefuseNeMetPasFinALAttente) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 2s});
    const auto reponse = demander(e.port(), rappel("refuse"));
    EXPECT_THAT(reponse, HasSubstr("<title>" + refuse + "</title>"));
    EXPECT_THAT(reponse, testing::Not(HasSubstr(accepte)));
    EXPECT_FALSE(e.fini());
    EXPECT_THAT(demander(e.port(), rappel("le-vrai")), HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-vrai");
}

// While the household judges a code, the listener goes on with the other connections, and the
// callback waits for its verdict past its connection's own limit: a silent client opened with it
// is closed at that limit meanwhile.
TEST(Ecouteur, UnCodeEnCoursDeJugementNArretePasLesAutres) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 300ms},
                        EcouteurEnAttente::Juge::Aucun);
    std::string recu;
    std::thread navigateur([&] { recu = demander(e.port(), bon_rappel); });
    const auto code = e.guichet().prochain();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->code, "le-code");
    const int muette = essai::connecter(e.port());
    ASSERT_GE(muette, 0);
    EXPECT_THAT(demander(e.port(), "GET /favicon.ico HTTP/1.1\r\n\r\n"), HasSubstr(refuse));
    EXPECT_TRUE(fermee_sans_reponse(muette));
    ::close(muette);
    e.guichet().juger(code->numero, Verdict::Accepte);
    navigateur.join();
    EXPECT_THAT(recu, HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-code");
}

// Codes waiting for their verdicts keep their places, but take no more than all of them: past the
// most connections at once, a newcomer is closed unanswered, and the places come back with the
// verdicts.
TEST(Ecouteur, LesCodesEnJugementNePrennentQueLesPlacesQuiExistent) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 2s, .connexions_max = 2},
                        EcouteurEnAttente::Juge::Aucun);
    std::string premier;
    std::string second;
    std::thread a([&] { premier = demander(e.port(), rappel("un")); });
    const auto un = e.guichet().prochain();
    std::thread b([&] { second = demander(e.port(), rappel("deux")); });
    const auto deux = e.guichet().prochain();
    ASSERT_TRUE(un && deux);
    const int de_trop = essai::connecter(e.port());
    ASSERT_GE(de_trop, 0);
    EXPECT_TRUE(fermee_sans_reponse(de_trop));
    ::close(de_trop);
    e.guichet().juger(un->numero, Verdict::Refuse);
    a.join();
    EXPECT_THAT(premier, HasSubstr(refuse));
    EXPECT_THAT(demander(e.port(), "GET /favicon.ico HTTP/1.1\r\n\r\n"), HasSubstr(refuse));
    e.guichet().juger(deux->numero, Verdict::Accepte);
    b.join();
    EXPECT_THAT(second, HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "deux");
}

// Once nobody exchanges codes any more (the screen was left), a browser that comes back still
// gets "Appareil autorisé", and the listener ends; its code goes nowhere.
TEST(Ecouteur, AbandonneIlRepondAutoriseEtSeFerme) {
    EcouteurEnAttente e({.total = 60s, .pause = 120ms, .connexion = 2s},
                        EcouteurEnAttente::Juge::Aucun);
    e.guichet().abandonner();
    EXPECT_THAT(demander(e.port(), bon_rappel), HasSubstr(accepte));
    EXPECT_EQ(e.resultat(), "le-code");
    EXPECT_FALSE(e.guichet().prochain());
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
    // The browser is answered once the code has been exchanged.
    EXPECT_TRUE(essai::attendre_que([&] { return !navigateur.page().empty(); }));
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

// An attempt running on a thread of its own while the test plays the browser, as the pairing
// screen runs it: the sentences of the refusals it tells, as they come, then its result. The
// thread is let go once the attempt and its listener have both ended.
class AppairageEnCours {
public:
    AppairageEnCours()
        : futur_(asio::co_spawn(fil_,
                                appairer(essai::services_essai(),
                                         [this](const std::string& phrase) {
                                             std::lock_guard verrou(mutex_);
                                             refus_.push_back(phrase);
                                         }),
                                asio::use_future)) {}
    ~AppairageEnCours() { fil_.join(); }
    AppairageEnCours(const AppairageEnCours&) = delete;
    AppairageEnCours& operator=(const AppairageEnCours&) = delete;

    std::vector<std::string> refus() const {
        std::lock_guard verrou(mutex_);
        return refus_;
    }
    // Waits for the n-th refusal.
    bool attendre_refus(std::size_t n) {
        return essai::attendre_que([&] { return refus().size() >= n; });
    }
    bool fini() { return futur_.wait_for(0s) == std::future_status::ready; }
    std::expected<LaissezPasser, std::string> resultat() { return futur_.get(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> refus_;
    asio::thread_pool fil_{1};
    std::future<std::expected<LaissezPasser, std::string>> futur_;
};

// The user opens the pairing page again in the browser: the household hands out a new code and
// sends the browser back to the listener with it. The page the browser ends on.
std::string rouvrir(const std::filesystem::path& dossier, const std::string& url) {
    const auto page = dossier / "page-rouverte";
    std::filesystem::remove(page);
    const std::string commande =
        "curl -sS -L --noproxy '*' --max-time 20 -o '" + page.string() + "' '" + url + "'";
    EXPECT_EQ(std::system(commande.c_str()), 0);
    return essai::contenu_fichier(page);
}

// Each refusal of the exchange gives its sentence while the listener waits on, the browser told
// "Rien à voir ici"; the page opened again brings a code that the household accepts, and that
// pass replaces the earlier one, which every refusal left alone.
TEST_F(Appairer, ChaqueRefusDeLEchangeDonneSaPhraseEtLAttenteContinue) {
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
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
        SCOPED_TRACE(regle);
        maison.regle("chemin=/api/device/exchange&fois=1&" + regle);
        const auto avant = navigateur.urls().size();
        // The page the browser ended on in the round before.
        std::filesystem::remove(domicile.racine() / "navigateur" / "page");
        AppairageEnCours tentative;
        ASSERT_TRUE(tentative.attendre_refus(1));
        EXPECT_EQ(tentative.refus(), std::vector<std::string>{phrase});
        ASSERT_TRUE(essai::attendre_que([&] { return !navigateur.page().empty(); }));
        EXPECT_THAT(navigateur.page(), HasSubstr(refuse));
        EXPECT_FALSE(tentative.fini());
        EXPECT_EQ(lire_laissez_passer(), (LaissezPasser{"ancien", "Foyer d'avant"}));

        ASSERT_EQ(navigateur.urls().size(), avant + 1);
        EXPECT_THAT(rouvrir(domicile.racine(), navigateur.urls().back()), HasSubstr(accepte));
        auto passe = tentative.resultat();
        ASSERT_TRUE(passe) << passe.error();
        EXPECT_EQ(passe->foyer, "Maison Rivaud");
        EXPECT_EQ(lire_laissez_passer(), passe);
        ASSERT_TRUE(enregistrer_laissez_passer({"ancien", "Foyer d'avant"}));
    }
}

// Regression: a callback with the state that every local user can read in the process list, and
// a code of their own, was answered "Appareil autorisé", its refusal by the household ended the
// attempt ("L'autorisation a expiré…"), and the browser's real callback found no listener. Now
// that code is refused, the attempt says so and waits on, and the real callback pairs. A callback
// with a state the listener never gave out is refused before any exchange.
TEST_F(Appairer, UnFauxRappelPuisLeVraiAppairent) {
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    ASSERT_EQ(maison.controle("POST", "/controle/appairage?etat=faux", "").statut, 200);
    AppairageEnCours tentative;
    ASSERT_TRUE(navigateur.attendre_urls(1));
    // The household sent the browser back with a state the listener never gave out.
    ASSERT_TRUE(essai::attendre_que([&] { return !navigateur.page().empty(); }));
    EXPECT_THAT(navigateur.page(), HasSubstr(refuse));

    // Someone who read the URL sends the right state with a code the household never issued.
    const auto url = navigateur.urls()[0];
    const auto port = std::stoi(essai::parametre(url, "port"));
    const auto faux =
        demander(port, "GET /callback?code=inconnu&state=" + essai::parametre(url, "state") +
                           " HTTP/1.1\r\n\r\n");
    EXPECT_THAT(faux, HasSubstr("<title>" + refuse + "</title>"));
    EXPECT_THAT(faux, testing::Not(HasSubstr(accepte)));
    ASSERT_TRUE(tentative.attendre_refus(1));
    EXPECT_EQ(tentative.refus(), std::vector<std::string>{phrase_expire});
    EXPECT_FALSE(tentative.fini());
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);

    // The user's browser comes back with the household's own code.
    ASSERT_EQ(maison.controle("POST", "/controle/appairage?etat=juste", "").statut, 200);
    EXPECT_THAT(rouvrir(domicile.racine(), url), HasSubstr(accepte));
    auto passe = tentative.resultat();
    ASSERT_TRUE(passe) << passe.error();
    EXPECT_EQ(lire_laissez_passer(), passe);
    EXPECT_EQ(tentative.refus().size(), 1U);
}

// A household whose page sends the browser back at once, and whose exchange is answered, in turn,
// by each of `echanges` (the last one again past the end).
std::function<std::string(const std::string&)> maison_brute(std::vector<std::string> echanges) {
    auto rang = std::make_shared<std::atomic<std::size_t>>(0);
    return [echanges, rang](const std::string& requete) -> std::string {
        if (!requete.starts_with("GET /fr/device?"))
            return echanges[std::min(rang->fetch_add(1), echanges.size() - 1)];
        const auto ligne = requete.substr(0, requete.find('\r'));
        const auto url = ligne.substr(4, ligne.rfind(' ') - 4);
        return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + essai::parametre(url, "port") +
               "/callback?code=c0de&state=" + essai::parametre(url, "state") +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
}

const std::string echange_accorde =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 37\r\n"
    "Connection: close\r\n\r\n{\"sessionToken\":\"jeton\",\"org\":\"Brut\"}";

// A household that does not answer the exchange, or cuts its refusal short, gives its sentence
// while the wait goes on: the code may be someone else's, and the page opened again brings one
// that pairs. A browser that cannot be started ends the attempt at once.
TEST_F(Appairer, MaisonMuetteCorpsCoupeOuNavigateurIntrouvable) {
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    struct Cas {
        std::string echange;
        std::string phrase;
        bool suivie; // the phrase goes on with the client's error text
    };
    const Cas cas[] = {
        // The exchange's connection closes without a word.
        {"", "La maison ne répond pas : ", true},
        // A refusal whose body is cut short: read as an empty body, so only its status speaks.
        {"HTTP/1.1 400 Bad Request\r\nContent-Length: 200\r\nConnection: close\r\n\r\n"
         "{\"error\":\"user_go",
         "La maison a refusé l'appairage (HTTP 400).", false},
    };
    for (const auto& [echange, phrase, suivie] : cas) {
        SCOPED_TRACE(phrase);
        essai::ServeurBrut brute(maison_brute({echange, echange_accorde}));
        ::setenv("ORMELIS_MAISON", brute.origine().c_str(), 1);
        AppairageEnCours tentative;
        ASSERT_TRUE(tentative.attendre_refus(1));
        EXPECT_THAT(tentative.refus()[0], StartsWith(phrase));
        EXPECT_EQ(tentative.refus()[0].size() > phrase.size(), suivie) << tentative.refus()[0];
        EXPECT_FALSE(tentative.fini());
        EXPECT_THAT(rouvrir(domicile.racine(), navigateur.urls().back()), HasSubstr(accepte));
        auto passe = tentative.resultat();
        ASSERT_TRUE(passe) << passe.error();
        EXPECT_EQ(*passe, (LaissezPasser{"jeton", "Brut"}));
    }
    ASSERT_TRUE(std::filesystem::remove(fichier_laissez_passer().value()));
    ::setenv("BROWSER", (domicile.racine() / "pas-de-navigateur").c_str(), 1);
    EXPECT_EQ(essai::attendre(appairer(essai::services_essai())),
              std::unexpected(std::string("Impossible d'ouvrir votre navigateur (code 2).")));
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
}

} // namespace
} // namespace ormelis::plateforme
