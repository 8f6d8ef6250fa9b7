#pragma once

#include "plateforme/http.hpp"

#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace ormelis::plateforme {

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
};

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
