#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ormelis::vue {

// How a browser's process ended, once stopped: its exit code, or the signal that ended it;
// neither for a browser that is no process of this machine.
struct FinProcessus {
    std::optional<int> code;
    std::optional<int> signal;
};

// Who closed the browser's pipe first: the browser (it quit, or died), or we (the order to quit).
enum class Canal : unsigned char { Ouvert, FermeParNous, FermeParLeNavigateur };

// What ends the program well: the window closed (the editor), or only its own verdict (a
// self-test, which any end of the browser before it fails).
enum class FinAttendue : unsigned char { Fermeture, Verdict };

// The end of a browser's life, as the program takes it.
struct Verdict {
    enum class Sorte : unsigned char {
        // Nothing of the browser's own ended it: it still runs, or we stopped it. The reason the
        // owner had to stop it, if any, is the one to give.
        EnVie,
        // Its window closed, as the user closes it: exit code 0, nothing said.
        Fermee,
        // A stop was asked (a stop signal): exit code 0, nothing said.
        Arretee,
        // It failed: exit code 1, `ligne` says how.
        Echec,
    };
    Sorte sorte = Sorte::EnVie;
    // For Echec: a French sentence, without the "[ormelis] " of the line.
    std::string ligne;

    bool operator==(const Verdict&) const = default;
};

// The facts of one browser's life, from its start to its end, and what they make of its end. The
// message pump notes what the browser said of its page, the navigator who closed the pipe and how
// the process ended, the window whether it was open and whether a stop was asked. A browser
// started again in its place (a restart) begins a life of its own: nothing of the one before
// counts for it.
//
// The end is decided from what the browser did, not from the words it used. A browser that went
// on its own (it closed its pipe before we did) is judged by its process's end: any signal or code
// but exit code 0 or a stop signal is a failure; a browser that quit so did as it does when its
// window is closed. A crash of its page, or a browser that does not answer, is a failure besides.
// A page that went (closed or detached, for whatever reason the browser gives) before a browser
// that quit is a closed window. One that went while the browser kept running until we stopped it
// is a closed window when the browser closed it (Target.targetDestroyed,
// Target.detachedFromTarget), a failure when it was only detached from us (Inspector.detached).
//
// Main thread only.
class VieNavigateur {
public:
    // --- the window ---------------------------------------------------------------------------
    // The window is open: a browser that goes from here on goes from under the open window.
    void fenetre_ouverte() { fenetre_ouverte_ = true; }
    // A stop was asked (a stop signal): the end is the stop's, whatever the browser does.
    void arret_demande() { arret_demande_ = true; }

    // --- the message pump ---------------------------------------------------------------------
    // The browser closed the window's page (Target.targetDestroyed, Target.detachedFromTarget).
    void page_fermee() { page_fermee_ = true; }
    // The window's page was detached from us (Inspector.detached), with the browser's reason.
    void page_detachee(std::string raison);
    // The window's page crashed (Target.targetCrashed, Inspector.targetCrashed), with how its
    // process ended when the browser says (Target.targetCrashed's status).
    void page_plantee(std::string_view statut = {});
    // A failure the navigator saw itself (no answer within the limit, no start again), in a
    // French sentence; it replaces an earlier one, which it says more fully.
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
    // The failure seen in the pipe or by the navigator (a crash, no answer, no start again).
    [[nodiscard]] const std::optional<std::string>& panne() const { return panne_; }
    // The page went and the browser still holds its pipe: how it ends next decides whether the
    // window was closed. Its owner lets it go on its own a while before it stops it.
    [[nodiscard]] bool attend_le_depart() const;
    // The end, for a program that ends well on `attendue`.
    [[nodiscard]] Verdict juger(FinAttendue attendue) const;

private:
    bool fenetre_ouverte_ = false;
    bool arret_demande_ = false;
    bool page_fermee_ = false;
    std::optional<std::string> page_detachee_;
    std::optional<std::string> panne_;
    Canal canal_ = Canal::Ouvert;
    std::optional<FinProcessus> processus_;
};

// A text of the browser's own (the reason of a detach, say) as a line of ours shows it.
[[nodiscard]] std::string texte_du_navigateur(std::string_view texte);

// How a process ended, in words: "code de sortie 3", "signal SIGSEGV".
[[nodiscard]] std::string fin_en_mots(const FinProcessus& fin);

} // namespace ormelis::vue
