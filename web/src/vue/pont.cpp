#include "vue/pont.hpp"

#include "systeme/memoire.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"

#include <fmt/format.h>

namespace ormelis::vue {

namespace {

constexpr std::string_view sans_vue = "aucune vue web n'est reliée à cet écran";

class PontAbsent final : public Pont {
public:
    asio::awaitable<std::expected<json::Value, std::string>> evaluer(std::string script) override {
        co_return std::unexpected(phrase_echec_eval(script, sans_vue));
    }
    asio::awaitable<std::expected<std::string, std::string>> imprimer_pdf(std::string) override {
        co_return std::unexpected(std::string(sans_vue));
    }
};

} // namespace

asio::awaitable<std::expected<json::Value, std::string>>
PontNavigateur::evaluer(std::string script) {
    co_return co_await vue::evaluer(navigateur_, std::move(script));
}

asio::awaitable<std::expected<std::string, std::string>>
PontNavigateur::imprimer_pdf(std::string nom) {
    co_return co_await vue::imprimer_pdf(navigateur_, std::move(nom));
}

std::optional<std::uint64_t> PontNavigateur::memoire() const {
    const auto navigateur = navigateur_.memoire();
    if (!navigateur)
        return std::nullopt;
    return *navigateur + systeme::memoire_du_programme();
}

void PontNavigateur::executer(std::string script) {
    // `void`: the page keeps no handle on the promise for us to release.
    navigateur_.envoyer(
        "Runtime.evaluate",
        json::Value{{"expression", fmt::format("void (async()=>{{\n{}\n}})()", script)}});
}

asio::awaitable<std::expected<void, std::string>> PontNavigateur::relancer() {
    co_return co_await navigateur_.relancer();
}

void PontNavigateur::rendre_la_memoire() {
    // What the view held here (its sheets' HTML) is let go of by now, and the web view's last
    // answers by the time the browser answers.
    navigateur_.liberer_la_memoire(systeme::rendre_la_memoire_liberee);
}

Pont& use_pont(ui::Scope& scope) {
    static PontAbsent absent;
    const auto* c = scope.find_context<ContextePont>();
    return c != nullptr && c->pont != nullptr ? *c->pont : absent;
}

} // namespace ormelis::vue
