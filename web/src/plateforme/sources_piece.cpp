#include "plateforme/sources_piece.hpp"

#include "plateforme/cible_ouverte.hpp"
#include "plateforme/contenu.hpp"

#include <utility>

namespace ormelis::plateforme {

namespace {

asio::awaitable<std::expected<donnees::BuildParams, std::string>>
donnees_du_foyer(Services services, std::string nom) {
    co_return co_await charger_contenu_json<donnees::BuildParams>(std::move(services),
                                                                  std::move(nom));
}

} // namespace

SourcesPiece sources_du_foyer(const Services& services) {
    // Each call hands a copy of the services to the coroutine it starts: nothing here is a
    // coroutine that would keep a capture.
    return {
        lire_cible,
        [services](std::string nom) { return telecharger_contenu(services, std::move(nom)); },
        [services](std::string nom) { return donnees_du_foyer(services, std::move(nom)); },
        [services](Cible cible) { return charger_cible(services, std::move(cible)); },
    };
}

} // namespace ormelis::plateforme
