/*
 * Gathers the platform services: the two origins, the data and state paths, path-segment encoding,
 * the process-wide HTTP client, and the editor origin's authorised and public requests. An
 * authorised request reads the stored pass and adds its bearer token. It runs the blocking
 * exchange on the workers through sur_les_ouvriers and maps the outcome to an ErreurRequete. A
 * content download uses a fresh client from the factory; it falls back to the copy under the data
 * folder's "contenu", which each good download replaces. The shared client and the factory sit
 * behind one mutex in a function-local static.
 */
#include "plateforme/mod.hpp"

#include "plateforme/bureau.hpp"
#include "plateforme/client_curl.hpp"
#include "plateforme/ouvriers.hpp"
#include "plateforme/statut_http.hpp"
#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/utf8.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <openssl/crypto.h>

namespace ormelis::plateforme {

namespace fs = std::filesystem;

namespace {

constexpr const char* origine_editeur_integree = "https://editeur.zorvane.fr";
constexpr const char* origine_maison_integree = "https://maison.zorvane.fr";

// An empty value is returned as it is; only an absent or non-UTF-8 variable gives the built-in
// origin.
std::string origine(const char* variable, const char* integree) {
    const char* valeur = std::getenv(variable);
    if (valeur == nullptr || !systeme::est_utf8(valeur))
        return integree;
    return valeur;
}

std::string maison_injoignable(std::string_view texte) {
    return "La maison ne répond pas : cet appareil est bien appairé, c'est la connexion qui "
           "manque. (" +
           std::string(texte) + ")";
}

// Accepts a name that stays one entry of its folder: no separator of either platform, no control
// byte, and not "." or "..". For example, "a.json" passes and "../a" fails on '/'.
bool nom_de_fichier_simple(std::string_view nom) {
    return !nom.empty() && nom != "." && nom != ".." && std::ranges::none_of(nom, [](char c) {
        const auto o = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || o < 0x20 || o == 0x7F;
    });
}

// The one process-wide client and the factory it comes from.
struct Partage {
    std::mutex verrou;
    FabriqueClient fabrique;
    // Empty until the first client_partage. It then holds either the client or the factory's error
    // text, so a failed creation is not retried until installer_fabrique_client resets it.
    std::optional<std::expected<std::shared_ptr<ClientHttp>, std::string>> client;
};

Partage& partage() {
    // A function-local static: the language makes its first initialisation happen once, even with
    // several threads.
    static Partage p;
    return p;
}

std::expected<std::unique_ptr<ClientHttp>, std::string> client_curl_par_defaut() {
    auto client = ClientCurl::creer();
    if (!client)
        return std::unexpected(std::move(client).error());
    return std::unique_ptr<ClientHttp>(std::move(*client));
}

// Nothing for a name that is not one plain file name, so a download name can never place its copy
// outside "contenu".
std::optional<fs::path> chemin_copie_locale(const std::string& nom) {
    if (!nom_de_fichier_simple(nom))
        return std::nullopt;
    auto dossier = dossier_donnees();
    if (!dossier)
        return std::nullopt;
    return *dossier / "contenu" / nom;
}

// The copy kept from the last good download; a stale copy is served as it is.
std::expected<std::string, std::string> repli_copie_locale(const std::string& nom,
                                                           const std::optional<fs::path>& cache,
                                                           std::string_view message) {
    // A missing, unreadable or non-UTF-8 copy falls through to the error, whose text names the
    // file and why the download failed.
    if (cache) {
        if (auto texte = systeme::lire_fichier_si_present(*cache);
            texte && *texte && systeme::est_utf8(**texte))
            return std::move(**texte);
    }
    return std::unexpected(nom + ": " + std::string(message) + " (aucune copie locale)");
}

} // namespace

// Hands out the factory itself, not a client: each caller makes its own client with it.
FabriqueClient fabrique_client() {
    std::lock_guard garde(partage().verrou);
    if (partage().fabrique)
        return partage().fabrique;
    return &client_curl_par_defaut;
}

void installer_fabrique_client(FabriqueClient fabrique) {
    std::lock_guard garde(partage().verrou);
    partage().fabrique = std::move(fabrique);
    // Dropping the kept client makes the next client_partage build one from the new factory.
    // Callers already holding the old shared_ptr keep using it.
    partage().client.reset();
}

std::expected<std::shared_ptr<ClientHttp>, std::string> client_partage() {
    std::lock_guard garde(partage().verrou);
    if (!partage().client) {
        // Without an installed factory, the libcurl default is used, as in fabrique_client.
        auto fabrique = partage().fabrique ? partage().fabrique : &client_curl_par_defaut;
        auto client = fabrique();
        if (client)
            partage().client.emplace(std::shared_ptr<ClientHttp>(std::move(*client)));
        else
            partage().client.emplace(std::unexpected(std::move(client).error()));
    }
    // Returns a copy, so each caller shares ownership of the one client, or gets the same kept
    // error text.
    return *partage().client;
}

std::string origine_editeur() {
    return origine("ORMELIS_ORIGINE", origine_editeur_integree);
}

std::string origine_maison() {
    return origine("ORMELIS_MAISON", origine_maison_integree);
}

std::optional<fs::path> dossier_donnees() {
    auto racine = systeme::dossier_donnees_itinerantes();
    if (!racine)
        return std::nullopt;
    fs::path dossier = *racine / "Zorvane" / "Ormelis";
    // Made again at each call, with mode 0700 and any missing parents; a failure gives nothing.
    if (!systeme::creer_dossiers_manquants(dossier, 0700))
        return std::nullopt;
    return dossier;
}

std::optional<fs::path> fichier_etat(std::string_view cle) {
    // The key "reglages" gives "reglages.json"; the key "a/b" gives "a/b.json", which fails the
    // check.
    std::string nom = std::string(cle) + ".json";
    if (!nom_de_fichier_simple(nom))
        return std::nullopt;
    auto dossier = dossier_donnees();
    if (!dossier)
        return std::nullopt;
    return *dossier / "etat" / nom;
}

RequeteHttp entete_json(RequeteHttp requete) {
    requete.entetes.emplace_back("Content-Type", "application/json");
    return requete;
}

std::string segment_chemin(std::string_view identifiant) {
    // Dots are kept as they are, except when the identifier is exactly "." or "..", which as a
    // segment would name the same or the parent path.
    const bool que_des_points = identifiant == "." || identifiant == "..";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string sortie;
    for (char c : identifiant) {
        const auto o = static_cast<unsigned char>(c);
        const bool libre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '~' ||
                           (c == '.' && !que_des_points);
        if (libre) {
            sortie += c;
        } else {
            sortie += '%';
            // Each other byte becomes '%' and its two hex digits, high nibble first: a space
            // (0x20) gives "%20", and "." alone gives "%2E".
            sortie += hex[o >> 4];
            sortie += hex[o & 0xF];
        }
    }
    return sortie;
}

std::string chemin_cible(const Cible& cible) {
    const char* etagere = cible.genre == Cible::Genre::Modele ? "/api/modele/" : "/api/document/";
    return etagere + segment_chemin(cible.identifiant);
}

asio::awaitable<std::expected<std::string, ErreurRequete>>
requete_authentifiee(std::string chemin, std::optional<std::string> corps) {
    // The pass is read again at each call, so a pass forgotten or replaced meanwhile is seen at
    // once.
    auto passe = lire_laissez_passer();
    if (!passe)
        co_return std::unexpected(ErreurRequete::sans_session());

    RequeteHttp requete;
    requete.url = origine_editeur() + chemin;
    if (corps) {
        requete.methode = "PUT";
        requete.corps = std::move(corps);
        requete = entete_json(std::move(requete));
    }
    requete.entetes.emplace_back("Authorization", "Bearer " + passe->jeton);
    // The token is wiped from the pass once copied into the header; the header's copy is wiped on
    // the worker after the exchange.
    OPENSSL_cleanse(passe->jeton.data(), passe->jeton.size());

    auto client = client_partage();
    if (!client)
        co_return std::unexpected(ErreurRequete::texte(maison_injoignable(client.error())));
    // Named before the co_await: g++ 12 destroys an init-captured lambda temporary of a co_await
    // expression twice.
    auto echange = [client = std::move(*client), requete = std::move(requete)]() mutable {
        // Runs on a worker thread. The lambda owns the shared client and the request, so both live
        // across the coroutine's suspension.
        auto r = client->envoyer(requete);
        for (auto& [nom, valeur] : requete.entetes)
            OPENSSL_cleanse(valeur.data(), valeur.size());
        return r;
    };
    auto reponse = co_await sur_les_ouvriers(std::move(echange));

    // Only an Envoi failure means the household was not reached; a body or size failure keeps the
    // client's own text.
    if (!reponse) {
        if (reponse.error().etape == ErreurHttp::Etape::Envoi)
            co_return std::unexpected(
                ErreurRequete::texte(maison_injoignable(reponse.error().texte)));
        co_return std::unexpected(ErreurRequete::texte(std::move(reponse.error().texte)));
    }
    // The household refused the pass: it is forgotten here, so the next call fails at once with
    // SansSession.
    if (reponse->statut == 401 || reponse->statut == 403) {
        oublier_laissez_passer();
        co_return std::unexpected(ErreurRequete::sans_session());
    }
    if (reponse->statut < 200 || reponse->statut > 299)
        co_return std::unexpected(ErreurRequete::texte(texte_statut(reponse->statut)));
    // A 2xx body with invalid UTF-8 is not rejected: the bad bytes are replaced.
    co_return systeme::utf8_avec_remplacement(reponse->corps);
}

asio::awaitable<std::expected<std::string, ErreurRequete>> charger_cible(Cible cible) {
    co_return co_await requete_authentifiee(chemin_cible(cible));
}

std::expected<std::string, std::string> telecharger_contenu_bloquant(const std::string& nom) {
    RequeteHttp requete;
    requete.url = origine_editeur() + "/api/contenu/" + nom;
    // Worked out before the exchange, so every failure branch below can fall back to the copy.
    const auto cache = chemin_copie_locale(nom);

    // Content files are public: a client of its own for each download, without the token.
    auto client = fabrique_client()();
    // Each failure, whether no client, no response or a non-2xx status, serves the kept copy when
    // one is readable.
    if (!client)
        return repli_copie_locale(nom, cache, client.error());
    auto reponse = (*client)->envoyer(requete);
    if (!reponse)
        return repli_copie_locale(nom, cache, reponse.error().texte);
    if (reponse->statut < 200 || reponse->statut > 299)
        return repli_copie_locale(nom, cache, texte_statut(reponse->statut));

    std::string texte = systeme::utf8_avec_remplacement(reponse->corps);
    // Only a whole 2xx body replaces the copy, and through a rename: a failed or cut download
    // never leaves a damaged copy behind.
    if (cache && systeme::creer_dossiers_manquants(cache->parent_path(), 0700))
        (void)systeme::remplacer_fichier(*cache, texte, 0600);
    // A failed folder creation or rename is ignored: the fresh text is returned all the same.
    return texte;
}

asio::awaitable<std::expected<std::string, std::string>> telecharger_contenu(std::string nom) {
    // The name is moved into the lambda, which then owns it while it runs on the workers.
    auto telechargement = [nom = std::move(nom)] { return telecharger_contenu_bloquant(nom); };
    co_return co_await sur_les_ouvriers(std::move(telechargement));
}

} // namespace ormelis::plateforme
