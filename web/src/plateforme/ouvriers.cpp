#include "plateforme/ouvriers.hpp"

#include <asio/thread_pool.hpp>
#include <mutex>

namespace ormelis::plateforme {

namespace {

std::mutex verrou;
std::optional<asio::any_io_executor> installes;

} // namespace

asio::any_io_executor executeur_ouvriers() {
    std::lock_guard garde(verrou);
    if (!installes) {
        // Only reached when nobody installed the runtime's pool (tools, some tests).
        static asio::thread_pool propres(2);
        installes = propres.get_executor();
    }
    return *installes;
}

void installer_ouvriers(asio::any_io_executor ouvriers) {
    std::lock_guard garde(verrou);
    installes = std::move(ouvriers);
}

} // namespace ormelis::plateforme
