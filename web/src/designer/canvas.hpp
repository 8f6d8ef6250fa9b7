#pragma once

#include "kinds/template.hpp"
#include "vue/pont.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// The page canvas of the workbench.
namespace ormelis::designer {

// The theme of a template that has none: what the preview draws it with, and whose primary
// colour the boxes' badges take.
[[nodiscard]] kinds::ThemeConfig theme_par_defaut();

// Routes every later event of the pointer to the element of that id, by a script the page runs
// without being waited for; a missing element does nothing. Used while dragging on the canvas
// and in the pages bar.
void capturer_pointeur(vue::Pont& pont, std::string_view id, std::int32_t pointeur);
[[nodiscard]] std::string script_capture_pointeur(std::string_view id, std::int32_t pointeur);

} // namespace ormelis::designer
