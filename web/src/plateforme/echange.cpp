/*
 * Trades a pairing code and its verifier for a pass holding the household's session token and org.
 * echanger_code builds a compact JSON POST, sends it from the workers with a client of its own,
 * and sorts transport failures. It then hands the status and body to lire_echange, which turns a
 * refusal into a sentence for the user and a 2xx JSON body into a LaissezPasser.
 */
#include "plateforme/echange.hpp"

#include "plateforme/origines.hpp"
#include "plateforme/ouvriers.hpp"
#include "plateforme/requetes.hpp"
#include "text/unicode.hpp"

#include "json/record.hpp"

namespace ormelis::plateforme {

namespace {

struct DemandeEchange {
    std::string code;
    std::string code_verifier;

    // Function-local statics: the field table is built once and shared by every serialization.
    static const json::RecordDesc& json_record() {
        static constexpr json::FieldDesc champs[] = {
            json::field<&DemandeEchange::code>("code"),
            json::field<&DemandeEchange::code_verifier>("code_verifier"),
        };
        static constexpr json::RecordDesc desc{"DemandeEchange", champs};
        return desc;
    }
};

// The household's answer to a good exchange; other keys are ignored.
struct ReponseEchange {
    std::string session_token;
    std::string org;

    static const json::RecordDesc& json_record() {
        static constexpr json::FieldDesc champs[] = {
            json::field<&ReponseEchange::session_token>("sessionToken"),
            json::field<&ReponseEchange::org>("org"),
        };
        static constexpr json::RecordDesc desc{"Echange", champs};
        return desc;
    }
};

} // namespace

// The matches are plain substring searches anywhere in the body, not a JSON read, and their order
// decides: a 403, or a body naming the add-on, wins over every error code it may also contain.
std::expected<LaissezPasser, std::string> lire_echange(int statut, std::string_view corps) {
    const auto contient = [&](std::string_view motif) {
        return corps.find(motif) != std::string_view::npos;
    };
    if (statut < 200 || statut > 299) {
        if (statut == 403 || contient("Vexlo add-on"))
            return std::unexpected("Ce foyer n'autorise pas encore l'appairage d'un appareil. "
                                   "Activez le Brisel depuis votre box, puis recommencez.");
        if (contient("invalid_code"))
            return std::unexpected("L'autorisation a expiré avant d'arriver ici. Recommencez : "
                                   "un code ne vaut qu'une minute.");
        if (contient("invalid_verifier"))
            return std::unexpected("Cette autorisation ne correspond pas à cette fenêtre. "
                                   "Relancez l'appairage depuis l'application.");
        if (contient("user_gone"))
            return std::unexpected("Le compte qui a autorisé cet appareil n'existe plus.");
        return std::unexpected("La maison a refusé l'appairage (HTTP " + std::to_string(statut) +
                               ").");
    }
    // Looking at the first non-blank character catches a 2xx answer that is not JSON, such as a
    // web page, before the JSON reader would report a less readable error; a body opening with '['
    // passes here and fails in the reader.
    const auto debut = text::trim_white_space(corps);
    if (!debut.starts_with('{') && !debut.starts_with('['))
        return std::unexpected("La maison a répondu une page web au lieu d'autoriser cet "
                               "appareil. L'appairage n'est pas ouvert sur ce serveur.");
    auto echange = json::from_text<ReponseEchange>(corps);
    if (!echange)
        return std::unexpected("Réponse d'appairage illisible : " + echange.error().to_string());
    return LaissezPasser{std::move(echange->session_token), std::move(echange->org)};
}

asio::awaitable<std::expected<LaissezPasser, std::string>>
echanger_code(Services services, std::string code, std::string verificateur) {
    RequeteHttp requete;
    requete.methode = "POST";
    requete.url = origine_maison() + "/api/device/exchange";
    requete.corps = json::to_text(DemandeEchange{std::move(code), std::move(verificateur)},
                                  json::Layout::Compact);
    // Asks for the body whatever the status, since lire_echange looks for refusal codes in a
    // non-2xx body.
    requete.corps_de_tout_statut = true;
    requete = entete_json(std::move(requete));
    // The request and the services are captured by value because the lambda runs on a worker while
    // this coroutine is suspended.
    auto envoi = [services,
                  requete = std::move(requete)]() -> std::expected<ReponseHttp, ErreurHttp> {
        // A client of its own, not the shared one of the editor's requests.
        auto client = services.nouveau_client();
        if (!client)
            return std::unexpected(ErreurHttp{ErreurHttp::Etape::Envoi, client.error()});
        return (*client)->envoyer(requete);
    };
    auto reponse = co_await sur_les_ouvriers(services.ouvriers(), std::move(envoi));
    int statut = 0;
    std::string corps;
    if (reponse) {
        statut = reponse->statut;
        // The body is made valid UTF-8, with replacement characters, before the substring searches
        // and the JSON read.
        corps = text::utf8_with_replacement(reponse->corps);
    } else if (reponse.error().etape == ErreurHttp::Etape::Envoi) {
        co_return std::unexpected("La maison ne répond pas : " + reponse.error().texte);
    } else if (reponse.error().etape == ErreurHttp::Etape::Taille) {
        // Whatever its status, an answer past the bound says nothing that can be read: taken as
        // empty, it would pass for a web page or a refusal.
        co_return std::unexpected(std::move(reponse.error().texte));
    } else {
        // The head came, the body did not: an empty body.
        statut = reponse.error().statut;
    }
    co_return lire_echange(statut, corps);
}

} // namespace ormelis::plateforme
