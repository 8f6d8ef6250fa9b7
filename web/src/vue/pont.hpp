#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"
#include "vue/navigateur.hpp"

#include "json/value.hpp"
#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

// The bridge from the screens to the web view: running a script in the displayed document and
// printing that document. The window provides it to the component tree; tests provide a fake
// with scripted answers.
namespace ormelis::vue {

class Pont {
public:
    virtual ~Pont() = default;

    // The script's JSON result, or the failure sentence of `evaluer`.
    [[nodiscard]] virtual asio::awaitable<std::expected<json::Value, std::string>>
    evaluer(std::string script) = 0;

    // The full path of the PDF written under `nom`, or the failure sentence of `imprimer_pdf`.
    [[nodiscard]] virtual asio::awaitable<std::expected<std::string, std::string>>
    imprimer_pdf(std::string nom) = 0;

    // What this program and its web view hold in memory, in bytes; nothing when unknown.
    [[nodiscard]] virtual std::optional<std::uint64_t> memoire() const { return std::nullopt; }

    // Runs `script` in the displayed document (as the body of an async function, like
    // `evaluer`) without waiting for it or its outcome, which is ignored. It goes out after the
    // edits sent before it, so it sees them. A bridge with no web view does nothing.
    // By value: the bridges that send it keep it, moved.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void executer(std::string script) { (void)script; }

    // Restarts the web view, when it no longer answers (a print that never ends): what it was
    // doing is dropped and the screens are shown again in it. The failure sentence when it
    // could not be restarted. A bridge with no web view has nothing to restart.
    [[nodiscard]] virtual asio::awaitable<std::expected<void, std::string>> relancer() {
        co_return std::expected<void, std::string>{};
    }

    // Has the web view give back the memory of what the page no longer shows, after the edits of
    // the current pass, then this program what it freed meanwhile. A bridge with no web view
    // does nothing.
    virtual void rendre_la_memoire() {}
};

// The bridge to a live web view. The navigator must outlive it.
class PontNavigateur final : public Pont {
public:
    explicit PontNavigateur(Navigateur& navigateur) : navigateur_(navigateur) {}

    asio::awaitable<std::expected<json::Value, std::string>> evaluer(std::string script) override;
    asio::awaitable<std::expected<std::string, std::string>> imprimer_pdf(std::string nom) override;
    std::optional<std::uint64_t> memoire() const override;
    void executer(std::string script) override;
    asio::awaitable<std::expected<void, std::string>> relancer() override;
    void rendre_la_memoire() override;

private:
    Navigateur& navigateur_;
};

// The bridge of the component tree, as a context value.
struct ContextePont {
    Pont* pont = nullptr;

    bool operator==(const ContextePont&) const = default;
};

// The bridge provided above this component; without one, a bridge whose every call fails with
// "aucune vue web n'est reliée à cet écran".
[[nodiscard]] Pont& use_pont(ui::Scope& scope);

} // namespace ormelis::vue
