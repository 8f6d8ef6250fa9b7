#pragma once

#include "vue/pont.hpp"

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// The time limits of a print. Every step that waits on the web view has one: a page whose renderer
// no longer answers (stopped, or stuck in a layout of thousands of rows) leaves every call waiting
// for ever, the print to PDF's and the layout's alike. Past its limit a step ends with a message
// that names it, and the web view is restarted, since a page that does not answer would not
// answer the next print either.
namespace ormelis::plateforme {

// The print call: a fixed part, then a part per line of the piece, since printing takes time with
// every sheet, and many times more on a loaded machine: 5,000 lines print in 20 s to 90 s, and
// have taken more than 9 minutes at a load of 40. At the press's 5,000 lines at most, 13 min 30 s.
inline constexpr std::chrono::milliseconds delai_impression_fixe{60'000};
inline constexpr std::chrono::milliseconds delai_impression_par_ligne{150};

// The wait for the layout, from the print screen's first look to the print view's outcome: a
// fixed part for the load and the small pieces, then a part per line once the print view has
// loaded the piece, for the measuring passes over its sheets (5,000 lines lay out in well under a
// minute on an idle machine, many times that on a loaded one). At 5,000 lines, 9 min 20 s.
inline constexpr std::chrono::milliseconds delai_mise_en_page_fixe{60'000};
inline constexpr std::chrono::milliseconds delai_mise_en_page_par_ligne{100};

// Any other look at the page once it is laid out (the diagnostics, the print view's failure
// text): one small script on a page at rest.
inline constexpr std::chrono::milliseconds delai_lecture_page{60'000};

// The steps of a print that wait on the web view.
enum class Etape : unsigned char {
    MiseEnPage,  // the wait for the print view's outcome
    Diagnostics, // the pagination and environment dumps
    Panne,       // the reading of the print view's failure text
    Impression,  // the print to PDF
};

// The limit of a step whose part per line is `par_ligne`, for a piece of `lignes` lines: finite
// at every size.
[[nodiscard]] std::chrono::milliseconds delai_impression(std::size_t lignes,
                                                         std::chrono::milliseconds fixe,
                                                         std::chrono::milliseconds par_ligne);

// What the print screen says of `etape` that did not end within `delai`.
[[nodiscard]] std::string hors_delai(Etape etape, std::chrono::milliseconds delai);

// What the print screen says of a print that did not end within `delai`.
[[nodiscard]] std::string impression_hors_delai(std::chrono::milliseconds delai);

// How a step waits for its limit: the program's timer, or a test's own clock.
using Attente = asio::awaitable<void> (*)(std::chrono::milliseconds);

// What `travail` gives, unless `limite` ends first: then the work is dropped (a DevTools call
// cancelled is dropped by the bridge, and its late answer with it), the web view is restarted,
// and nothing is given.
template <class T>
[[nodiscard]] asio::awaitable<std::optional<T>>
dans_le_delai(vue::Pont& pont, asio::awaitable<T> travail, asio::awaitable<void> limite);

// `pont`'s print of `nom`, its path or its failure sentence. When `attendre(delai)` ends first,
// the print is dropped, the web view restarted, and the failure is impression_hors_delai.
[[nodiscard]] asio::awaitable<std::expected<std::string, std::string>>
imprimer_dans_le_delai(vue::Pont& pont, std::string nom, std::chrono::milliseconds delai,
                       Attente attendre);

// Restarts the web view after a step that did not end; a restart that fails is logged (the
// window then closes).
asio::awaitable<void> relancer_apres_delai(vue::Pont& pont);

template <class T>
asio::awaitable<std::optional<T>> dans_le_delai(vue::Pont& pont, asio::awaitable<T> travail,
                                                asio::awaitable<void> limite) {
    using namespace asio::experimental::awaitable_operators;
    // The first to end cancels the other. Built before the co_await, not as a temporary of it:
    // g++ 12 may destroy the temporaries of a co_await expression twice.
    auto course = std::move(travail) || std::move(limite);
    auto issue = co_await std::move(course);
    if (issue.index() == 0)
        co_return std::optional<T>(std::move(std::get<0>(issue)));
    co_await relancer_apres_delai(pont);
    co_return std::nullopt;
}

} // namespace ormelis::plateforme
