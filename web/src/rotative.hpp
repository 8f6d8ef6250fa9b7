#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <string_view>

// The print view: loads the piece, renders its sheets into the web view, measures them there and
// cuts the lines again until the cut settles, then publishes its outcome in the document (the
// report in `window.__ormelis`, then the `data-rendering-complete` attribute of the root element)
// for the print screen, which polls it. Mounted only by the print screen, whose style rules make
// each sheet an exact A4 page.
namespace ormelis {

// What the print view shows before the load's message when the piece could not be loaded.
inline constexpr std::string_view prefixe_panne_rotative = "La rotative ne répond pas : ";

ui::Node Rotative(ui::Scope& scope);

} // namespace ormelis
