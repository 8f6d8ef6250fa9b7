#pragma once

#include "kinds/element.hpp"

#include "json/record.hpp"
#include <optional>
#include <string>
#include <vector>

// Templates in two forms. The print form is strict and lean: the theme is required and every
// member it does not name is dropped. The designer form keeps those members (the template's and
// each page's "id" among them) so that it writes them back.
namespace ormelis::kinds {

struct ThemeConfig {
    std::string primary_color;
    std::string secondary_color;
    std::string accent_color;
    std::string text_color;
    std::string light_bg_color;
    std::string font_family;
    double base_font_size = 0;
    // Millimetres.
    double page_margin_top = 0;
    double page_margin_bottom = 0;
    double page_margin_left = 0;
    double page_margin_right = 0;

    bool operator==(const ThemeConfig&) const = default;
    static const json::RecordDesc& json_record();
};

struct TemplatePage {
    // The print press looks for the first "cover" and the first "content" page.
    std::string page_type;
    std::string title;
    bool enabled = false;
    std::vector<TemplateElement> elements;
    // Budget-category codes of the pieces the page is for.
    std::optional<std::vector<std::string>> enabled_for_types;

    bool operator==(const TemplatePage&) const = default;
    static const json::RecordDesc& json_record();
};

struct Template {
    std::string key;
    std::string type;
    ThemeConfig theme_config;
    std::vector<TemplatePage> pages;

    bool operator==(const Template&) const = default;
    static const json::RecordDesc& json_record();
};

// A page as the designer holds it: `enabledForTypes` comes before `elements` here.
struct PageEntree {
    std::string page_type;
    std::string title;
    bool enabled = false;
    std::optional<std::vector<std::string>> enabled_for_types;
    std::vector<TemplateElement> elements;
    json::Extra extra;

    bool operator==(const PageEntree&) const = default;
    static const json::RecordDesc& json_record();
};

// A template as the designer holds it; without a theme the designer uses its own.
struct TemplateEntree {
    std::string key;
    std::optional<std::string> label;
    std::string type;
    std::optional<ThemeConfig> theme_config;
    std::vector<PageEntree> pages;
    json::Extra extra;

    bool operator==(const TemplateEntree&) const = default;
    static const json::RecordDesc& json_record();
};

// Print form, from a value tree or from a text reader positioned at the value.
[[nodiscard]] json::Result<Template> read_template_value(const json::Value& value);
[[nodiscard]] json::Result<Template> read_template_text(json::Source& source);
// A whole `pages` array.
[[nodiscard]] json::Result<std::vector<TemplatePage>> read_template_page(const json::Value& value);
[[nodiscard]] json::Result<std::vector<TemplatePage>> read_template_page_text(json::Source& source);
[[nodiscard]] json::Result<ThemeConfig> read_theme_config(json::Source& source);
[[nodiscard]] json::Result<ThemeConfig> read_theme_config_value(const json::Value& value);

// Designer form: an object only, its pages read inline.
[[nodiscard]] json::Result<TemplateEntree> read_template_entree(json::Source& source);

} // namespace ormelis::kinds
