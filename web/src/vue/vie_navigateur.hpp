#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ormelis::vue {

// The exit code of a program that its browser failed: the window could not open, or the browser
// failed the open window.
inline constexpr int code_echec = 1;

// How a browser's process ended, once stopped: its exit code, or the signal that ended it;
// neither for a browser that is no process of this machine.
struct FinProcessus {
    std::optional<int> code;
    std::optional<int> signal;
};

// How the page's process ended, as the browser says (Target.targetCrashed): its status ("crashed",
// "killed", "oom"…), empty when it gives none, and its errorCode (the signal or the exit code).
struct FinPage {
    std::string statut;
    std::optional<int> code;
};

// Who closed the browser's pipe first: the browser (it quit, or died), or we (the order to quit,
// or a message we would not read).
enum class Canal : unsigned char { Ouvert, FermeParNous, FermeParLeNavigateur };

// What ends the program well: the window closed (the editor), or only its own verdict (a
// self-test, which any end of the browser before it fails).
enum class FinAttendue : unsigned char { Fermeture, Verdict };

// The end of the program, as its browser's life and its window make it.
struct Verdict {
    enum class Sorte : unsigned char {
        // Nothing ended it: the browser still runs, or we stopped it with nothing to say.
        EnVie,
        // Its window closed, as the user closes it: exit code 0, nothing said.
        Fermee,
        // A stop was asked (a stop signal): exit code 0, nothing said.
        Arretee,
        // The self-test gave its verdict: its code, nothing more said (its own lines say it).
        Rendu,
        // It failed: exit code 1, `ligne` says how.
        Echec,
    };
    Sorte sorte = Sorte::EnVie;
    // For Echec: a French sentence, without the "[ormelis] " of the line.
    std::string ligne;
    // For Rendu: the self-test's code.
    int code_rendu = 0;

    [[nodiscard]] int code_de_sortie() const {
        return sorte == Sorte::Echec ? code_echec : sorte == Sorte::Rendu ? code_rendu : 0;
    }
    bool operator==(const Verdict&) const = default;
};

// The facts of one browser's life, from its start to its end, and what they make of the program's
// end. The message pump notes what the browser said of its page, the navigator who closed the
// pipe and how the process ended; the window notes whether it was open, whether a stop was asked
// and why its opening failed; the self-test, its verdict. A browser started again in its place (a
// restart) begins a life of its own: nothing of the one before counts for it but the open window.
//
// The end is decided from what the browser did, not from the words it used. A stop asked, then a
// self-test's verdict, come before anything the browser did. A browser that went on its own (it
// closed its pipe before we did) is judged by its process's end: any signal or code but exit code
// 0 or a stop signal is a failure; a browser that quit so did as it does when its window is
// closed, but for one that quit before it announced its page, which had no window to close. A
// crash of its page, or a browser that does not answer, is a failure besides. A page that went
// (closed or detached, for whatever reason the browser gives) before a browser that quit is a
// closed window. One that went while the browser kept running until we stopped it is a closed
// window when the browser closed it (Target.targetDestroyed, Target.detachedFromTarget), a failure
// when it was only detached from us (Inspector.detached). When nothing the browser did says
// anything, the opening's failure, if any, is said.
//
// Main thread only.
class VieNavigateur {
public:
    // --- the window and the self-test ---------------------------------------------------------
    // The window is open: a browser that goes from here on goes from under the open window.
    void fenetre_ouverte() { fenetre_ouverte_ = true; }
    // A stop was asked (a stop signal): the end is the stop's, whatever the browser does.
    void arret_demande() { arret_demande_ = true; }
    // The self-test gave its verdict: the end is its own, with its code.
    void verdict_rendu(int code) { verdict_rendu_ = code; }
    // The opening failed, for this reason, in a French sentence: said unless the browser's own
    // end says more.
    void ouverture_echouee(std::string raison) { ouverture_echouee_ = std::move(raison); }

    // --- the message pump ---------------------------------------------------------------------
    // The browser announced the window's page (Target.targetCreated): there is a window, which
    // the user may close.
    void page_annoncee() { page_annoncee_ = true; }
    // The browser closed the window's page (Target.targetDestroyed, Target.detachedFromTarget).
    void page_fermee() { page_fermee_ = true; }
    // The window's page was detached from us (Inspector.detached), with the browser's reason.
    void page_detachee(std::string raison);
    // The window's page crashed (Inspector.targetCrashed), how is not said yet.
    void page_plantee();
    // How the window's page ended, as Target.targetCrashed says it: the crash, if it was not
    // noted yet, and its cause. Chromium 156 says it after Inspector.targetCrashed; only the
    // first one counts.
    void fin_de_la_page(FinPage fin);
    // A failure the navigator saw itself (no answer within the limit, no start again, a message
    // past its limit), in a French sentence; it replaces an earlier one, which it says more
    // fully.
    void panne(std::string raison) { panne_ = std::move(raison); }

    // --- the pipe and the process -------------------------------------------------------------
    // The pipe was closed on this side: the first close is the one that counts.
    void canal_ferme(Canal par);
    // The process ended, once stopped.
    void processus_fini(FinProcessus fin) { processus_ = fin; }

    // --- what they make -----------------------------------------------------------------------
    [[nodiscard]] bool ouverte() const { return fenetre_ouverte_; }
    [[nodiscard]] Canal canal() const { return canal_; }
    // The page went (closed or detached): the window is over.
    [[nodiscard]] bool page_partie() const { return page_fermee_ || page_detachee_.has_value(); }
    // The page crashed, and the browser has not said how yet (Target.targetCrashed).
    [[nodiscard]] bool cause_attendue() const { return plantage_ && !cause_dite_; }
    // The failure seen in the pipe or by the navigator (a crash, no answer, no start again, a
    // message past its limit), in a French sentence.
    [[nodiscard]] std::optional<std::string> panne() const;
    // What the browser does next, while it still holds its pipe, decides the end: how it goes,
    // for a page that went (whether the window was closed), or how its page ended, for a crash
    // that the browser has not said yet. Its owner lets it go on a while before it stops it.
    [[nodiscard]] bool attend_la_suite() const;
    // The end, for a program that ends well on `attendue`.
    [[nodiscard]] Verdict juger(FinAttendue attendue) const;

private:
    [[nodiscard]] Verdict juger_le_navigateur(FinAttendue attendue) const;

    bool fenetre_ouverte_ = false;
    bool arret_demande_ = false;
    std::optional<int> verdict_rendu_;
    std::optional<std::string> ouverture_echouee_;
    bool page_annoncee_ = false;
    bool page_fermee_ = false;
    std::optional<std::string> page_detachee_;
    // The crash of the page, and whether Target.targetCrashed has said how.
    std::optional<FinPage> plantage_;
    bool cause_dite_ = false;
    std::optional<std::string> panne_;
    Canal canal_ = Canal::Ouvert;
    std::optional<FinProcessus> processus_;
};

// A text of the browser's own (the reason of a detach, say) as a line of ours shows it.
[[nodiscard]] std::string texte_du_navigateur(std::string_view texte);

// How a process ended, in words: "code de sortie 3", "signal SIGSEGV".
[[nodiscard]] std::string fin_en_mots(const FinProcessus& fin);

} // namespace ormelis::vue
