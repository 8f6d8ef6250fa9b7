#pragma once

#include "kinds/template.hpp"

// The page canvas of the workbench.
namespace ormelis::designer {

// The theme of a template that has none: what the preview draws it with, and whose primary
// colour the boxes' badges take.
[[nodiscard]] kinds::ThemeConfig theme_par_defaut();

} // namespace ormelis::designer
