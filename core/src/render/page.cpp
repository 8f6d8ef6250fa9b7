/*
 * Renders one template page as HTML: each element is filtered by page_shows, placed absolutely in
 * percentages of the page by element_placement, and filled by append_element_content inside its
 * own div. render_page serializes the render data to JSON once so visibility conditions can look
 * up field paths, and computes the footer top before the loop because bottom-anchored totals, VAT
 * bands and signatures are placed against it. Elements that are not known are placed from their
 * raw x, y, w and h, always clipped, and drawn as an unknown-element placeholder.
 * element_content_parts hands out a lines table's markup in parts, but only for a lines table that
 * is neither titled nor shrinking.
 */
#include "render/page.hpp"

#include "format.hpp"
#include "kinds/element.hpp"
#include "render/context.hpp"
#include "render/elements.hpp"
#include "render/html.hpp"
#include "render/json_path.hpp"
#include "render/overflow.hpp"
#include "render/unknown_element.hpp"
#include "render/variables.hpp"
#include "util.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace ormelis::render {

namespace {

using kinds::KindIndex;
using kinds::KnownElement;
using kinds::TemplateElement;

// Totals, VAT bands and signatures that end this close above the footer, or below it, are held
// by their bottom edge.
constexpr double bottom_anchor_tolerance_mm = 12;

bool is_footer_marker(std::string_view type_name) {
    return type_name == "legalFooter" || type_name == "pageNumber";
}

bool is_bottom_anchorable(KindIndex kind) {
    return kind == KindIndex::Totals || kind == KindIndex::VatBands ||
           kind == KindIndex::Signatures;
}

bool is_untitled_summary(KindIndex kind) {
    return kind == KindIndex::RevisionSummaryTable || kind == KindIndex::LevelSummaryTable;
}

// A key that json_f64 yields no value for reads as 0, so a raw element with no "x" sits at the
// left edge.
double raw_number(const json::Value& raw, std::string_view key) {
    return json_f64(raw, key).value_or(0);
}

// With no type list, an empty list or no budget category the element shows. For example, code
// "PRDP" with types {"PREN"} shows, while code "PREN" with types {"PRDP"} hides.
bool shown_for_budget_category(const KnownElement& element,
                               const std::optional<std::string>& code) {
    if (!element.enabled_for_types || element.enabled_for_types->empty() || !code)
        return true;
    const auto& types = *element.enabled_for_types;
    const auto holds = [&](std::string_view t) {
        return std::find(types.begin(), types.end(), t) != types.end();
    };
    // A definitive quote ("PRDP") also shows what was made for the estimate stages.
    return holds(*code) || (*code == "PRDP" && (holds("PREN") || holds("PRFA")));
}

// A condition name other than the two below shows the element. "notZero" hides a missing field,
// null, an empty string or the number 0; "notEmpty" hides the first three but keeps 0.
bool shown_by_condition(const KnownElement& element, const json::Value& data_json) {
    if (!element.visible_when)
        return true;
    const json::Value* value = lookup_json_path(data_json, element.visible_when->field);
    const bool is_null = value == nullptr || value->is_null();
    const bool is_empty_text =
        value != nullptr && value->is_string() && value->get_ref<const std::string&>().empty();
    const std::string& condition = element.visible_when->condition;
    if (condition == "notZero")
        return !(is_null || is_empty_text || (value->is_number() && value->get<double>() == 0));
    if (condition == "notEmpty")
        return !(is_null || is_empty_text);
    return true;
}

// Height mode and next-page overflow are read only from totals, the one kind whose default depends
// on them.
OverflowStrategy strategy_of(const KnownElement& element) {
    std::optional<std::string> height_mode;
    std::optional<bool> overflow_to_next_page;
    if (const auto* totals = std::get_if<kinds::Totals>(&element.kind)) {
        height_mode = totals->settings.height_mode;
        overflow_to_next_page = totals->settings.overflow_to_next_page;
    }
    const KindIndex kind = kinds::kind_index(element.kind);
    // A stored name outside the five is bad template data; the page still draws, with the
    // strategy the kind would have had.
    const auto named =
        overflow_strategy(kind, element.overflow, height_mode, overflow_to_next_page);
    return named ? *named : default_overflow_strategy(kind, height_mode, overflow_to_next_page);
}

bool fills_page_height(const KnownElement& element) {
    const auto* settings = kinds::lines_table_settings(element.kind);
    return settings != nullptr && settings->fill_page_height == true;
}

std::string_view raw_type_name(const json::Value& raw) {
    if (raw.is_object()) {
        const auto type = raw.find("type");
        if (type != raw.end() && type->is_string())
            return type->get_ref<const std::string&>();
    }
    return kinds::untyped_element_name;
}

// A raw element pinned to the bottom gets bottom 0 in place of top; its class always clips, since
// no strategy is resolved for it.
ElementPlacement raw_placement(const json::Value& raw) {
    bool pinned = false;
    if (raw.is_object()) {
        const auto pin = raw.find("pinToBottom");
        pinned = pin != raw.end() && pin->is_boolean() && pin->get<bool>();
    }
    CssDeclarations style;
    append_pct_of_page(style.open("left"), raw_number(raw, "x"), page_width_mm);
    if (pinned)
        css_declaration(style, "bottom", "0");
    else
        append_pct_of_page(style.open("top"), raw_number(raw, "y"), page_height_mm);
    append_pct_of_page(style.open("width"), raw_number(raw, "w"), page_width_mm);
    append_pct_of_page(style.open("height"), raw_number(raw, "h"), page_height_mm);
    return {std::string(raw_type_name(raw)), "absolute overflow-hidden",
            std::string(style.joined())};
}

// Lines tables never count as growable even with Grow, Carry or Split, so they keep
// overflow-hidden; their height property is chosen separately in element_placement.
bool is_growable(KindIndex kind, OverflowStrategy strategy) {
    return !kinds::is_lines_table_kind(kind) &&
           (strategy == OverflowStrategy::Grow || strategy == OverflowStrategy::Carry ||
            strategy == OverflowStrategy::Split);
}

// Unset fields fall back to 10px, normal weight, colour 1f2937 and left alignment; a stored colour
// is written after a '#'.
void append_title_style(CssDeclarations& style, const std::optional<kinds::TitleStyle>& title) {
    const kinds::TitleStyle unset;
    const kinds::TitleStyle& t = title ? *title : unset;
    append_number(style.open("font-size"), t.font_size.value_or(10)) += "px";
    css_declaration(style, "font-weight",
                    t.font_weight ? std::string_view(*t.font_weight) : "normal");
    (style.open("color") += '#') += t.color ? std::string_view(*t.color) : "1f2937";
    css_declaration(style, "text-align", t.align ? std::string_view(*t.align) : "left");
}

} // namespace

std::string page_frame_style(const kinds::ThemeConfig& theme) {
    CssDeclarations style;
    css_declaration(style, "font-family", theme.font_family);
    return std::string(style.joined());
}

// The footer top is the smallest y among legalFooter and pageNumber elements, known or raw. With
// no marker the page height is returned, so anchoring then measures against the page's bottom
// edge. Markers at y 270 and 280 give 270.
double page_footer_top(std::span<const TemplateElement> elements) {
    double top = std::numeric_limits<double>::infinity();
    for (const TemplateElement& element : elements) {
        if (!is_footer_marker(kinds::element_type_name(element)))
            continue;
        const double y = element.is_known() ? element.known()->y : raw_number(element.raw(), "y");
        top = min_ignoring_nan(top, y);
    }
    return std::isfinite(top) ? top : page_height_mm;
}

// Elements that are not known are always shown. An unset is_last_chunk counts as the last chunk,
// so only an explicit false keeps an empty lines table.
bool page_shows(const TemplateElement& element, const RenderContext& context) {
    if (!element.is_known())
        return true;
    const KnownElement& e = *element.known();
    const donnees::RenderData& data = context.data;
    // A page without lines shows no empty table, unless more lines are said to follow.
    if (kinds::is_lines_table_kind(kinds::kind_index(e.kind)) && data.lines.empty() &&
        data.is_last_chunk != false)
        return false;
    return shown_for_budget_category(e, data.budget_category_id) &&
           shown_by_condition(e, context.data_json);
}

ElementPlacement element_placement(const TemplateElement& element, double footer) {
    if (!element.is_known())
        return raw_placement(element.raw());
    const KnownElement& e = *element.known();
    const KindIndex kind = kinds::kind_index(e.kind);
    const OverflowStrategy strategy = strategy_of(e);
    const bool growable = is_growable(kind, strategy);
    // Lines tables use max-height so they can end shorter than their box, unless they fill the
    // page height or shrink. Other kinds use height when shrinking, min-height when growable, else
    // height.
    std::string_view height_property;
    if (kinds::is_lines_table_kind(kind))
        height_property =
            fills_page_height(e) || strategy == OverflowStrategy::Shrink ? "height" : "max-height";
    else if (strategy == OverflowStrategy::Shrink)
        height_property = "height";
    else
        height_property = growable ? "min-height" : "height";

    CssDeclarations style;
    append_pct_of_page(style.open("left"), e.x, page_width_mm);
    const double bottom_edge = e.y + e.h;
    if (e.pin_to_bottom == true) {
        css_declaration(style, "bottom", "0");
    } else if (growable && is_bottom_anchorable(kind) && !e.anchor_to &&
               e.reserve_below_table != true &&
               bottom_edge >= footer - bottom_anchor_tolerance_mm) {
        append_pct_of_page(style.open("bottom"),
                           page_height_mm - min_ignoring_nan(bottom_edge, footer), page_height_mm);
    } else {
        append_pct_of_page(style.open("top"), e.y, page_height_mm);
    }
    append_pct_of_page(style.open("width"), e.w, page_width_mm);
    append_pct_of_page(style.open(height_property), e.h, page_height_mm);
    return {std::string(kinds::element_kind_name(e.kind)),
            growable ? "absolute " : "absolute overflow-hidden", std::string(style.joined())};
}

namespace {

// A non-empty title is drawn except on the two summary tables; totals, VAT bands and signatures
// take it only on the last chunk.
bool is_titled(const KnownElement& e, KindIndex kind, const donnees::RenderData& data) {
    const bool last_chunk = data.is_last_chunk != false;
    return has_text(e.title) && !is_untitled_summary(kind) &&
           (last_chunk || !is_bottom_anchorable(kind));
}

} // namespace

std::optional<LinesTableMarkup> element_content_parts(const TemplateElement& element,
                                                      const RenderContext& context) {
    if (!element.is_known())
        return std::nullopt;
    const KnownElement& e = *element.known();
    const KindIndex kind = kinds::kind_index(e.kind);
    // Shrinking and titled tables are wrapped in extra divs by append_element_content, so they
    // return no parts.
    if (!kinds::is_lines_table_kind(kind) || strategy_of(e) == OverflowStrategy::Shrink ||
        is_titled(e, kind, context.data))
        return std::nullopt;
    return lines_table_markup(e, context);
}

void append_element_content(std::string& out, const TemplateElement& element,
                            const RenderContext& context) {
    if (!element.is_known()) {
        append_unknown_element_html(out, raw_type_name(element.raw()));
        return;
    }
    const KnownElement& e = *element.known();
    const KindIndex kind = kinds::kind_index(e.kind);
    const OverflowStrategy strategy = strategy_of(e);
    const bool titled = is_titled(e, kind, context.data);
    // The title sits in a shrink-0 row above a min-h-0 flex-1 area, so the content takes the box
    // height left under the title.
    if (titled) {
        CssDeclarations style;
        append_title_style(style, e.title_style);
        out += "<div class=\"flex size-full flex-col\"><div class=\"mb-1 shrink-0\"";
        append_style_attr(out, style);
        out += '>';
        append_escaped(out, apply_variables(*e.title, context.data));
        out += "</div><div class=\"min-h-0 flex-1\">";
    }
    // A shrinking element is drawn inside an overflow-hidden box filling the element, with an
    // inner div around the content.
    if (strategy == OverflowStrategy::Shrink)
        out += "<div class=\"size-full overflow-hidden\"><div>";
    append_element_html(out, e, context);
    if (strategy == OverflowStrategy::Shrink)
        out += "</div></div>";
    if (titled)
        out += "</div></div>";
}

std::string render_page(std::span<const kinds::TemplateElement> elements,
                        const kinds::ThemeConfig& theme, const donnees::RenderData& data,
                        RichText rich_text) {
    // Serialized once for the page and shared by every element's condition lookup through the
    // context.
    const json::Value data_json = donnees::serialize_render_data(data);
    const RenderContext context{data, data_json, theme.font_family, theme.text_color, rich_text};
    const double footer = page_footer_top(elements);

    std::string out;
    // The reserve is an estimate of 512 bytes per element on top of a 4096 base; the string still
    // grows past it when needed.
    out.reserve(4096 + elements.size() * 512);
    out += "<div class=\"";
    out += page_frame_class;
    out += '"';
    // The style attribute is left out when the theme gives no declarations.
    if (const std::string style = page_frame_style(theme); !style.empty()) {
        out += " style=\"";
        append_escaped(out, style);
        out += '"';
    }
    out += '>';
    for (const TemplateElement& element : elements) {
        if (!page_shows(element, context))
            continue;
        const ElementPlacement placement = element_placement(element, footer);
        out += "<div data-element-type=\"";
        append_escaped(out, placement.type_name);
        out += "\" class=\"";
        out += placement.class_name;
        out += '"';
        // Unlike the frame, each element's placement style is written unless empty.
        if (!placement.style.empty()) {
            out += " style=\"";
            append_escaped(out, placement.style);
            out += '"';
        }
        out += '>';
        append_element_content(out, element, context);
        out += "</div>";
    }
    out += "</div>";
    return out;
}

} // namespace ormelis::render
