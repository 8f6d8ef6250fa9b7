#pragma once

#include "plateforme/bureau.hpp"
#include "systeme/descripteur.hpp"

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ormelis::ui {
class Runtime;
}

// Pairing: the household's page opens in the user's browser with a one-time S256 challenge and
// the port of a listener on 127.0.0.1; the user authorises the device there; the browser comes
// back to the listener with a one-time code, which is exchanged, with the verifier behind the
// challenge, for the session pass.
namespace ormelis::plateforme {

// The secrets of one attempt; never stored.
struct SecretsAppairage {
    std::string verificateur; // two random UUIDs as 64 lower-case hex digits
    std::string defi;         // SHA-256 of the verifier, URL-safe base64 without padding
    std::string etat;         // one random UUID as 32 lower-case hex digits
};

// Nothing when the system has no random bytes to give.
[[nodiscard]] std::optional<SecretsAppairage> nouveaux_secrets();
[[nodiscard]] std::string defi_s256(std::string_view verificateur);

// Every byte but ASCII letters, digits, "-", ".", "_" and "~" as "%" and two upper-case hex
// digits.
[[nodiscard]] std::string encoder_pourcent(std::string_view texte);

// The household origin, "/fr/device?port=", then `state`, `challenge` and `name`, encoded.
[[nodiscard]] std::string url_appairage(std::uint16_t port, std::string_view etat,
                                        std::string_view defi, std::string_view nom);

// Reads one environment variable: its value, or null when it is not set.
using LireVariable = std::function<const char*(const char*)>;
// The host name, as the system gives it; nothing when it cannot.
using LireNomHote = std::function<std::optional<std::string>()>;
[[nodiscard]] std::optional<std::string> nom_hote_systeme();

// COMPUTERNAME, else HOSTNAME, else (Linux exports neither) the system's host name; trimmed;
// "Cet ordinateur" when that leaves nothing. A blank COMPUTERNAME does not fall back.
[[nodiscard]] std::string nom_appareil(const LireVariable& lire, const LireNomHote& hote);
[[nodiscard]] std::string nom_appareil();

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
    // line a byte at a time, cannot hold the listener longer than this.
    std::chrono::milliseconds connexion{5'000};
};

// At most this much of a connection is read, up to its first line feed.
inline constexpr std::size_t taille_ligne_max = 8192;

// The first line of a connection, read before `fin`, its line feed included: nothing when it did
// not come in time, came with an error, is longer than taille_ligne_max or is not UTF-8. The end
// of the stream ends the line too.
[[nodiscard]] std::optional<std::string>
lire_ligne_de_requete(int fd, std::chrono::steady_clock::time_point fin);

// Sends `reponse`, then lets the browser read it to the end before the socket goes (until `fin`):
// closing with its request headers still unread would reset the connection and could lose the
// answer.
void repondre_a_la_connexion(int fd, std::string_view reponse,
                             std::chrono::steady_clock::time_point fin);

// The listener's answer to one connection: a small page, then the connection is closed.
[[nodiscard]] std::string reponse_bouclage(std::string_view titre, std::string_view message);

// Is this request line the browser's way back with a good code? The code, or nothing.
[[nodiscard]] std::optional<std::string> code_de_la_ligne(std::string_view ligne,
                                                          std::string_view etat_attendu);

// Blocking: serves the listener's connections one at a time until a request line carries the
// expected state and a well-formed code, which it returns. Fails with the system's error text,
// or with the sentence that says the authorisation never came once the wait is over. The
// listener is closed on return.
[[nodiscard]] std::expected<std::string, std::string>
attendre_code_autorisation(Ecouteur ecouteur, std::string etat_attendu, DelaisAttente delais = {});

// How long the opener's verdict is awaited: xdg-open that fails ("no method available") ends at
// once with its code, while one that runs the browser in the foreground may never end.
inline constexpr std::chrono::milliseconds attente_ouvreur{2000};

// Hands the URL to the user's browser: $BROWSER when set, else xdg-open, started without a shell
// in a session of its own. Waits at most `attente` for the opener to end: a non-zero exit code
// fails with the sentence that gives it; an opener still running then counts as opened.
[[nodiscard]] std::expected<void, std::string>
ouvrir_navigateur(const std::string& url, std::chrono::milliseconds attente = attente_ouvreur);

// The household's answer to the exchange, as the pass or the sentence that tells the user why
// not. `statut` and `corps` as received (the body of a failure too).
[[nodiscard]] std::expected<LaissezPasser, std::string> lire_echange(int statut,
                                                                     std::string_view corps);

// The whole pairing, from the secrets to the stored pass. Runs as a task on the main thread; the
// listener waits on the runtime's blocking pool and the exchange runs on the workers. A task
// dropped meanwhile is never resumed, so it stores nothing.
[[nodiscard]] asio::awaitable<std::expected<LaissezPasser, std::string>> appairer();

// The runtime whose blocking pool carries the listener: the program's, installed at start. Until
// one is installed, a small one of this module's own is made on first use.
void installer_runtime_appairage(ui::Runtime* runtime);

} // namespace ormelis::plateforme
