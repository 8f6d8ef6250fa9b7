#pragma once

#include "kinds/block_settings.hpp"
#include "render/context.hpp"

#include <optional>
#include <string>

// The signatures block: one column per signing party, with its title, its date and either the
// stored signature image or a dashed line to sign on.
namespace ormelis::render {

// The date line of a block: a blank form when nothing was signed, else "Date : " and the day,
// month and year of a stored "YYYY-MM-DD…" date (nothing after the colon for any other form).
std::string signature_date_text(const std::optional<std::string>& signed_at);

// Nothing on a page that is not the piece's last.
void append_signatures(std::string& out, const kinds::SignaturesSettings& settings,
                       const RenderContext& context);

} // namespace ormelis::render
