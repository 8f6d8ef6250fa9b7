#include "designer/canvas.hpp"

#include "json/sink.hpp"
#include <fmt/format.h>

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

std::string script_capture_pointeur(std::string_view id, std::int32_t pointeur) {
    std::string litteral;
    json::append_string(litteral, id);
    return fmt::format("document.getElementById({})?.setPointerCapture({});", litteral, pointeur);
}

void capturer_pointeur(vue::Pont& pont, std::string_view id, std::int32_t pointeur) {
    pont.executer(script_capture_pointeur(id, pointeur));
}

} // namespace ormelis::designer
