#pragma once

// Building elements and render contexts for the renderer's tests.

#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "piece_data.hpp"
#include "render/context.hpp"
#include "render/elements.hpp"
#include "render_data.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string_view>

namespace ormelis::essai {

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

inline std::string fixture_text(const char* name) {
    std::ifstream in(std::string(ORMELIS_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    EXPECT_FALSE(out.str().empty()) << name;
    return out.str();
}

inline kinds::Template fixture_template(const char* name) {
    auto read = kinds::read_template_value(json::parse(fixture_text(name)).value());
    if (!read) {
        ADD_FAILURE() << read.error().to_string();
        return {};
    }
    return std::move(*read);
}

inline donnees::BuildParams fixture_piece(const char* name) {
    auto read = json::from_text<donnees::BuildParams>(fixture_text(name));
    if (!read) {
        ADD_FAILURE() << read.error().to_string();
        return {};
    }
    return std::move(*read);
}

// The JSON of an element of `type` at 0,0, `w` × `h`, with these settings (members, no braces).
inline std::string element_json(std::string_view type, std::string_view settings = "",
                                std::string_view id = "e", int w = 10, int h = 10) {
    std::string out = R"({"id":")";
    out += id;
    out += R"(","x":0,"y":0,"w":)";
    out += std::to_string(w);
    out += R"(,"h":)";
    out += std::to_string(h);
    out += R"(,"type":")";
    out += type;
    out += '"';
    if (!settings.empty()) {
        out += ',';
        out += settings;
    }
    out += '}';
    return out;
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

// That element drawn by the renderer in the fixture's context.
inline std::string draw(std::string_view type, std::string_view settings, ContextFixture& fixture,
                        std::string_view id = "e", int w = 10, int h = 10) {
    return render::render_element(known_element(element_json(type, settings, id, w, h)),
                                  fixture.context());
}

} // namespace ormelis::essai
