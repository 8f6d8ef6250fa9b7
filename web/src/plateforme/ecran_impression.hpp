#pragma once

#include "plateforme/delai_impression.hpp"
#include "plateforme/ecrans.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The print screen: the print view full size, a status bar over its bottom edge, and one task
// that waits until the print view has published its pages, prints the web view to a PDF and says
// where it went. It also serves the native-print self-test, whose verdict ends the process: after
// the PDF step, when the piece could not be loaded or was refused, when the press refused its
// layout for a reason it names, or when the time limit has passed.
namespace ormelis::plateforme {

// The status of the print.
struct EtatImpression {
    enum class Genre : unsigned char { MiseEnPage, EnImpression, Enregistre, Erreur };

    Genre genre = Genre::MiseEnPage;
    std::string texte; // Enregistre: the file's path; Erreur: the message

    bool operator==(const EtatImpression&) const = default;
};

// The wait for the print view's outcome: at most 200 looks, each waiting up to 150 ms.
inline constexpr int essais_mise_en_page = 200;
inline constexpr std::chrono::milliseconds pause_mise_en_page{150};

inline constexpr std::string_view jamais_conclue = "la mise en page ne s'est jamais conclue";
inline constexpr std::string_view pas_converge =
    "La mise en page n'a pas convergé — ce document ne peut pas être imprimé tel quel.";

// What the print view shows before the reason when the piece could not be loaded or the press
// refused it: the print screen reads the reason back from there for its status, in place of the
// layout's failure, since such a piece was never laid out.
inline constexpr std::string_view prefixe_panne_rotative = "La rotative ne répond pas : ";

// The native-print self-test ends within this time, whatever the household or the web view do:
// a fixed part, then a part per row of the piece once the print view has loaded it, since laying
// out and printing take time with every row (and more on a loaded machine). It gives a piece the
// time the print screen gives it: the layout's and the print call's fixed parts, and per row
// both their parts (`ReglagesImpression`), with the diagnostics' readings when they are dumped.
// At the press's 5,000 lines, 22 min 50 s.
inline constexpr std::chrono::milliseconds limite_preuve_impression =
    delai_mise_en_page_fixe + delai_impression_fixe;

// How many rows the piece being printed lays out, written by the print view once it has loaded
// it (its lines), and raised when its cut shares a line out over sheets (each text line of such a
// line once more), for the time limits that grow with the piece. The print screen provides one to
// the view it shows.
struct LignesAImprimer {
    std::shared_ptr<std::optional<std::size_t>> nombre =
        std::make_shared<std::optional<std::size_t>>();

    bool operator==(const LignesAImprimer&) const = default;
};

// The program's wait: a timer on the task's own executor.
[[nodiscard]] asio::awaitable<void> attendre_minuterie(std::chrono::milliseconds duree);

// What the print screen leans on from above, besides the web view: the print view it shows (the
// press's, a floor higher), the wait for the self-test's limit, the end of the window after its
// verdict, how many looks at the print view's outcome and how long each waits in the page, the
// wait for the limits of the steps that wait on the web view, and those limits. The program's
// root provides them through the UI context; tests provide their own.
struct ReglagesImpression {
    ui::Node (*vue)(ui::Scope&);
    Attente attendre;
    void (*terminer)(int code);
    std::chrono::milliseconds limite_preuve = limite_preuve_impression;
    int essais = essais_mise_en_page;
    std::chrono::milliseconds attente = pause_mise_en_page;
    std::chrono::milliseconds delai_fixe = delai_impression_fixe;
    std::chrono::milliseconds delai_par_ligne = delai_impression_par_ligne;
    Attente attendre_la_vue = attendre_minuterie;
    std::chrono::milliseconds mise_en_page_fixe = delai_mise_en_page_fixe;
    std::chrono::milliseconds mise_en_page_par_ligne = delai_mise_en_page_par_ligne;
    std::chrono::milliseconds delai_lecture = delai_lecture_page;

    bool operator==(const ReglagesImpression&) const = default;
};

// One look at the print view's outcome: the attribute as soon as it says "true" or "false", or
// whatever it holds once `attente` has passed. Waiting in the page, the look learns of the
// outcome the moment it is published instead of at the next tick of a poll.
[[nodiscard]] std::string script_lecture(std::chrono::milliseconds attente);

// The script of the environment dump (pagination diagnostics).
[[nodiscard]] std::string_view script_environnement();

// The script that reads the print view's failure text, shown in place of its pages when the piece
// did not load or the press refused it, else the reason the press gave in its report for refusing
// the layout; null when there is neither. Household markup on a sheet may copy its classes: it
// never stands for it.
[[nodiscard]] std::string_view script_panne();

ui::Node Impression(ui::Scope& scope, const ProprietesImpression& props);

// The print screen's node, for the root and the self-test root. A ReglagesImpression must be
// provided above it.
[[nodiscard]] ui::Node monter_impression(std::string nom_fichier, ui::Callback<> retour);

} // namespace ormelis::plateforme
