#pragma once

#include "designer/schema.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The element palette's contents: which kinds it offers, the entry of each, and their order.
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
    std::string libelle; // libelle_du_type of the kind (designer/libelles.hpp)
    bool libre = false;  // its category is exactly "free"

    bool operator==(const EntreePalette&) const = default;
};

// One entry per kind of the defaults that the palette offers, in byte order of the kind names;
// none without defaults.
[[nodiscard]] std::vector<EntreePalette>
entrees_palette(const std::optional<ElementDefaults>& defauts);

// The order of the palette's buttons: the kinds that are not free first, then by label byte by
// byte; stable, so that equal labels keep the order of entrees_palette.
void ordre_palette(std::vector<EntreePalette>& entrees);

} // namespace ormelis::designer
