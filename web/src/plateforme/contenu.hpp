#pragma once

#include "plateforme/services.hpp"

#include "json/record.hpp"
#include <asio/awaitable.hpp>
#include <expected>
#include <string>

// The public content files of the editor origin, each kept in the data folder's "contenu" after a
// good download and served from there when the household fails.
namespace ormelis::plateforme {

// A content file by name, from the household (then kept) or from the copy kept. The download runs
// on the services' workers, with a client of its own and without the pass.
[[nodiscard]] asio::awaitable<std::expected<std::string, std::string>>
telecharger_contenu(Services services, std::string nom);
// The same, blocking: what telecharger_contenu runs on the workers.
[[nodiscard]] std::expected<std::string, std::string>
telecharger_contenu_bloquant(const Services& services, const std::string& nom);

// A content file read as JSON into T: "name: " and the reader's error when it is not T.
template <class T>
asio::awaitable<std::expected<T, std::string>> charger_contenu_json(Services services,
                                                                    std::string nom) {
    auto texte = co_await telecharger_contenu(std::move(services), nom);
    if (!texte)
        co_return std::unexpected(std::move(texte).error());
    auto valeur = json::from_text<T>(*texte);
    if (!valeur)
        co_return std::unexpected(nom + ": " + valeur.error().to_string());
    co_return std::move(*valeur);
}

} // namespace ormelis::plateforme
