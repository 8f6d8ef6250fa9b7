#pragma once

#include "plateforme/bureau.hpp"
#include "plateforme/services.hpp"

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Pairing: the household's page opens in the user's browser with a one-time S256 challenge and
// the port of a listener on 127.0.0.1; the user authorises the device there; the browser comes
// back to the listener with a one-time code, which is exchanged, with the verifier behind the
// challenge, for the session pass. The secrets, the listener and the exchange each have a file of
// their own; this one puts them in order.
namespace ormelis::plateforme {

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

// How long the opener's verdict is awaited: xdg-open that fails ("no method available") ends at
// once with its code, while one that runs the browser in the foreground may never end.
inline constexpr std::chrono::milliseconds attente_ouvreur{2000};

// Hands the URL to the user's browser: $BROWSER when set, else xdg-open, started without a shell
// in a session of its own. Waits at most `attente` for the opener to end: a non-zero exit code
// fails with the sentence that gives it; an opener still running then counts as opened.
[[nodiscard]] std::expected<void, std::string>
ouvrir_navigateur(const std::string& url, std::chrono::milliseconds attente = attente_ouvreur);

// Told, on the task's thread, why the household refused a code that came back to the listener,
// while the listener waits on for the right one.
using SurRefus = std::function<void(const std::string& phrase)>;

// The whole pairing, from the secrets to the stored pass. Runs as a task on the main thread; the
// listener waits on the services' blocking pool and the exchanges run on their workers. Each code
// that comes back with the right state is exchanged in turn, until one is accepted and its pass
// stored, or the listener's time is over: a refused one is told to `sur_refus` and the wait goes
// on, so that a code brought by someone else cannot end the attempt. A task dropped meanwhile is
// never resumed, so it stores nothing, and the codes still to come are never exchanged.
[[nodiscard]] asio::awaitable<std::expected<LaissezPasser, std::string>>
appairer(Services services, SurRefus sur_refus = {});

} // namespace ormelis::plateforme
