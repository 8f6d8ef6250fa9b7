#pragma once

// Building elements and render contexts for the renderer's tests.

#include "json/reader.hpp"
#include "kinds/element.hpp"
#include "render/context.hpp"
#include "render_data.hpp"
#include <gtest/gtest.h>
#include <string_view>

namespace ormelis::testing {

// A known element from its JSON text; a failed reading fails the test.
inline kinds::KnownElement known_element(std::string_view json_text) {
    auto value = json::parse(json_text);
    if (!value) {
        ADD_FAILURE() << "bad JSON: " << json_text;
        return {};
    }
    auto parsed = kinds::parse_template_element(std::move(*value));
    if (!parsed || !parsed->is_known()) {
        ADD_FAILURE() << "not a known element: " << json_text;
        return {};
    }
    return *parsed->known();
}

// The render data with its JSON value and a theme font, as a page hands them to an element.
struct ContextFixture {
    donnees::RenderData data;
    json::Value data_json;
    std::string font_family = "Barlow";

    render::RenderContext context() {
        data_json = donnees::serialize_render_data(data);
        return render::RenderContext{data, data_json, font_family, "1f2937"};
    }
};

} // namespace ormelis::testing
