#pragma once

#include "plateforme/ecrans.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <string_view>

// The print screen: the print view full size, a status bar over its bottom edge, and one task
// that waits until the print view has published its pages, prints the web view to a PDF and says
// where it went. It also serves the native-print self-test, whose verdict ends the process.
namespace ormelis::plateforme {

// The status of the print.
struct EtatImpression {
    enum class Genre : unsigned char { MiseEnPage, EnImpression, Enregistre, Erreur };

    Genre genre = Genre::MiseEnPage;
    std::string texte; // Enregistre: the file's path; Erreur: the message

    bool operator==(const EtatImpression&) const = default;
};

// The poll of the print view's outcome: 200 looks, 150 ms apart.
inline constexpr int essais_mise_en_page = 200;
inline constexpr std::chrono::milliseconds pause_mise_en_page{150};

inline constexpr std::string_view jamais_conclue = "la mise en page ne s'est jamais conclue";
inline constexpr std::string_view pas_converge =
    "La mise en page n'a pas convergé — ce document ne peut pas être imprimé tel quel.";

// What the print screen leans on from above, besides the web view: the print view it shows (the
// press's, a floor higher), the pause between two looks and the end of the window after the
// self-test's verdict. The program's root provides them through the UI context; tests provide
// their own.
struct ReglagesImpression {
    ui::Node (*vue)(ui::Scope&);
    asio::awaitable<void> (*attendre)(std::chrono::milliseconds);
    void (*terminer)(int code);

    bool operator==(const ReglagesImpression&) const = default;
};

// The program's pause: a timer on the task's own executor.
[[nodiscard]] asio::awaitable<void> attendre_minuterie(std::chrono::milliseconds duree);

// The script of the environment dump (pagination diagnostics).
[[nodiscard]] std::string_view script_environnement();

ui::Node Impression(ui::Scope& scope, const ProprietesImpression& props);

// The print screen's node, for the root and the self-test root. A ReglagesImpression must be
// provided above it.
[[nodiscard]] ui::Node monter_impression(std::string nom_fichier, ui::Callback<> retour);

} // namespace ormelis::plateforme
