#include "plateforme/contenu.hpp"

#include "plateforme/dossier_donnees.hpp"
#include "plateforme/origines.hpp"
#include "plateforme/ouvriers.hpp"
#include "systeme/causes.hpp"
#include "systeme/fichier.hpp"
#include "text/unicode.hpp"

#include <filesystem>
#include <optional>

namespace ormelis::plateforme {

namespace fs = std::filesystem;

namespace {

// The copy kept from the last good download; a stale copy is served as it is.
std::expected<std::string, std::string> repli_copie_locale(const std::string& nom,
                                                           const std::optional<fs::path>& cache,
                                                           std::string_view message) {
    if (cache) {
        if (auto texte = systeme::lire_fichier_si_present(*cache);
            texte && *texte && text::is_utf8(**texte))
            return std::move(**texte);
    }
    return std::unexpected(nom + ": " + std::string(message) + " (aucune copie locale)");
}

} // namespace

std::expected<std::string, std::string> telecharger_contenu_bloquant(const Services& services,
                                                                     const std::string& nom) {
    RequeteHttp requete;
    requete.url = origine_editeur() + "/api/contenu/" + nom;
    const auto cache = fichier_de_donnees("contenu", nom);

    // Content files are public: a client of its own for each download, without the token.
    auto client = services.nouveau_client();
    if (!client)
        return repli_copie_locale(nom, cache, client.error());
    auto reponse = (*client)->envoyer(requete);
    if (!reponse)
        return repli_copie_locale(nom, cache, reponse.error().texte);
    if (reponse->statut < 200 || reponse->statut > 299)
        return repli_copie_locale(nom, cache, systeme::texte_statut_http(reponse->statut));

    std::string texte = text::utf8_with_replacement(reponse->corps);
    // Only a whole 2xx body replaces the copy, and through a rename: a failed or cut download
    // never leaves a damaged copy behind.
    if (cache && systeme::creer_dossiers_manquants(cache->parent_path(), 0700))
        (void)systeme::remplacer_fichier(*cache, texte, 0600);
    return texte;
}

asio::awaitable<std::expected<std::string, std::string>> telecharger_contenu(Services services,
                                                                             std::string nom) {
    auto telechargement = [services, nom = std::move(nom)] {
        return telecharger_contenu_bloquant(services, nom);
    };
    co_return co_await sur_les_ouvriers(services.ouvriers(), std::move(telechargement));
}

} // namespace ormelis::plateforme
