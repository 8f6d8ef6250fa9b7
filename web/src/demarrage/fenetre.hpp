#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

// The window: the web view opened with configuration_fenetre(), the UI rendered into it, the
// event loop on this thread.
namespace ormelis::demarrage {

using ComposantRacine = ui::Node (*)(ui::Scope&);

// Installs the logging facade, starts the runtime, opens the window, mounts `racine` and runs
// the event loop until the window is closed or the browser ends: then 0. When the window cannot
// open, one "[ormelis]" line on standard error and 1.
[[nodiscard]] int lancer_fenetre(ComposantRacine racine);

} // namespace ormelis::demarrage
