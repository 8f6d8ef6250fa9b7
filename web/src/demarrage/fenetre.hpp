#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

// The window: the web view opened with configuration_fenetre(), the UI rendered into it, the
// event loop on this thread.
namespace ormelis::demarrage {

using ComposantRacine = ui::Node (*)(ui::Scope&);

// Installs the logging facade, starts the runtime, opens the window, mounts `racine` (under the
// bridge to the web view, vue::use_pont) and runs the event loop until the window is closed or
// the browser ends: then 0. When the window cannot open, one "[ormelis]" line on standard error
// and 1.
[[nodiscard]] int lancer_fenetre(ComposantRacine racine);

// Ends the running window from its main thread (a self-test's verdict): the event loop stops, the
// window and its browser are torn down, and lancer_fenetre returns `code`. Without a window, ends
// the process at once.
void terminer_fenetre(int code);

} // namespace ormelis::demarrage
