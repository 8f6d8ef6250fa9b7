/*
 * Gives the default theme, and picks the badges' colour from a template's own theme when it has
 * one, else from that default.
 */
#include "designer/theme.hpp"

namespace ormelis::designer {

kinds::ThemeConfig theme_par_defaut() {
    kinds::ThemeConfig theme;
    theme.primary_color = "1f2937";
    theme.secondary_color = "f3f4f6";
    theme.accent_color = "1d4ed8";
    theme.text_color = "374151";
    theme.light_bg_color = "f9fafb";
    theme.font_family = "Arial";
    theme.base_font_size = 9;
    theme.page_margin_top = 10;
    theme.page_margin_bottom = 10;
    theme.page_margin_left = 10;
    theme.page_margin_right = 10;
    return theme;
}

// No template at all, or one without theme_config, gets the default's primary colour, built afresh
// at each call.
std::string couleur_principale(const std::optional<kinds::TemplateEntree>& modele) {
    if (modele && modele->theme_config)
        return modele->theme_config->primary_color;
    return theme_par_defaut().primary_color;
}

} // namespace ormelis::designer
