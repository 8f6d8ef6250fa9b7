#pragma once

#include "designer/schema.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The element palette's contents: which kinds it offers, under which French labels, in which
// order. The labels also name the kinds on the canvas boxes and in the element panel.
namespace ormelis::designer {

// The kinds the palette may offer, then the one it never offers: the obsolete "linesTable",
// which the designer turns into "invoiceLinesTable" on load.
inline constexpr std::string_view PALETTE_ELEMENTS[] = {
    "logo",
    "companyInfo",
    "clientInfo",
    "documentInfo",
    "documentTitle",
    "signatures",
    "legalFooter",
    "pageNumber",
    "text",
    "image",
    "shape",
    "freeTable",
    "dataTable",
    "cgv",
    "firstPageContent",
    "vatBands",
    "totals",
    "linesTable",
    "quoteLinesTable",
    "invoiceLinesTable",
    "siteInfo",
    "levelSummaryTable",
    "attestationTvaForm",
};
inline constexpr std::string_view EXCLUS_DE_LA_PALETTE[] = {"linesTable"};

// Listed and not excluded.
[[nodiscard]] bool genre_de_palette(std::string_view genre);

struct EntreePalette {
    std::string genre;   // the kind name
    std::string libelle; // libelle_du_type of the kind
    bool libre = false;  // its category is exactly "free"

    bool operator==(const EntreePalette&) const = default;
};

// One entry per kind of the defaults that the palette offers, in byte order of the kind names;
// none without defaults.
[[nodiscard]] std::vector<EntreePalette>
entrees_palette(const std::optional<ElementDefaults>& defauts);

// The palette's order: the kinds that are not free first, then by label byte by byte; stable.
void ordre_palette(std::vector<EntreePalette>& entrees);

// The French label of a kind name; any other text is its own label.
[[nodiscard]] std::string_view libelle_du_type(std::string_view genre);

} // namespace ormelis::designer
