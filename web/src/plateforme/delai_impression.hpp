#pragma once

#include "vue/pont.hpp"

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

// The time limit of the print call. The web view's print to PDF has been seen never to answer
// (a piece of thousands of rows): past its limit the print ends with a message, and the web view
// is restarted, since the page that does not answer would not answer the next print either.
namespace ormelis::plateforme {

// A fixed part, then a part per line of the piece, since printing takes time with every sheet,
// and many times more on a loaded machine: 5,000 lines print in 20 s to 90 s, and have taken
// more than 9 minutes at a load of 40. At the press's 5,000 lines at most, 13 min 30 s.
inline constexpr std::chrono::milliseconds delai_impression_fixe{60'000};
inline constexpr std::chrono::milliseconds delai_impression_par_ligne{150};

// The limit of a print of `lignes` lines: finite at every size.
[[nodiscard]] std::chrono::milliseconds delai_impression(std::size_t lignes,
                                                         std::chrono::milliseconds fixe,
                                                         std::chrono::milliseconds par_ligne);

// What the print screen says of a print that did not end within `delai`.
[[nodiscard]] std::string impression_hors_delai(std::chrono::milliseconds delai);

// How the print waits for its limit: the program's timer, or a test's own clock.
using Attente = asio::awaitable<void> (*)(std::chrono::milliseconds);

// `pont`'s print of `nom`, its path or its failure sentence. When `attendre(delai)` ends first,
// the print is dropped, the web view restarted, and the failure is impression_hors_delai.
[[nodiscard]] asio::awaitable<std::expected<std::string, std::string>>
imprimer_dans_le_delai(vue::Pont& pont, std::string nom, std::chrono::milliseconds delai,
                       Attente attendre);

} // namespace ormelis::plateforme
