#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The seam between the household link and the network: one blocking exchange. The real client
// is libcurl's (client_curl.hpp); tests put a fake household in its place.
namespace ormelis::plateforme {

struct RequeteHttp {
    std::string methode = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> entetes;
    std::optional<std::string> corps;
    // Also read the body of a failure status: the pairing exchange tells its failures apart by
    // what the household says in it.
    bool corps_de_tout_statut = false;
};

struct ReponseHttp {
    int statut = 0;
    // The body as received, only for a 2xx status (any status with corps_de_tout_statut).
    std::string corps;
};

struct ErreurHttp {
    enum class Etape : unsigned char {
        Envoi,  // the request could not be built or sent, no response head came, or the
                // exchange ran out of time
        Corps,  // the head came, the body could not be read
        Taille, // the body is larger than the client takes (its text names the bound)
    };
    Etape etape = Etape::Envoi;
    std::string texte; // why, in French (the client's own text only for a failure it does not
                       // name); never anything of the request's headers
    int statut = 0;    // Corps and Taille: the status of the head that came
};

class ClientHttp {
public:
    virtual ~ClientHttp() = default;
    // Blocks until the exchange is over. Safe to call from several threads at once.
    [[nodiscard]] virtual std::expected<ReponseHttp, ErreurHttp>
    envoyer(const RequeteHttp& requete) = 0;
};

// Makes a client with the defaults; fails with the client's error text. The program's is
// libcurl's (nouveau_client_curl); tests hand their own to the services.
using FabriqueClient = std::function<std::expected<std::unique_ptr<ClientHttp>, std::string>()>;

} // namespace ormelis::plateforme
