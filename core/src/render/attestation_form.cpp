/*
 * Draws the reduced-VAT attestation element as HTML. Its items are the element's own list from the
 * render data's template blocks when that list is non-empty; otherwise they are the built-in form,
 * parsed on first use and kept. The first heading item is drawn in a bordered box at the header
 * size. Every other item, in order, goes through append_body_item, later headings included. All
 * rich text first has its data-variable spans filled from the page's JSON value and then goes to
 * append_rich_text.
 */
#include "render/attestation_form.hpp"

#include "render/html.hpp"
#include "render/rich_text.hpp"
#include "render/variables.hpp"

#include "json/reader.hpp"
#include <stdexcept>
#include <string_view>

namespace ormelis::render {

namespace {

// The form as the household ships it, minus the ids, which come from the positions.
constexpr std::string_view default_items_json = R"([
  {"type": "heading", "order": 0, "html": "<p>ATTESTATION</p>"},
  {"type": "paragraph", "order": 1, "html": "<p>À remplir lisiblement pour bénéficier d'une facture de travaux d'entretien ou d'amélioration d'un logement au taux réduit de TVA.</p>"},
  {"type": "field", "order": 2, "label": "Je soussigné (nom, prénom) :", "lineLength": 0},
  {"type": "field", "order": 3, "label": "habitant (adresse) :", "lineLength": 0},
  {"type": "checkboxGroup", "order": 4, "intro": "<p>atteste que * :</p>", "layout": "stack",
   "options": [{"id": "domicile", "label": "mon domicile"},
               {"id": "residence", "label": "ma résidence secondaire"},
               {"id": "local", "label": "le local à usage d'habitation situé :"}]},
  {"type": "checkboxGroup", "order": 5, "intro": "<p>dont je suis * :</p>", "layout": "inline",
   "options": [{"id": "owner", "label": "propriétaire"},
               {"id": "tenant", "label": "locataire"},
               {"id": "usufruct", "label": "usufruitier"}]},
  {"type": "paragraph", "order": 6, "html": "<p>est achevé depuis plus de deux ans.</p>"},
  {"type": "paragraph", "order": 7, "html": "<p>Je remets cette attestation à : <span data-variable=\"company.name\">company.name</span></p>"},
  {"type": "field", "order": 8, "label": "Tél :", "lineLength": 80},
  {"type": "signatureLine", "order": 9, "label": "Date :", "showDate": true},
  {"type": "signatureLine", "order": 10, "label": "Signature :", "showDate": false},
  {"type": "footnote", "order": 11, "html": "<p><em>* cochez la case correspondante</em></p>"}
])";

// The built-in list is a constant of the program: failing to read it is a broken build, which
// the tests catch; it is never drawn with items missing.
std::vector<kinds::AttestationItem> read_default_items() {
    // Any failure, whether a parse error or a top level that is not an array, ends in a
    // logic_error instead of a shorter form.
    auto list = json::parse(default_items_json);
    if (!list || !list->is_array())
        throw std::logic_error("attestation defaults parse");
    std::vector<kinds::AttestationItem> items;
    items.reserve(list->size());
    for (json::Value& value : *list) {
        // items.size() counts the items kept so far. It equals the position because any failure
        // throws, so the fourth object gets "default-3". The "order" members are kept as written.
        std::string id = "default-";
        id += std::to_string(items.size());
        // The id goes into the value before the item is read, so the reader sees it like any other
        // member.
        value["id"] = std::move(id);
        auto item = kinds::read_attestation_item(std::move(value));
        if (!item)
            throw std::logic_error("attestation default item parses");
        items.push_back(std::move(*item));
    }
    return items;
}

// "font-size:{size}px" as a whole style attribute; sizes are numbers, nothing to escape.
void append_font_size_attr(std::string& out, double size) {
    // The leading space lets the attribute follow a tag name or an earlier attribute directly.
    out += " style=\"font-size:";
    append_number(out, size) += "px\"";
}

// Ends the holder's opening tag, written up to its ">", with the item's rich text.
void append_rich(std::string& out, std::string_view html, const RenderContext& context) {
    // context.rich_text chooses how append_rich_text writes the filled HTML.
    append_rich_text(out, fill_data_variable_spans(html, context.data_json), context.rich_text);
}

void append_body_item(std::string& out, const kinds::AttestationItem& item, double body_size,
                      const RenderContext& context) {
    // The case numbers follow the variant's alternatives: 0 heading, 1 paragraph, 2 field, 3
    // checkbox group, 4 signature line, 5 footnote. std::get throws if they drift apart. Any other
    // alternative draws nothing.
    switch (item.index()) {
    case 0:
        out += "<p class=\"font-medium leading-tight\"";
        append_rich(out, std::get<kinds::AttestationHeading>(item).html, context);
        out += "</p>";
        return;
    case 1:
        out += "<div class=\"leading-snug\"";
        append_rich(out, std::get<kinds::AttestationParagraph>(item).html, context);
        out += "</div>";
        return;
    case 2: {
        const auto& field = std::get<kinds::AttestationField>(item);
        // A line_length of zero or less gives a line that takes the rest of the row ("1 1 auto").
        // A positive one gives a fixed width in millimetres that neither grows nor shrinks, so
        // "Tél :" gets 80mm.
        const bool fixed = field.line_length > 0;
        out += "<div class=\"flex items-baseline gap-1\"><span class=\"shrink-0\">";
        append_escaped(out, field.label);
        out += "</span><div class=\"min-h-3 border-b border-dotted border-gray-400\"";
        CssDeclarations style;
        css_declaration(style, "flex", fixed ? "0 0 auto" : "1 1 auto");
        if (fixed)
            append_number(style.open("width"), field.line_length) += "mm";
        append_style_attr(out, style);
        out += "></div></div>";
        return;
    }
    case 3: {
        const auto& group = std::get<kinds::AttestationCheckboxGroup>(item);
        // Only "stack" draws the intro and options in a vertically spaced column. Any other
        // layout, "inline" included, draws them on one wrapping row.
        const bool stacked = group.layout == "stack";
        out += stacked ? "<div class=\"space-y-1\"><div class=\"\""
                       : "<div class=\"flex flex-wrap items-baseline gap-2\"><div "
                         "class=\"shrink-0\"";
        append_rich(out, group.intro, context);
        out += "</div>";
        for (const kinds::AttestationCheckboxOption& option : group.options) {
            out += "<span class=\"flex shrink-0 items-center gap-1\"><span aria-hidden=\"true\" "
                   "class=\"inline-block size-2.5 border border-gray-400\"></span><span>";
            append_escaped(out, option.label);
            out += "</span></span>";
        }
        out += "</div>";
        return;
    }
    case 4: {
        const auto& line = std::get<kinds::AttestationSignatureLine>(item);
        out += "<div class=\"flex items-baseline gap-1\"><span class=\"shrink-0\">";
        append_escaped(out, line.label);
        out += "</span>";
        // A dated line is a short dotted rule. A signature without a date gets a tall bordered box
        // to sign in.
        out += line.show_date
                   ? "<div class=\"min-h-3 w-28 border-b border-dotted border-gray-400\"></div>"
                   : "<div class=\"h-12 flex-1 border border-gray-400\"></div>";
        out += "</div>";
        return;
    }
    case 5:
        out += "<div class=\"italic text-gray-600\"";
        // One pixel under the body size, never below 5: a body of 8 gives 7, and a body of 5.5
        // gives 5.
        append_font_size_attr(out, body_size - 1 > 5 ? body_size - 1 : 5);
        append_rich(out, std::get<kinds::AttestationFootnote>(item).html, context);
        out += "</div>";
        return;
    default:
        return;
    }
}

} // namespace

// Parsed once, on the first call. If the parse throws, the exception reaches that caller, and the
// next call tries again.
const std::vector<kinds::AttestationItem>& default_attestation_items() {
    static const std::vector<kinds::AttestationItem> items = read_default_items();
    return items;
}

std::vector<const kinds::AttestationItem*>
items_except_index(std::span<const kinds::AttestationItem> items,
                   std::optional<std::size_t> skipped) {
    std::vector<const kinds::AttestationItem*> out;
    out.reserve(items.size());
    // A skipped index that is not set compares unequal to every i, so then every item is kept.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (i != skipped)
            out.push_back(&items[i]);
    return out;
}

void append_attestation_form(std::string& out, const kinds::KnownElement& element,
                             const RenderContext& context) {
    const kinds::AttestationTvaFormSettings& s =
        std::get<kinds::AttestationTvaForm>(element.kind).settings;
    // A size of 0 or an empty colour is one the designer cleared: the default stands.
    const double body_size = s.body_font_size.value_or(0) != 0 ? *s.body_font_size : 8;
    const double header_size = s.header_font_size.value_or(0) != 0 ? *s.header_font_size : 12;
    // The colour is hex without its '#', which is added where the border style is written.
    const std::string_view border_color =
        has_text(s.border_color) ? std::string_view(*s.border_color) : "1f2937";

    std::span<const kinds::AttestationItem> items = default_attestation_items();
    // An element with an empty list, or no entry at all, falls back to the built-in form, so the
    // form is never drawn blank. The span then points into the render data, which outlives this
    // call.
    if (const auto& blocks = context.data.template_block_items)
        if (const auto it = blocks->find(element.id); it != blocks->end() && !it->second.empty())
            items = it->second;
    std::optional<std::size_t> title;
    // Only the first heading is taken out for the box; any later heading is drawn in the body by
    // case 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::holds_alternative<kinds::AttestationHeading>(items[i])) {
            title = i;
            break;
        }

    out += "<div data-testid=\"RenderAttestationTvaForm\" class=\"size-full overflow-hidden\"";
    append_font_size_attr(out, body_size);
    out += '>';
    // A list without a heading draws no box, and all its items go into the body.
    if (title) {
        CssDeclarations style;
        (style.open("border-color") += '#') += border_color;
        out += "<div class=\"mb-3 border-2 p-2 text-center\"";
        append_style_attr(out, style);
        out += "><div class=\"font-bold uppercase\"";
        append_font_size_attr(out, header_size);
        append_rich(out, std::get<kinds::AttestationHeading>(items[*title]).html, context);
        out += "</div></div>";
    }
    out += "<div class=\"w-full space-y-2\">";
    for (const kinds::AttestationItem* item : items_except_index(items, title))
        append_body_item(out, *item, body_size, context);
    out += "</div></div>";
}

} // namespace ormelis::render
