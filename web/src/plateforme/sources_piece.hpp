#pragma once

#include "piece_data.hpp"
#include "plateforme/cible.hpp"
#include "plateforme/requetes.hpp"
#include "plateforme/services.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <string>

// Where a screen that shows the opened piece reads it from, with the content files around it: the
// print view and the designer load through these. The program uses sources_du_foyer(); tests
// provide their own through the UI context.
namespace ormelis::plateforme {

struct SourcesPiece {
    std::function<std::optional<Cible>()> lire_cible = {};
    std::function<asio::awaitable<std::expected<std::string, std::string>>(std::string)>
        telecharger_contenu = {};
    // A content file read as a piece's data (the print view's demonstration).
    std::function<asio::awaitable<std::expected<donnees::BuildParams, std::string>>(std::string)>
        donnees_de_contenu = {};
    std::function<asio::awaitable<std::expected<std::string, ErreurRequete>>(Cible)> charger_cible =
        {};
};

// The opened piece's slot, and the household through these services.
[[nodiscard]] SourcesPiece sources_du_foyer(const Services& services);

} // namespace ormelis::plateforme
