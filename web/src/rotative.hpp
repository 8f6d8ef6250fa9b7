#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

// The print view: loads the piece, renders its sheets into the web view, measures them there and
// cuts the lines again until the cut settles, then publishes its outcome in the document (the
// report in `window.__ormelis`, then the `data-rendering-complete` attribute of the root element)
// for the print screen, which polls it. Mounted only by the print screen, whose style rules make
// each sheet an exact A4 page.
namespace ormelis {

ui::Node Rotative(ui::Scope& scope);

} // namespace ormelis
