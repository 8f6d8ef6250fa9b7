#pragma once

#include "kinds/template.hpp"

#include <optional>
#include <string>

// The theme the workbench falls back on for a template that has none.
namespace ormelis::designer {

// What the preview draws a template without a theme with.
[[nodiscard]] kinds::ThemeConfig theme_par_defaut();

// The colour the boxes' badges take: the template theme's primary colour, or the default theme's.
[[nodiscard]] std::string couleur_principale(const std::optional<kinds::TemplateEntree>& modele);

} // namespace ormelis::designer
