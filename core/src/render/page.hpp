#pragma once

#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "render/context.hpp"
#include "render/lines_table.hpp"
#include "render/rich_text.hpp"
#include "render_data.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ormelis::render {

// The HTML of one A4 page: every element the page shows, as an absolutely placed box in percent
// of a page box the caller provides, with its optional title. Pure; never fails. Household rich
// text is written into its boxes, or held in their attribute for a page that sets it box by box.
std::string render_page(std::span<const kinds::TemplateElement> elements,
                        const kinds::ThemeConfig& theme, const donnees::RenderData& data,
                        RichText rich_text = RichText::Inline);

// The same page, piece by piece, for a page that keeps each element's box as a node of its own
// and draws again only what changed: `render_page` is the frame's opening tag, then for each
// element that `page_shows`, a `div` with the three attributes of `element_placement` in their
// order (the style escaped, left out when empty) holding `append_element_content`, then the
// frame's end.

// The frame all boxes are placed in: its class, and its style in the theme's font (declarations
// joined, not escaped).
inline constexpr std::string_view page_frame_class = "relative h-full w-full";
std::string page_frame_style(const kinds::ThemeConfig& theme);

// Where the page's footer begins: the highest legal footer or page number among all the page's
// elements, shown or not. The boxes held by their bottom edge stop above it.
double page_footer_top(std::span<const kinds::TemplateElement> elements);

// Whether the page shows the element with these data (a lines table without lines, a budget
// category or a condition can hide it).
bool page_shows(const kinds::TemplateElement& element, const RenderContext& context);

// Where an element's box sits and how it clips: its opening tag's attributes, values raw.
struct ElementPlacement {
    std::string type_name;       // data-element-type
    std::string_view class_name; // class
    std::string style;           // declarations joined, not escaped

    bool operator==(const ElementPlacement&) const = default;
};
ElementPlacement element_placement(const kinds::TemplateElement& element, double footer_top_mm);

// What the box holds: the element's title and drawing. It never reads where the box sits (x, y,
// w, h): a box that only moves or changes size keeps it.
void append_element_content(std::string& out, const kinds::TemplateElement& element,
                            const RenderContext& context);

// The same content in parts when the box holds a lines table alone (no title, not shrunk): a
// change of its columns' labels then touches its header row only. Nothing for any other box.
std::optional<LinesTableMarkup> element_content_parts(const kinds::TemplateElement& element,
                                                      const RenderContext& context);

} // namespace ormelis::render
