#pragma once

#include "plateforme/cible.hpp"

#include <optional>

// The piece opened from the library, kept for the whole process: the root writes it before it
// switches screens, and the print view and the designer read it once their screen is up. An
// empty slot means the demonstration piece (print) or the base-template catalogue (designer).
namespace ormelis::plateforme {

// Stores the piece, or empties the slot.
void poser_cible(std::optional<Cible> cible);

// A copy of the stored piece; reading does not empty the slot.
[[nodiscard]] std::optional<Cible> lire_cible();

} // namespace ormelis::plateforme
