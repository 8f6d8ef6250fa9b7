// Start-up: for now, the window with its shell; the event loop ends when the window closes.
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/navigateur.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <cstdio>
#include <memory>

namespace {

asio::awaitable<void> lancer(asio::io_context& contexte,
                             std::unique_ptr<ormelis::vue::Navigateur>& navigateur) {
    auto ouvert = co_await ormelis::vue::Navigateur::ouvrir(
        contexte.get_executor(), std::make_unique<ormelis::vue::Chromium>(),
        ormelis::vue::configuration_fenetre());
    if (!ouvert) {
        std::fprintf(stderr, "[ormelis] %s\n", ouvert.error().c_str());
        contexte.stop();
        co_return;
    }
    navigateur = std::move(*ouvert);
    navigateur->sur_fermeture([&contexte] { contexte.stop(); });
}

} // namespace

int main() {
    asio::io_context contexte;
    std::unique_ptr<ormelis::vue::Navigateur> navigateur;
    asio::co_spawn(contexte, lancer(contexte, navigateur), asio::detached);
    contexte.run();
    navigateur.reset();
    return 0;
}
