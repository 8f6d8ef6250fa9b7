#pragma once

#include "kinds/element.hpp"

// The page-level rules of the workbench.
namespace ormelis::designer {

// An element repeated on every page: one of the four kinds that may be shared (page number,
// legal footer, logo, company block) whose "fixedOnAllPages" is the JSON value true. The canvas
// draws such elements read-only on every page and edits them in the shared-elements view.
[[nodiscard]] bool est_fixe_sur_toutes_pages(const kinds::TemplateElement& element);

} // namespace ormelis::designer
