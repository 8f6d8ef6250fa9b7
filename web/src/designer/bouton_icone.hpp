#pragma once

#include "ui/node.hpp"

#include <string>

namespace ormelis::designer {

// A small button that shows only a symbol, so its label is both its tooltip and its accessible
// name. `classes` gives its look (the disabled look included); the caller adds its listeners.
[[nodiscard]] ui::Node bouton_icone(std::string testid, std::string classes, std::string libelle,
                                    std::string symbole, bool desactive);

} // namespace ormelis::designer
