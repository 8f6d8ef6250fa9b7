#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"
#include "vue/navigateur.hpp"
#include "vue/vie_navigateur.hpp"

#include <chrono>
#include <memory>
#include <string_view>

namespace ormelis::ui {
class Runtime;
}
namespace ormelis::plateforme {
class Services;
}

// The window: the web view opened with configuration_fenetre(), the UI rendered into it, the
// event loop on this thread.
namespace ormelis::demarrage {

using ComposantRacine = ui::Node (*)(ui::Scope&);

// The exit code of a program whose window could not open.
inline constexpr int code_echec_ouverture = vue::code_echec;
// The exit code of a program whose browser failed it once the window was open: it died (a signal,
// an exit code other than 0), its page crashed, it did not start again, or it sent a message past
// its limit.
inline constexpr int code_echec_navigateur = vue::code_echec;

// What the browser's own end means.
enum class Usage : unsigned char {
    // The editor: a browser that quits with exit code 0 had its window closed by the user, which
    // ends the program with 0, at any moment.
    Editeur,
    // A self-test: only its verdict (Fenetre::terminer) or a stop ends it well; the browser's end
    // before the verdict, whatever its exit code, is a failure.
    Preuve,
};

// How long the browser may take to give its first answers, from its start to the window open.
inline constexpr std::chrono::milliseconds limite_ouverture_par_defaut = std::chrono::minutes(1);
// How long a browser whose page went is let go on its own before it is stopped: it quits within a
// second or two once its window is closed, and how it quits tells whether it was a close. A
// browser whose page crashed has as long to say how (it says so at once).
inline constexpr std::chrono::milliseconds attente_depart_par_defaut = std::chrono::seconds(10);
// The variable that sets another limit, in milliseconds (the tests make it short).
inline constexpr std::string_view variable_limite_ouverture = "ORMELIS_LIMITE_OUVERTURE_MS";

// The limit that the variable's value gives: a whole number of milliseconds from 1 to one day;
// absent, or anything else, the default.
[[nodiscard]] std::chrono::milliseconds limite_ouverture(const char* valeur);

struct OptionsFenetre {
    Usage usage = Usage::Editeur;
    // The limit of the browser's first answers, counted by the executor's clock unless the tests
    // give their own count.
    vue::Delai limite_ouverture{limite_ouverture_par_defaut};
    // How long a browser whose page went may take to go on its own, counted so too.
    vue::Delai attente_depart{attente_depart_par_defaut};
};

// One run of the window on a runtime, in the browser it is given: opened, the root mounted
// (under the bridge to the web view, vue::use_pont, and the household link's services), the event
// loop run until the window is closed, the browser ends or a stop is asked, then everything torn
// down. lancer_fenetre runs one with Chromium; the tests give it a browser of their own.
class Fenetre {
public:
    // `runtime` and `services` must outlive the object.
    Fenetre(ui::Runtime& runtime, const plateforme::Services& services,
            std::unique_ptr<vue::ProcessusNavigateur> processus, ComposantRacine racine,
            OptionsFenetre options = {});
    ~Fenetre();
    Fenetre(const Fenetre&) = delete;
    Fenetre& operator=(const Fenetre&) = delete;

    // Ends the window as when it is closed, whatever the moment, the opening included; once
    // asked, asking again changes nothing. From any thread.
    void demander_arret();

    // Runs it all on this thread, the runtime's main thread: 0 when the window is closed (its
    // browser quits with exit code 0, at any moment, the opening included once it announced its
    // page; a browser whose page went is let go on its own a while, options.attente_depart, so
    // that how it quits tells, and one whose page crashed, so that it tells how) or a stop was
    // asked; a self-test's own code (terminer_fenetre); otherwise, with one "[ormelis]" line on
    // standard error, code_echec_ouverture when the window cannot open (the browser does not
    // start, goes away, refuses a call or gives no answer within the limit before the window is
    // open, or quits, whatever its code, before it announced its page), and code_echec_navigateur
    // when the browser fails the open window (it dies by a signal or ends with another exit code,
    // its page crashes, it does not start again); a message past its limit fails either, at any
    // moment. A self-test (Usage::Preuve) whose browser ends before the verdict, whatever its
    // code, fails so too. The end is judged in vue::VieNavigateur.
    // Once the loop has ended, the browser is stopped and its profile removed before this
    // returns, and nothing the opening still uses is released before the opening has ended.
    // Called once.
    [[nodiscard]] int executer();

    // Ends the window with `code`, as a closed window ends it. Main thread only.
    void terminer(int code);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

// Installs the logging facade, starts the runtime and runs the window in Chromium, with the limit
// of its opening from the environment. SIGTERM, SIGINT and SIGHUP end it as a closed window does
// (exit code 0), at any moment; a second one while it stops changes nothing.
[[nodiscard]] int lancer_fenetre(ComposantRacine racine, Usage usage);

// Ends the running window from its main thread (a self-test's verdict): the event loop stops, the
// window and its browser are torn down, and executer returns `code`. Without a window, ends the
// process at once.
void terminer_fenetre(int code);

} // namespace ormelis::demarrage
