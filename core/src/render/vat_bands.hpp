#pragma once

#include "kinds/table_settings.hpp"
#include "render/context.hpp"

#include <string>

// The VAT-bands table: rate, base and amount of each band, and the self-liquidation mention of
// subcontracted work.
namespace ormelis::render {

// Nothing on a page that is not the piece's last.
void append_vat_bands(std::string& out, const kinds::TableStyle& style,
                      const RenderContext& context);

} // namespace ormelis::render
