/*
 * Builds a plain HTML button with a test id, CSS classes, a disabled state and a text symbol,
 * labelled through both its title and its aria-label.
 */
#include "designer/bouton_icone.hpp"

#include <utility>

namespace ormelis::designer {

ui::Node bouton_icone(std::string testid, std::string classes, std::string libelle,
                      std::string symbole, bool desactive) {
    // The type "button" keeps it from submitting an enclosing form. `libelle` is copied into title
    // before it is moved into aria-label, so those two calls must keep this order.
    return ui::el("button")
        .attr("type", "button")
        .testid(std::move(testid))
        .cls(std::move(classes))
        .attr("disabled", desactive)
        .attr("title", libelle)
        .attr("aria-label", std::move(libelle))
        .text(std::move(symbole));
}

} // namespace ormelis::designer
