#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <memory>

namespace ormelis::ui {
class Runtime;
}
namespace ormelis::plateforme {
class Services;
}
namespace ormelis::vue {
class ProcessusNavigateur;
}

// The window: the web view opened with configuration_fenetre(), the UI rendered into it, the
// event loop on this thread.
namespace ormelis::demarrage {

using ComposantRacine = ui::Node (*)(ui::Scope&);

// The exit code of a program whose window could not open.
inline constexpr int code_echec_ouverture = 1;

// One run of the window on a runtime, in the browser it is given: opened, the root mounted
// (under the bridge to the web view, vue::use_pont, and the household link's services), the event
// loop run until the window is closed, the browser ends or a stop is asked, then everything torn
// down. lancer_fenetre runs one with Chromium; the tests give it a browser of their own.
class Fenetre {
public:
    // `runtime` and `services` must outlive the object.
    Fenetre(ui::Runtime& runtime, const plateforme::Services& services,
            std::unique_ptr<vue::ProcessusNavigateur> processus, ComposantRacine racine);
    ~Fenetre();
    Fenetre(const Fenetre&) = delete;
    Fenetre& operator=(const Fenetre&) = delete;

    // Ends the window as when it is closed, whatever the moment, the opening included; once
    // asked, asking again changes nothing. From any thread.
    void demander_arret();

    // Runs it all on this thread, the runtime's main thread: 0 when the window is closed, the
    // browser ends or a stop was asked; code_echec_ouverture, with one "[ormelis]" line on
    // standard error, when the window cannot open (the browser does not start, or goes away or
    // refuses a call before the window is open); a self-test's own code (terminer_fenetre). Once
    // the loop has ended, the browser is stopped and its profile removed before this returns, and
    // nothing the opening still uses is released before the opening has ended. Called once.
    [[nodiscard]] int executer();

    // Ends the window with `code`, as a closed window ends it. Main thread only.
    void terminer(int code);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

// Installs the logging facade, starts the runtime and runs the window in Chromium. SIGTERM,
// SIGINT and SIGHUP end it as a closed window does (exit code 0), at any moment; a second one
// while it stops changes nothing.
[[nodiscard]] int lancer_fenetre(ComposantRacine racine);

// Ends the running window from its main thread (a self-test's verdict): the event loop stops, the
// window and its browser are torn down, and executer returns `code`. Without a window, ends the
// process at once.
void terminer_fenetre(int code);

} // namespace ormelis::demarrage
