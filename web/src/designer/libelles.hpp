#pragma once

#include <optional>
#include <string>
#include <string_view>

// The French labels of the element kinds and page types: on the palette's buttons, the canvas
// boxes, the element panel's header and the pages bar. The kinds' and types' own names are
// identifiers of the document model, never shown for what the program knows.
namespace ormelis::designer {

// The French label of a kind name. A kind the program does not know (a household's own) has
// no label of its own: it reads as a generic one, its name given beside it by `detail_du_type`.
[[nodiscard]] std::string_view libelle_du_type(std::string_view genre);

// The name of a kind the program does not know, shown as a detail of its generic label; nothing
// for a known kind, whose label says it all, or for an element without a type.
[[nodiscard]] std::optional<std::string_view> detail_du_type(std::string_view genre);

// The French label of a page type; a type the program does not know reads as a generic label
// followed by its name.
[[nodiscard]] std::string libelle_du_type_de_page(std::string_view type);

} // namespace ormelis::designer
