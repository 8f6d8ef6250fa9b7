/*
 * Holds the household link's dependencies in one shared state, so every copy of a Services value
 * reaches the same factory, workers, runtime and single shared client, and equality means copies
 * of one value. The shared client is made lazily by client_partage, while nouveau_client makes a
 * fresh client on each call.
 */
#include "plateforme/services.hpp"

#include "plateforme/client_curl.hpp"
#include "ui/runtime.hpp"
#include "ui/scope.hpp"

#include <mutex>
#include <optional>

namespace ormelis::plateforme {

struct Services::Etat {
    FabriqueClient fabrique;
    asio::any_io_executor ouvriers;
    ui::Runtime* runtime;
    // The shared client, made once under the lock; nothing waits while holding it but its making.
    std::mutex verrou;
    // Empty until the first client_partage call. After that it holds either the client or the
    // factory's error, and that same result is returned on every later call without retrying.
    std::optional<std::expected<std::shared_ptr<ClientHttp>, std::string>> client;
};

Services::Services(FabriqueClient fabrique, asio::any_io_executor ouvriers, ui::Runtime& runtime)
    : etat_(std::make_shared<Etat>()) {
    etat_->fabrique = std::move(fabrique);
    etat_->ouvriers = std::move(ouvriers);
    etat_->runtime = &runtime;
}

Services Services::du_programme(ui::Runtime& runtime) {
    return Services(nouveau_client_curl, runtime.worker_executor(), runtime);
}

std::expected<std::unique_ptr<ClientHttp>, std::string> Services::nouveau_client() const {
    return etat_->fabrique();
}

std::expected<std::shared_ptr<ClientHttp>, std::string> Services::client_partage() const {
    std::lock_guard garde(etat_->verrou);
    if (!etat_->client) {
        auto client = etat_->fabrique();
        if (client)
            etat_->client.emplace(std::shared_ptr<ClientHttp>(std::move(*client)));
        else
            etat_->client.emplace(std::unexpected(std::move(client).error()));
    }
    return *etat_->client;
}

const asio::any_io_executor& Services::ouvriers() const {
    return etat_->ouvriers;
}

ui::Runtime& Services::runtime() const {
    return *etat_->runtime;
}

Services use_services(ui::Scope& scope) {
    return ui::use_context<Services>(scope);
}

} // namespace ormelis::plateforme
