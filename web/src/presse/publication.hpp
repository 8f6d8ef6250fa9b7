#pragma once

#include "presse/rapport.hpp"
#include "vue/pont.hpp"

#include <asio/awaitable.hpp>
#include <cstdint>

// How the press tells the print screen, which polls the web view's document, that it is done:
// the pagination report in `window.__ormelis`, then the `data-rendering-complete` attribute of
// the root element, "true" when the sheets on screen are the ones to print. Each way the press can
// end has its own publication here. Failed evaluations change nothing: a print view whose
// attribute was not set leaves the print screen to wait out its own limit.
namespace ormelis::presse {

// The report first, then the attribute: whoever sees the attribute finds the report in place.
asio::awaitable<void> publier_pagination(vue::Pont* pont, RapportPagination rapport);

// A template without a lines table: its pages are the document, nothing to cut.
asio::awaitable<void> publier_sans_decoupe(vue::Pont* pont);

// The press gives up on the piece at pass `passe`: nothing settled, nothing to print.
asio::awaitable<void> publier_abandon(vue::Pont* pont, std::uint32_t passe);

// The piece did not load: the attribute alone, there is no report to make.
asio::awaitable<void> rendu_impossible(vue::Pont* pont);

} // namespace ormelis::presse
