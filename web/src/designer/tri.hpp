#pragma once

#include "designer/palette.hpp"

#include <vector>

// The order of the palette's buttons.
namespace ormelis::designer {

// The kinds that are not free first, then by label byte by byte; stable, so that equal labels
// keep the order of entrees_palette.
void ordre_palette(std::vector<EntreePalette>& entrees);

} // namespace ormelis::designer
