#pragma once

#include "plateforme/http.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>

namespace ormelis::plateforme {

// 64 MB: far above the largest answer expected (a piece of 5,000 lines is a few megabytes), and
// all that a household that never stops sending may cost in memory.
inline constexpr std::size_t corps_max_par_defaut = std::size_t{64} * 1000 * 1000;

struct ReglagesHttp {
    std::chrono::milliseconds connexion{10'000};
    // A transfer that moves less than one byte a second for this long is given up: a household
    // that stops answering must not hang a screen for ever.
    std::chrono::milliseconds lenteur{30'000};
    // The whole exchange, redirects included, from the first connection to the body's last byte:
    // a household that trickles its answer just fast enough for the limit above must not hang a
    // screen either. Five minutes still bring a 10 MB answer over a line of 300 kbit/s, slower
    // than the upload of the slowest line a household server sits behind.
    std::chrono::milliseconds total{300'000};
    int redirections_max = 5;
    // The largest body taken, in bytes. A longer one ends the request with a message that names
    // this bound (texte_corps_trop_grand).
    std::size_t corps_max = corps_max_par_defaut;
};

// "La réponse de la maison dépasse 64 Mo : elle n'est pas lue.", with the bound given.
[[nodiscard]] std::string texte_corps_trop_grand(std::size_t corps_max);

// libcurl: TLS 1.2 or later verified against the system's store, proxies from the standard
// variables (except for loopback), connections kept in a pool of handles and reused, redirects
// followed only within the origin of the request. A bearer token goes only over https or to a
// loopback address; the client never logs anything (no verbose mode).
class ClientCurl final : public ClientHttp {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<ClientCurl>, std::string>
    creer(ReglagesHttp reglages = {});
    ~ClientCurl() override;

    [[nodiscard]] std::expected<ReponseHttp, ErreurHttp>
    envoyer(const RequeteHttp& requete) override;

    struct Etat;

private:
    explicit ClientCurl(std::unique_ptr<Etat> etat);
    std::unique_ptr<Etat> etat_;
};

// A ClientCurl with the defaults, as a FabriqueClient makes it.
[[nodiscard]] std::expected<std::unique_ptr<ClientHttp>, std::string> nouveau_client_curl();

// Whether a bearer token may travel to this URL: https, or plain http to a loopback address.
[[nodiscard]] bool transport_sur_pour_jeton(const std::string& url);

// Whether two URLs share scheme, host and port (the default port of the scheme when none is
// written). An URL that does not parse shares nothing.
[[nodiscard]] bool meme_origine(const std::string& a, const std::string& b);

} // namespace ormelis::plateforme
