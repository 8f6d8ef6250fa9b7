#pragma once

#include <string>
#include <string_view>

namespace ormelis::essai {

// The expected texts of the French formats, written readably: "_" stands for U+202F (the narrow
// no-break space between thousands) and "~" for U+00A0 (the no-break space before a unit).
inline std::string fr(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '_')
            out += "\u202F";
        else if (c == '~')
            out += "\u00A0";
        else
            out += c;
    }
    return out;
}

} // namespace ormelis::essai
