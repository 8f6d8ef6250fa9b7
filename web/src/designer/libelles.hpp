#pragma once

#include <string_view>

// The French labels of the element kinds: on the palette's buttons, the canvas boxes and the
// element panel's header.
namespace ormelis::designer {

// The French label of a kind name; any other text is its own label.
[[nodiscard]] std::string_view libelle_du_type(std::string_view genre);

} // namespace ormelis::designer
