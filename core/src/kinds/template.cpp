/*
 * Describes how the template kinds map onto JSON, then offers typed readers built on those
 * descriptions. Each json_record function returns a static descriptor that lists members by their
 * camelCase JSON keys. The generic json::from_value and json::read use these descriptors to fill
 * Template, TemplatePage and ThemeConfig, and their designer counterparts. The print records are
 * built directly with ArrayForm::Yes, while the designer records go through record_with_extra,
 * which also names the extra member. The readers add nothing of their own: each result, value or
 * error, comes straight from the json library.
 */
#include "kinds/template.hpp"

namespace ormelis::kinds {

using json::field;
using json::FieldDesc;
using json::RecordDesc;

const RecordDesc& ThemeConfig::json_record() {
    using S = ThemeConfig;
    // The field table and the descriptor are both static constexpr, so they are built once and the
    // returned reference stays valid for the whole program. Each entry pairs a member pointer with
    // its JSON key.
    static constexpr FieldDesc fields[] = {
        field<&S::primary_color>("primaryColor"),
        field<&S::secondary_color>("secondaryColor"),
        field<&S::accent_color>("accentColor"),
        field<&S::text_color>("textColor"),
        field<&S::light_bg_color>("lightBgColor"),
        field<&S::font_family>("fontFamily"),
        field<&S::base_font_size>("baseFontSize"),
        field<&S::page_margin_top>("pageMarginTop"),
        field<&S::page_margin_bottom>("pageMarginBottom"),
        field<&S::page_margin_left>("pageMarginLeft"),
        field<&S::page_margin_right>("pageMarginRight"),
    };
    static constexpr RecordDesc desc{"ThemeConfig", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& TemplatePage::json_record() {
    using S = TemplatePage;
    static constexpr FieldDesc fields[] = {
        field<&S::page_type>("pageType"),
        field<&S::title>("title"),
        field<&S::enabled>("enabled"),
        field<&S::elements>("elements"),
        field<&S::enabled_for_types>("enabledForTypes"),
    };
    static constexpr RecordDesc desc{"TemplatePage", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& Template::json_record() {
    using S = Template;
    static constexpr FieldDesc fields[] = {
        field<&S::key>("key"),
        field<&S::type>("type"),
        field<&S::theme_config>("themeConfig"),
        field<&S::pages>("pages"),
    };
    static constexpr RecordDesc desc{"Template", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& PageEntree::json_record() {
    using S = PageEntree;
    static constexpr FieldDesc fields[] = {
        field<&S::page_type>("pageType"), field<&S::title>("title"),
        field<&S::enabled>("enabled"),    field<&S::enabled_for_types>("enabledForTypes"),
        field<&S::elements>("elements"),
    };
    // Uses the same keys as TemplatePage, in the designer's order, with the extra member passed as
    // a template argument to hold the members this table does not name.
    static constexpr RecordDesc desc = json::record_with_extra<&S::extra>("PageEntree", fields);
    return desc;
}

const RecordDesc& TemplateEntree::json_record() {
    using S = TemplateEntree;
    static constexpr FieldDesc fields[] = {
        field<&S::key>("key"),     field<&S::label>("label"),
        field<&S::type>("type"),   field<&S::theme_config>("themeConfig"),
        field<&S::pages>("pages"),
    };
    static constexpr RecordDesc desc = json::record_with_extra<&S::extra>("TemplateEntree", fields);
    return desc;
}

json::Result<Template> read_template_value(const json::Value& value) {
    return json::from_value<Template>(value);
}

json::Result<Template> read_template_text(json::Source& source) {
    return json::read<Template>(source);
}

// The result type is a vector, so the value read is the whole pages array rather than one page.
json::Result<std::vector<TemplatePage>> read_template_page(const json::Value& value) {
    return json::from_value<std::vector<TemplatePage>>(value);
}

json::Result<std::vector<TemplatePage>> read_template_page_text(json::Source& source) {
    return json::read<std::vector<TemplatePage>>(source);
}

json::Result<ThemeConfig> read_theme_config(json::Source& source) {
    return json::read<ThemeConfig>(source);
}

json::Result<ThemeConfig> read_theme_config_value(const json::Value& value) {
    return json::from_value<ThemeConfig>(value);
}

json::Result<TemplateEntree> read_template_entree(json::Source& source) {
    return json::read<TemplateEntree>(source);
}

} // namespace ormelis::kinds
