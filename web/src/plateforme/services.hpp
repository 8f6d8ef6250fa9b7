#pragma once

#include "plateforme/http.hpp"

#include <asio/any_io_executor.hpp>
#include <expected>
#include <memory>
#include <string>

namespace ormelis::ui {
class Runtime;
class Scope;
} // namespace ormelis::ui

// What the household link runs on: the HTTP client factory, the workers that carry the blocking
// exchanges, and the runtime whose blocking pool holds the pairing listener. The window makes one
// value at start and provides it through the UI context; the screens hand it to the tasks they
// start, as a parameter. Nothing of it is process-wide: tests make their own.
namespace ormelis::plateforme {

class Services {
public:
    // The runtime must outlive every copy of the value, and every task it was handed to.
    Services(FabriqueClient fabrique, asio::any_io_executor ouvriers, ui::Runtime& runtime);

    // libcurl's client, the runtime's workers.
    [[nodiscard]] static Services du_programme(ui::Runtime& runtime);

    // A client of its own, with the defaults: the content files and the pairing exchange, which
    // never carry the pass, each use a new one.
    [[nodiscard]] std::expected<std::unique_ptr<ClientHttp>, std::string> nouveau_client() const;

    // The client of the authorised requests, made on first use and shared by every copy of this
    // value (its failure too is kept).
    [[nodiscard]] std::expected<std::shared_ptr<ClientHttp>, std::string> client_partage() const;

    [[nodiscard]] const asio::any_io_executor& ouvriers() const;
    [[nodiscard]] ui::Runtime& runtime() const;

    // The same services: copies of one value.
    bool operator==(const Services&) const = default;

private:
    struct Etat;
    std::shared_ptr<Etat> etat_;
};

// The services provided above this component. A screen that needs them without a provider is a
// programming error: it ends the process, like ui::use_context.
[[nodiscard]] Services use_services(ui::Scope& scope);

} // namespace ormelis::plateforme
