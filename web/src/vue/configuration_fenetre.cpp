/*
 * Builds the window's settings: a title ending in the program's version, a 1280 × 860 inner size,
 * and a head that wraps the embedded style sheet in a <style> element.
 */
#include "vue/configuration_fenetre.hpp"

#include "assets/feuille_de_style.hpp"
#include "version.hpp"

namespace ormelis::vue {

ConfigurationFenetre configuration_fenetre() {
    ConfigurationFenetre c;
    c.titre = "Zorvane — Éditeur de ormelis ";
    c.titre += version_ormelis;
    c.largeur = 1280;
    c.hauteur = 860;
    // The 16 spare bytes cover the 7 of "<style>" and the 8 of "</style>", so the three appends
    // fit in one allocation.
    c.tete.reserve(assets::feuille_de_style.size() + 16);
    c.tete += "<style>";
    c.tete += assets::feuille_de_style;
    c.tete += "</style>";
    return c;
}

} // namespace ormelis::vue
