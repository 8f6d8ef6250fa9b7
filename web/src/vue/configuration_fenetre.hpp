#pragma once

#include <string>

namespace ormelis::vue {

// What the window is opened with.
struct ConfigurationFenetre {
    std::string titre;
    // Inner size, in logical pixels.
    int largeur = 1280;
    int hauteur = 860;
    // Put in the document's head: the embedded <style>.
    std::string tete;
};

// The program's window: its title, 1280 × 860, and the embedded style sheet.
[[nodiscard]] ConfigurationFenetre configuration_fenetre();

} // namespace ormelis::vue
