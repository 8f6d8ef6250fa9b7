/*
 * Reduces HTML to a one-line preview in a single pass over its code points, skipping everything
 * from a '<' to the next '>'.
 */
#include "designer/apercu_html.hpp"

#include "text/unicode.hpp"

#include <cstddef>

namespace ormelis::designer {

std::string apercu_html(std::string_view html) {
    std::string resultat;
    std::size_t caracteres = 0;
    bool dans_balise = false;
    bool blanc_en_attente = false;
    for (std::size_t i = 0; i < html.size();) {
        const auto [cp, n] = text::code_point_at(html, i);
        const std::string_view octets = html.substr(i, n);
        i += n;
        if (dans_balise) {
            dans_balise = cp != '>';
            continue;
        }
        if (cp == '<') {
            dans_balise = true;
            continue;
        }
        if (cp == '>')
            continue;
        if (text::is_white_space(cp)) {
            // White space before any text is dropped, and a run becomes one pending space that is
            // written only before the next visible character, so none is left at the end.
            blanc_en_attente = !resultat.empty();
            continue;
        }
        if (blanc_en_attente) {
            // The pending space counts: 60 characters, a space and one more give the 60 and then
            // the ellipsis.
            if (++caracteres > 60)
                return resultat + "\u2026";
            resultat += ' ';
            blanc_en_attente = false;
        }
        if (++caracteres > 60)
            return resultat + "\u2026";
        resultat += octets;
    }
    return resultat;
}

} // namespace ormelis::designer
