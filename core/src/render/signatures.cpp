/*
 * Renders the signatures block as a row of equal-width columns, one per signing party, on the
 * piece's last page only. The parties come from the template, or from two built-in ones when it
 * names none; each block's id looks up that party's stored signature in the render data. The date
 * line comes from signature_date_text, and the block's font size and line height set the sizes of
 * the subtitle, date, image and signing line.
 */
#include "render/signatures.hpp"

#include "render/html.hpp"
#include "render/iso_date.hpp"
#include "render/variables.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace ormelis::render {

namespace {

// The two parties of a quote when the template names none.
const std::vector<kinds::SignatureBlock>& built_in_blocks() {
    // Built on first call and kept for the program's life, so the span in append_signatures can
    // point into it.
    static const std::vector<kinds::SignatureBlock> blocks = [] {
        std::vector<kinds::SignatureBlock> out(2);
        out[0].id = "client";
        out[0].title = "Le client";
        out[0].subtitle = "Bon pour accord";
        out[0].show_date = true;
        out[1].id = "company";
        out[1].title = "L'entreprise";
        out[1].show_date = true;
        return out;
    }();
    return blocks;
}

// "font-size:{size}px" as a whole style attribute; sizes are numbers, nothing to escape.
void append_font_size_attr(std::string& out, double size) {
    out += " style=\"font-size:";
    append_number(out, size) += "px\"";
}

} // namespace

std::string signature_date_text(const std::optional<std::string>& signed_at) {
    if (!signed_at)
        return "Date: ___/___/______";
    std::string out = "Date : ";
    // The digits of the first three parts are all that is asked; an empty date otherwise.
    if (const auto date = read_iso_date(*signed_at))
        out += french_date(*date);
    return out;
}

void append_signatures(std::string& out, const kinds::SignaturesSettings& s,
                       const RenderContext& context) {
    const donnees::RenderData& data = context.data;
    // A page with no chunk flag counts as the last.
    if (!data.is_last_chunk.value_or(true))
        return;
    // An empty template list falls back to the built-in parties, as an absent one does.
    const std::span<const kinds::SignatureBlock> blocks =
        s.blocks && !s.blocks->empty() ? std::span<const kinds::SignatureBlock>(*s.blocks)
                                       : std::span<const kinds::SignatureBlock>(built_in_blocks());
    // Absent sizes compute as not-a-number, so the derived sizes print "NaN".
    constexpr double absent = std::numeric_limits<double>::quiet_NaN();
    const double f = s.font_size.value_or(absent);
    const double h = s.line_height.value_or(absent);

    CssDeclarations style;
    append_optional_number(style.open("font-size"), s.font_size) += "px";
    css_declaration(style, "font-family", context.font_family);
    out += "<div data-testid=\"RenderSignatures\" class=\"flex h-full gap-4\"";
    append_style_attr(out, style);
    out += '>';

    for (const kinds::SignatureBlock& block : blocks) {
        const donnees::SignatureRenderData* sig = nullptr;
        // A block without an id, or whose id has no stored signature, shows the dashed line and,
        // if dated, the blank date form.
        if (block.id)
            if (auto it = data.signatures.find(*block.id); it != data.signatures.end())
                sig = &it->second;
        const std::string_view title = block.title ? std::string_view(*block.title) : "";

        out += "<div class=\"flex flex-1 flex-col items-center\"><div class=\"font-semibold\">";
        append_escaped(out, title);
        out += "</div>";
        if (has_text(block.subtitle)) {
            out += "<div class=\"text-gray-500\"";
            append_font_size_attr(out, f - 1);
            out += '>';
            append_escaped(out, *block.subtitle);
            out += "</div>";
        }
        if (block.show_date.value_or(false)) {
            out += "<div class=\"mt-0.5 text-gray-400\"";
            append_font_size_attr(out, f - 2);
            out += '>';
            append_escaped(out, signature_date_text(sig ? sig->signed_at : std::nullopt));
            out += "</div>";
        }
        // The image shows only with a non-empty source; a stored signature without one still gets
        // the dashed line.
        if (sig != nullptr && has_text(sig->signature_image)) {
            out += "<div class=\"mt-1 flex w-full flex-col items-center\"><img src=\"";
            append_escaped(out, *sig->signature_image);
            out += "\" alt=\"Signature ";
            append_escaped(out, title);
            out += '"';
            // The container's declarations are already written, so the same object is reused for
            // the image's style.
            style.clear();
            append_number(style.open("height"), h * 0.8) += "px";
            css_declaration(style, "max-width", "100%");
            css_declaration(style, "object-fit", "contain");
            append_style_attr(out, style);
            out += "/>";
            if (has_text(sig->signer_name)) {
                out += "<div class=\"text-gray-600\"";
                append_font_size_attr(out, f - 2);
                out += '>';
                append_escaped(out, *sig->signer_name);
                out += "</div>";
            }
            out += "</div>";
        } else {
            out += "<div class=\"mt-1 w-full border-b border-dashed border-gray-300\" "
                   "style=\"height:";
            append_number(out, h * 0.5) += "px\"></div>";
        }
        out += "</div>";
    }
    out += "</div>";
}

} // namespace ormelis::render
