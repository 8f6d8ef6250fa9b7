#pragma once

#include "kinds/block_settings.hpp"
#include "render/context.hpp"

#include <string>
#include <string_view>
#include <vector>

// The blocks of running text: rich text written in the designer, the piece's first-page
// content, and the terms of sale in paragraphs. Rich text is HTML and goes in unescaped, with
// the piece's values escaped as they are put into it.
namespace ormelis::render {

void append_text_block(std::string& out, const kinds::TextSettings& settings,
                       const RenderContext& context);
// Nothing at all when the piece has no first-page content.
void append_first_page_content(std::string& out, const kinds::FontSizeSettings& settings,
                               const RenderContext& context);
void append_cgv(std::string& out, const kinds::CgvSettings& settings, const RenderContext& context);

// The terms split at each blank line ("\n\n", found left to right without overlap); every piece
// is kept, empty ones included, so an empty text is one empty paragraph.
std::vector<std::string_view> cgv_paragraphs(std::string_view text);

} // namespace ormelis::render
