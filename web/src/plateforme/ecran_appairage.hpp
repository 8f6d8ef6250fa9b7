#pragma once

#include "plateforme/ecrans.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <string>

// The pairing screen: connect this PC to the household's box, or go on without an account.
namespace ormelis::plateforme {

struct EtatAppairage {
    enum class Genre : unsigned char {
        Repos,     // the two start buttons
        EnAttente, // the browser is open, the pairing task waits
        Erreur,    // the failure sentence and a retry
    };
    Genre genre = Genre::Repos;
    // Erreur: the failure. EnAttente: why the household refused the last code that came back,
    // while the wait goes on; empty until one was refused.
    std::string phrase;

    bool operator==(const EtatAppairage&) const = default;
};

// Whatever way the screen is left, it raises `on_termine`; the root looks for a stored pass to
// know where to go.
ui::Node Appairage(ui::Scope& scope, const ProprietesAppairage& props);

} // namespace ormelis::plateforme
