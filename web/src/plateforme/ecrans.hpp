#pragma once

#include "plateforme/cible.hpp"
#include "ui/callback.hpp"
#include "ui/signal.hpp"

#include <cstdint>
#include <optional>
#include <string>

// What the root hands to each screen. The screens never call each other: they raise these
// callbacks, and the designer asks to go home through `compteur_accueil`.
namespace ormelis::plateforme {

struct ProprietesAppairage {
    // Pairing succeeded, or the user chose to work without an account.
    ui::Callback<> on_termine;

    bool operator==(const ProprietesAppairage&) const = default;
};

struct ProprietesBibliotheque {
    // "Ouvrir" on a row (its piece), or the demonstration catalogue (nothing).
    ui::Callback<std::optional<Cible>> on_ouvrir;
    // "PDF" on a row: its piece and the PDF file name.
    ui::Callback<Cible, std::string> on_imprimer;
    // "Oublier cet appareil", or "Appairer de nouveau" once the household refused the pass.
    ui::Callback<> on_oublier;

    bool operator==(const ProprietesBibliotheque&) const = default;
};

struct ProprietesImpression {
    std::string nom_fichier;
    ui::Callback<> on_retour;

    bool operator==(const ProprietesImpression&) const = default;
};

// The designer's home link adds one; the root watches the changes (the value means nothing).
// Main thread only.
inline ui::GlobalSignal<std::uint32_t> compteur_accueil{0};

} // namespace ormelis::plateforme
