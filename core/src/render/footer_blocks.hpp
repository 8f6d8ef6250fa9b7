#pragma once

#include "kinds/block_settings.hpp"
#include "render/context.hpp"

#include <string>

// The blocks at the foot of a page: the company's legal mentions and the page number.
namespace ormelis::render {

// The legal form, capital, RCS, APE and VAT number on one line, the website on the next, then
// the template's own text. Nothing here is a placeholder: every text is escaped as it stands.
void append_legal_footer(std::string& out, const kinds::LegalFooterSettings& settings,
                         const RenderContext& context);
// "2", or "2 / 5" with the format "pageOfTotal".
void append_page_number(std::string& out, const kinds::PageNumberSettings& settings,
                        const RenderContext& context);

} // namespace ormelis::render
