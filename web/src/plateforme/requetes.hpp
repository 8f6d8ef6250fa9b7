#pragma once

#include "plateforme/cible.hpp"
#include "plateforme/http.hpp"
#include "plateforme/services.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>

// The authorised requests of the editor interface: the bearer token of the stored pass, read from
// disk at each request, on the services' shared client.
namespace ormelis::plateforme {

// The error of an authorised request. The screens turn SansSession into their own sentence.
struct ErreurRequete {
    enum class Genre : unsigned char {
        SansSession, // no pass stored, or the household refused it (401/403): it is forgotten
        Message,     // the household was not reached, or answered another failure
    };
    Genre genre = Genre::SansSession;
    std::string message; // French, for Message

    static ErreurRequete sans_session() { return {}; }
    static ErreurRequete texte(std::string message) { return {Genre::Message, std::move(message)}; }
    [[nodiscard]] bool est_sans_session() const { return genre == Genre::SansSession; }
    bool operator==(const ErreurRequete&) const = default;
};

// The request with "Content-Type: application/json".
[[nodiscard]] RequeteHttp entete_json(RequeteHttp requete);

// "/api/modele/" or "/api/document/", then the identifier as one segment.
[[nodiscard]] std::string chemin_cible(const Cible& cible);

// GET of the editor origin + `chemin` (which starts with "/"), or PUT with `corps` (JSON text).
// The exchange runs on the services' workers; the caller resumes on its own executor. Returns the
// body (invalid UTF-8 replaced).
[[nodiscard]] asio::awaitable<std::expected<std::string, ErreurRequete>>
requete_authentifiee(Services services, std::string chemin,
                     std::optional<std::string> corps = std::nullopt);

// The authorised GET of the opened piece (chemin_cible).
[[nodiscard]] asio::awaitable<std::expected<std::string, ErreurRequete>>
charger_cible(Services services, Cible cible);

} // namespace ormelis::plateforme
