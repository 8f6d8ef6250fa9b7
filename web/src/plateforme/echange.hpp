#pragma once

#include "plateforme/bureau.hpp"
#include "plateforme/services.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <string_view>

// The exchange that ends pairing: the one-time code and the verifier behind the challenge, posted
// to the household, which answers with the session pass.
namespace ormelis::plateforme {

// The household's answer to the exchange, as the pass or the sentence that tells the user why
// not. `statut` and `corps` as received (the body of a failure too).
[[nodiscard]] std::expected<LaissezPasser, std::string> lire_echange(int statut,
                                                                     std::string_view corps);

// POST "/api/device/exchange" at the household origin, with a client of its own, on the services'
// workers; the pass it grants (not stored), or the sentence to show.
[[nodiscard]] asio::awaitable<std::expected<LaissezPasser, std::string>>
echanger_code(Services services, std::string code, std::string verificateur);

} // namespace ormelis::plateforme
