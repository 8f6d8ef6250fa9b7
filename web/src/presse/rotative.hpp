#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

// The print view: runs the press's loop once per mount (presse/boucle) and shows what it decides:
// the piece's sheets in the web view, the sample's first, then each cut's, which the loop has the
// page measure, until it publishes its outcome in the document for the print screen, which polls
// it. Mounted only by the print screen, whose style rules make each sheet an exact A4 page.
namespace ormelis::presse {

ui::Node Rotative(ui::Scope& scope);

} // namespace ormelis::presse
