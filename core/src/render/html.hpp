#pragma once

#include <optional>
#include <string>
#include <string_view>

// The small pieces every drawing is made of: escaped text, style declarations, percentages of
// the A4 page. Everything appends to the caller's string, since a page is one string grown from
// start to end; the returning forms are there for callers that want a value.
namespace ormelis::render {

inline constexpr double page_width_mm = 210;
inline constexpr double page_height_mm = 297;

// Ampersand, angle brackets, double quote and apostrophe as entities ("&#x27;" for the last).
void append_escaped(std::string& out, std::string_view text);
std::string escape_html(std::string_view text);

// An ordered list of style declarations, kept joined ("left:10%;top:5%") so that building one
// costs no allocation per declaration. Values go in raw: the whole list is escaped once, when it
// becomes an attribute.
class CssDeclarations {
public:
    // Starts a declaration and returns the text to append its value to.
    std::string& open(std::string_view property) {
        if (!text_.empty())
            text_ += ';';
        text_ += property;
        text_ += ':';
        return text_;
    }
    bool empty() const { return text_.empty(); }
    // The declarations joined by semicolons, not escaped.
    std::string_view joined() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

CssDeclarations& css_declaration(CssDeclarations& list, std::string_view property,
                                 std::string_view value);
// As `css_declaration` when the value is there; nothing otherwise.
CssDeclarations& push_css_opt(CssDeclarations& list, std::string_view property,
                              const std::optional<std::string>& value);

// The script text of a number (`js_number_to_string`), appended; gives `out` back.
std::string& append_number(std::string& out, double value);

// ` style="…"` with the declarations escaped as a whole, or nothing for an empty list.
void append_style_attr(std::string& out, const CssDeclarations& list);
std::string style_attr(const CssDeclarations& list);

// (length / base) × 100 followed by "%": dividing first, so 15 mm of 210 is 7.142857142857142%.
std::string& append_pct_of_page(std::string& out, double length_mm, double base_mm);
std::string pct_of_page(double length_mm, double base_mm);

// A number setting with no default: its script text, or "undefined" when it is absent.
std::string& append_optional_number(std::string& out, std::optional<double> value);
// A text setting with no default: itself, or "undefined" when it is absent.
std::string& append_optional_text(std::string& out, const std::optional<std::string>& value);

// A border is hidden only by the explicit style "none".
bool border_is_visible(const std::optional<std::string>& border_style);

} // namespace ormelis::render
