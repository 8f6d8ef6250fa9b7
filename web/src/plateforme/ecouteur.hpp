#pragma once

#include "plateforme/guichet_appairage.hpp"
#include "systeme/descripteur.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The loopback listener of pairing: the browser comes back to it, on 127.0.0.1, with the one-time
// code in the query of its request line. It serves its connections side by side, each within a
// limit of its own, and answers every one with a small page: no idle or slow local client can
// keep the browser's callback waiting. A callback's code is answered once the household has
// judged it (GuichetAppairage): a code it refused does not end the wait.
namespace ormelis::plateforme {

// A TCP listener bound to 127.0.0.1 on a port the system chose.
class Ecouteur {
public:
    // Fails with "Aucun port libre sur cette machine : " and the system's text, or with the
    // system's text alone when the port cannot be read.
    [[nodiscard]] static std::expected<Ecouteur, std::string> ouvrir();

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] int fd() const { return fd_.get(); }
    void fermer() { fd_.fermer(); }

private:
    Ecouteur(systeme::Descripteur fd, std::uint16_t port) : fd_(std::move(fd)), port_(port) {}
    systeme::Descripteur fd_;
    std::uint16_t port_ = 0;
};

struct DelaisAttente {
    std::chrono::milliseconds total{300'000}; // the whole wait for the browser
    std::chrono::milliseconds pause{120};     // between two looks at the listener
    // One connection, from its accept to its answer: a client that sends nothing, or sends its
    // line a byte at a time, keeps its connection no longer than this. The time its code waits
    // for the household's verdict does not count; its answer then gets this long again.
    std::chrono::milliseconds connexion{5'000};
    // Connections open at once. One more closes the oldest, so that clients that never send
    // anything cannot take every place and leave the browser outside.
    std::size_t connexions_max = 64;
};

// At most this much of a connection is read, up to its first line feed.
inline constexpr std::size_t taille_ligne_max = 8192;

// What is left before `fin`, never below zero.
[[nodiscard]] std::chrono::milliseconds reste_avant(std::chrono::steady_clock::time_point fin);

// The request line of one connection, read as it arrives, in pieces of any size: up to its first
// line feed (kept) or the end of the stream, in at most taille_ligne_max bytes, valid UTF-8 only.
// Pairing's connections and the browser self-test's read their line with it alike.
class LigneDeRequete {
public:
    enum class Etat : unsigned char {
        EnCours, // not whole yet
        Lue,     // whole: texte() holds it
        Refusee, // a read error, taille_ligne_max bytes without a line feed, or not UTF-8
    };

    // One read of what the socket holds, without waiting for more. Once the line is read or
    // refused, nothing more is read.
    Etat lire(int fd);

    [[nodiscard]] Etat etat() const { return etat_; }
    [[nodiscard]] const std::string& texte() const { return recu_; }

private:
    Etat etat_ = Etat::EnCours;
    std::string recu_;
};

// The first line of a connection read before `fin` with LigneDeRequete, its line feed included:
// nothing when it did not come in time or was refused.
[[nodiscard]] std::optional<std::string>
lire_ligne_de_requete(int fd, std::chrono::steady_clock::time_point fin);

// Sends `reponse`, then lets the browser read it to the end before the socket goes (until `fin`):
// closing with its request headers still unread would reset the connection and could lose the
// answer.
void repondre_a_la_connexion(int fd, std::string_view reponse,
                             std::chrono::steady_clock::time_point fin);

// An HTML page as a whole HTTP answer: 200, its length, and the connection closed after it.
[[nodiscard]] std::string reponse_page(std::string_view page);

// The listener's answer to one connection: a small page, then the connection is closed.
[[nodiscard]] std::string reponse_bouclage(std::string_view titre, std::string_view message);

// Is this request line the browser's way back with a good code? The code, or nothing.
[[nodiscard]] std::optional<std::string> code_de_la_ligne(std::string_view ligne,
                                                          std::string_view etat_attendu);

// Blocking: serves the listener's connections, side by side. A request line that carries the
// expected state and a well-formed code hands the code to `guichet` and waits there for its
// verdict, while the other connections go on; accepted, the code is returned once its connection
// is answered; refused, it is answered as any other request and the wait goes on. Fails with the
// system's error text, or with the sentence that says the authorisation never came once the wait
// is over. The listener is closed on return.
[[nodiscard]] std::expected<std::string, std::string>
attendre_code_autorisation(Ecouteur ecouteur, std::string_view etat_attendu,
                           GuichetAppairage& guichet, DelaisAttente delais = {});

} // namespace ormelis::plateforme
