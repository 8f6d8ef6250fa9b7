/*
 * Sends the editor origin's authorised requests through a Services value, which supplies the
 * shared client and the worker executor. requete_authentifiee turns the stored pass into a bearer
 * header and runs the blocking exchange on the workers. It maps the outcome: no pass or a 401/403
 * gives SansSession; an unsent request gives the household-unreachable sentence; another failure
 * gives its text; a 2xx body gives UTF-8 text. charger_cible is that GET on the piece's path.
 */
#include "plateforme/requetes.hpp"

#include "plateforme/bureau.hpp"
#include "plateforme/origines.hpp"
#include "plateforme/ouvriers.hpp"
#include "systeme/causes.hpp"
#include "systeme/texte.hpp"
#include "text/unicode.hpp"

#include <openssl/crypto.h>

namespace ormelis::plateforme {

namespace {

std::string maison_injoignable(std::string_view texte) {
    return "La maison ne répond pas : cet appareil est bien appairé, c'est la connexion qui "
           "manque. (" +
           std::string(texte) + ")";
}

} // namespace

RequeteHttp entete_json(RequeteHttp requete) {
    requete.entetes.emplace_back("Content-Type", "application/json");
    return requete;
}

std::string chemin_cible(const Cible& cible) {
    const char* etagere = cible.genre == Cible::Genre::Modele ? "/api/modele/" : "/api/document/";
    // The identifier is encoded as one segment, so it cannot climb out of the shelf's path.
    return etagere + systeme::segment_chemin(cible.identifiant);
}

asio::awaitable<std::expected<std::string, ErreurRequete>>
requete_authentifiee(Services services, std::string chemin, std::optional<std::string> corps) {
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
    OPENSSL_cleanse(passe->jeton.data(), passe->jeton.size());

    // A client that could not be made counts as an unreachable household, with the creation error
    // in brackets.
    auto client = services.client_partage();
    if (!client)
        co_return std::unexpected(ErreurRequete::texte(maison_injoignable(client.error())));
    // Named before the co_await: g++ 12 destroys an init-captured lambda temporary of a co_await
    // expression twice.
    auto echange = [client = std::move(*client), requete = std::move(requete)]() mutable {
        // Runs on a worker from services.ouvriers(). The header values, the token included, are
        // wiped right after the exchange.
        auto r = client->envoyer(requete);
        for (auto& [nom, valeur] : requete.entetes)
            OPENSSL_cleanse(valeur.data(), valeur.size());
        return r;
    };
    auto reponse = co_await sur_les_ouvriers(services.ouvriers(), std::move(echange));

    if (!reponse) {
        // Envoi means no response head came, so the sentence says the device is paired but the
        // connection is missing.
        if (reponse.error().etape == ErreurHttp::Etape::Envoi)
            co_return std::unexpected(
                ErreurRequete::texte(maison_injoignable(reponse.error().texte)));
        co_return std::unexpected(ErreurRequete::texte(std::move(reponse.error().texte)));
    }
    if (reponse->statut == 401 || reponse->statut == 403) {
        // A pass that stays is the library's to tell: its "Appairer de nouveau" forgets it
        // again, and says why when it cannot.
        (void)oublier_laissez_passer();
        co_return std::unexpected(ErreurRequete::sans_session());
    }
    // Any other status outside 200–299, such as 404 or 500, becomes the status's French text.
    if (reponse->statut < 200 || reponse->statut > 299)
        co_return std::unexpected(
            ErreurRequete::texte(systeme::texte_statut_http(reponse->statut)));
    // Invalid UTF-8 in the body is replaced rather than rejected.
    co_return text::utf8_with_replacement(reponse->corps);
}

asio::awaitable<std::expected<std::string, ErreurRequete>> charger_cible(Services services,
                                                                         Cible cible) {
    co_return co_await requete_authentifiee(std::move(services), chemin_cible(cible));
}

} // namespace ormelis::plateforme
