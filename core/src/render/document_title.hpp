#pragma once

#include "kinds/block_settings.hpp"
#include "render/context.hpp"

#include <string>

// The one line that names the piece: a prefix with the code or title, the user's own title, or a
// label fixed in the template.
namespace ormelis::render {

// The title's text, not escaped. Placeholders in it are not replaced.
std::string document_title_text(const kinds::DocumentTitleSettings& settings,
                                const donnees::DocumentRenderData& document);

void append_document_title(std::string& out, const kinds::DocumentTitleSettings& settings,
                           const RenderContext& context);

} // namespace ormelis::render
