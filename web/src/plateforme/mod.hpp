#pragma once

#include "plateforme/cible.hpp"
#include "plateforme/http.hpp"

#include "json/record.hpp"
#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Everything the screens exchange with the household: the authorised requests of the editor
// interface, the opened piece, the public content files with their cached copies; and the places
// of the platform: its two origins, the data folder, the designer's state files.
namespace ormelis::plateforme {

// The editor origin (templates, pieces, content files): ORMELIS_ORIGINE exactly as set, even
// empty; the built-in origin when it is absent or not UTF-8. Read at every call.
[[nodiscard]] std::string origine_editeur();
// The household application origin (pairing): ORMELIS_MAISON, likewise.
[[nodiscard]] std::string origine_maison();

// $XDG_DATA_HOME (else ~/.local/share), "Zorvane", "Ormelis"; created (mode 0700, with its
// missing parents) at every call. Nothing when there is no home or it cannot be created.
[[nodiscard]] std::optional<std::filesystem::path> dossier_donnees();

// The data folder, "etat", the key and ".json" (the folder is not created). Nothing without a
// data folder, or when that name would not be one plain file directly inside "etat": a key with
// "/", "\", NUL or another control character.
[[nodiscard]] std::optional<std::filesystem::path> fichier_etat(std::string_view cle);

// The request with "Content-Type: application/json".
[[nodiscard]] RequeteHttp entete_json(RequeteHttp requete);

// The process's client of the authorised requests, made once on first use (its failure too is
// kept). Made again only after installer_fabrique_client.
[[nodiscard]] std::expected<std::shared_ptr<ClientHttp>, std::string> client_partage();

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

// The identifier as one path segment: every byte but ASCII letters, digits, "-", "_", "~" and "."
// percent-encoded, and the dots too when the identifier is "." or "..", so that nothing from the
// household can reach another path.
[[nodiscard]] std::string segment_chemin(std::string_view identifiant);

// "/api/modele/" or "/api/document/", then the identifier as one segment.
[[nodiscard]] std::string chemin_cible(const Cible& cible);

// GET of the editor origin + `chemin` (which starts with "/"), or PUT with `corps` (JSON text),
// with the bearer token of the stored pass, read from disk at each call. The exchange runs on the
// workers; the caller resumes on its own executor. Returns the body (invalid UTF-8 replaced).
[[nodiscard]] asio::awaitable<std::expected<std::string, ErreurRequete>>
requete_authentifiee(std::string chemin, std::optional<std::string> corps = std::nullopt);

// The authorised GET of the opened piece (chemin_cible).
[[nodiscard]] asio::awaitable<std::expected<std::string, ErreurRequete>> charger_cible(Cible cible);

// A public content file by name, from the household (then kept in the data folder's "contenu")
// or, when the household fails, from the copy kept there.
[[nodiscard]] asio::awaitable<std::expected<std::string, std::string>>
telecharger_contenu(std::string nom);
// The same, blocking: what telecharger_contenu runs on the workers.
[[nodiscard]] std::expected<std::string, std::string>
telecharger_contenu_bloquant(const std::string& nom);

// A content file read as JSON into T: "name: " and the reader's error when it is not T.
template <class T>
asio::awaitable<std::expected<T, std::string>> charger_contenu_json(std::string nom) {
    auto texte = co_await telecharger_contenu(nom);
    if (!texte)
        co_return std::unexpected(std::move(texte).error());
    auto valeur = json::from_text<T>(*texte);
    if (!valeur)
        co_return std::unexpected(nom + ": " + valeur.error().to_string());
    co_return std::move(*valeur);
}

} // namespace ormelis::plateforme
