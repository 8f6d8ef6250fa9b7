#include "plateforme/delai_impression.hpp"

#include <algorithm>
#include <asio/experimental/awaitable_operators.hpp>
#include <cstdint>
#include <spdlog/spdlog.h>
#include <variant>

namespace ormelis::plateforme {

std::chrono::milliseconds delai_impression(std::size_t lignes, std::chrono::milliseconds fixe,
                                           std::chrono::milliseconds par_ligne) {
    // Counted up to a million lines, far past what the press lays out: the clock never
    // overflows, whatever the piece says.
    const auto n = static_cast<std::int64_t>(std::min<std::size_t>(lignes, 1'000'000));
    return fixe + par_ligne * n;
}

std::string impression_hors_delai(std::chrono::milliseconds delai) {
    return "l'impression ne s'est pas terminée dans le délai (" +
           std::to_string(delai.count() / 1000) + " s)";
}

asio::awaitable<std::expected<std::string, std::string>>
imprimer_dans_le_delai(vue::Pont& pont, std::string nom, std::chrono::milliseconds delai,
                       Attente attendre) {
    using namespace asio::experimental::awaitable_operators;
    // The first to end cancels the other: a print call cancelled is dropped by the bridge, and
    // its late answer with it. Built before the co_await, not as temporaries of it: g++ 12 may
    // destroy the temporaries of a co_await expression twice.
    auto impression = pont.imprimer_pdf(std::move(nom));
    auto limite = attendre(delai);
    auto course = std::move(impression) || std::move(limite);
    auto issue = co_await std::move(course);
    if (issue.index() == 0)
        co_return std::move(std::get<0>(issue));
    spdlog::warn("[impression] {}", impression_hors_delai(delai));
    if (auto relance = co_await pont.relancer(); !relance)
        spdlog::error("[impression] {}", relance.error());
    co_return std::unexpected(impression_hors_delai(delai));
}

} // namespace ormelis::plateforme
