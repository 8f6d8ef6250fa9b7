// The one-line text preview of some HTML, on a table of cases: tags, white space, the length
// limit counted in characters.

#include "designer/apercu_html.hpp"

#include <gtest/gtest.h>
#include <string>

namespace ormelis::designer {
namespace {

TEST(ApercuHtmlTest, UneLigneDeTexte) {
    const std::string soixante(60, 'a');
    struct Cas {
        std::string html;
        std::string attendu;
    };
    const Cas cas[] = {
        {"<p><b>Bonjour</b>   le\n\tmonde</p>", "Bonjour le monde"},
        {"  a\u00a0\u00a0b  ", "a b"},
        {"x > y &amp; z", "x y &amp; z"},
        {"<a href='>'>lien</a>", "'lien"}, // the tag ends at the first ">"
        {soixante, soixante},
        {soixante + "b", soixante + "\u2026"},
        {std::string(59, 'a') + " b", std::string(59, 'a') + " \u2026"},
        {"é" + std::string(60, 'e'), "é" + std::string(59, 'e') + "\u2026"},
        {"<br/>", ""},
        // Broken UTF-8 is kept as it is: a cut sequence does not take the "<" after it, and a
        // stray byte is not the no-break space of its value.
        {"\xC3<b>x</b>", "\xC3x"},
        {"a\xA0"
         "b",
         "a\xA0"
         "b"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(apercu_html(c.html), c.attendu) << c.html;
}

} // namespace
} // namespace ormelis::designer
