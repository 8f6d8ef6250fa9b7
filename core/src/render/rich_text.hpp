#pragma once

#include <string>
#include <string_view>

// Household rich text (text blocks, first-page content, table cells, form paragraphs) is HTML
// that no one has checked: an unclosed comment, textarea or table, a stray end tag or a
// <plaintext> in it takes whatever follows in the same markup. Inline, it is written raw into its
// holder, as the page is described. Held, it stays out of the page's markup, escaped into an
// attribute of its holder, and the page that shows the sheet parses each one on its own as its
// holder's content: no fragment can reach past its own box.
namespace ormelis::render {

enum class RichText : unsigned char {
    Inline,
    Held,
};

// The attribute of a holder that carries its rich text, held.
inline constexpr std::string_view held_html_attribute = "data-html-foyer";

// Ends the holder's opening tag, which the caller has written up to its ">", and writes `html`
// as its content (Inline) or as its held attribute (Held; nothing for an empty text). The caller
// then closes the holder.
void append_rich_text(std::string& out, std::string_view html, RichText mode);

} // namespace ormelis::render
