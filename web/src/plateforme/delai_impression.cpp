/*
 * Works out the time limit of each print step from the piece's line count, words the message shown
 * when a step runs past its limit, and races the print to PDF against a wait the caller supplies.
 * imprimer_dans_le_delai starts the print and the wait, then hands both to dans_le_delai. When the
 * wait ends first, dans_le_delai restarts the web view through relancer_apres_delai and gives
 * nothing, and the caller turns that into the timeout sentence.
 */
#include "plateforme/delai_impression.hpp"

#include <algorithm>
#include <cstdint>
#include <spdlog/spdlog.h>

namespace ormelis::plateforme {

namespace {

// The limit in whole seconds, as the status says it.
std::string secondes(std::chrono::milliseconds delai) {
    // Integer division drops the remainder, so 90,500 ms reads "90 s".
    return std::to_string(delai.count() / 1000) + " s";
}

} // namespace

std::chrono::milliseconds delai_impression(std::size_t lignes, std::chrono::milliseconds fixe,
                                           std::chrono::milliseconds par_ligne) {
    // Counted up to a million lines, far past what the press lays out: the clock never
    // overflows, whatever the piece says.
    const auto n = static_cast<std::int64_t>(std::min<std::size_t>(lignes, 1'000'000));
    // Example: 5,000 lines at 150 ms, plus a fixed 60,000 ms, gives 810,000 ms, which is 13 min 30
    // s.
    return fixe + par_ligne * n;
}

std::string hors_delai(Etape etape, std::chrono::milliseconds delai) {
    switch (etape) {
    case Etape::MiseEnPage:
        return "la mise en page ne s'est pas terminée dans le délai (" + secondes(delai) + ")";
    case Etape::Diagnostics:
        return "les diagnostics de la pagination ne se sont pas terminés dans le délai (" +
               secondes(delai) + ")";
    case Etape::Panne:
        return "la lecture de la panne de la rotative ne s'est pas terminée dans le délai (" +
               secondes(delai) + ")";
    case Etape::Impression:
        // Falls through to the final return, which also serves a value that matches no case.
        break;
    }
    return "l'impression ne s'est pas terminée dans le délai (" + secondes(delai) + ")";
}

std::string impression_hors_delai(std::chrono::milliseconds delai) {
    return hors_delai(Etape::Impression, delai);
}

asio::awaitable<void> relancer_apres_delai(vue::Pont& pont) {
    if (auto relance = co_await pont.relancer(); !relance)
        spdlog::error("[impression] {}", relance.error());
}

asio::awaitable<std::expected<std::string, std::string>>
imprimer_dans_le_delai(vue::Pont& pont, std::string nom, std::chrono::milliseconds delai,
                       Attente attendre) {
    auto impression = pont.imprimer_pdf(std::move(nom));
    auto limite = attendre(delai);
    auto course = dans_le_delai(pont, std::move(impression), std::move(limite));
    auto chemin = co_await std::move(course);
    if (chemin)
        co_return std::move(*chemin);
    // By now the web view has already been restarted, or its failed restart logged; the same
    // sentence goes to the log and to the caller.
    spdlog::warn("[impression] {}", impression_hors_delai(delai));
    co_return std::unexpected(impression_hors_delai(delai));
}

} // namespace ormelis::plateforme
