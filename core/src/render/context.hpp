#pragma once

#include "render/rich_text.hpp"
#include "render_data.hpp"

#include "json/value.hpp"
#include <string_view>

namespace ormelis::render {

// What every drawing may read besides its element: the page's render data, its JSON value
// (written once per page), the theme's font family and text colour, and where household rich
// text goes.
struct RenderContext {
    const donnees::RenderData& data;
    const json::Value& data_json;
    std::string_view font_family;
    std::string_view text_color;
    RichText rich_text = RichText::Inline;
};

} // namespace ormelis::render
