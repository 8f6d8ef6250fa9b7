#pragma once

// Reading rendered HTML back in tests: find an element by its test id or tag, read its
// attributes, split its style into ordered declarations. It reads the renderer's own output
// (double-quoted attributes, no comments), not HTML at large.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormelis::essai {

inline std::string unescape_html(std::string_view text) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
        {"&quot;", '"'}, {"&#x27;", '\''}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == '&')
            for (const auto& [entity, c] : entities)
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    matched = true;
                    break;
                }
        if (!matched)
            out += text[i++];
    }
    return out;
}

using Declarations = std::vector<std::pair<std::string, std::string>>;

// "a:b;c:d" (unescaped) as ordered (property, value) pairs, split at each declaration's first
// colon.
inline Declarations split_style(std::string_view style) {
    Declarations out;
    while (!style.empty()) {
        const std::size_t semi = style.find(';');
        const std::string_view decl = style.substr(0, semi);
        const std::size_t colon = decl.find(':');
        out.emplace_back(std::string(decl.substr(0, colon)),
                         colon == std::string_view::npos ? std::string()
                                                         : std::string(decl.substr(colon + 1)));
        if (semi == std::string_view::npos)
            break;
        style.remove_prefix(semi + 1);
    }
    return out;
}

// One start tag of the text, with its place and, once closed, its inner HTML.
struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // values unescaped
    std::size_t begin = 0;                                       // the '<'
    std::size_t end = 0;                                         // after the '>'
    std::string inner;                                           // up to the matching close tag

    std::optional<std::string> attr(std::string_view attribute) const {
        for (const auto& [name_, value] : attributes)
            if (name_ == attribute)
                return value;
        return std::nullopt;
    }
    bool has(std::string_view attribute) const { return attr(attribute).has_value(); }
    Declarations style() const { return split_style(attr("style").value_or("")); }
    // The value of one declaration of the style, or nothing.
    std::optional<std::string> css(std::string_view property) const {
        for (auto& [p, v] : style())
            if (p == property)
                return v;
        return std::nullopt;
    }
    std::vector<std::string> style_properties() const {
        std::vector<std::string> out;
        for (auto& [p, v] : style())
            out.push_back(p);
        return out;
    }
};

namespace detail {

inline std::optional<Tag> parse_start_tag(std::string_view html, std::size_t at) {
    if (at >= html.size() || html[at] != '<' || at + 1 >= html.size() || html[at + 1] == '/')
        return std::nullopt;
    Tag tag;
    tag.begin = at;
    std::size_t p = at + 1;
    while (p < html.size() && html[p] != ' ' && html[p] != '>' && html[p] != '/')
        tag.name += html[p++];
    while (p < html.size()) {
        while (p < html.size() && html[p] == ' ')
            ++p;
        if (p >= html.size())
            return std::nullopt;
        if (html[p] == '>' || html.substr(p, 2) == "/>") {
            tag.end = p + (html[p] == '>' ? 1 : 2);
            break;
        }
        std::string name;
        while (p < html.size() && html[p] != '=' && html[p] != ' ' && html[p] != '>')
            name += html[p++];
        std::string value;
        if (p < html.size() && html[p] == '=' && p + 1 < html.size() && html[p + 1] == '"') {
            const std::size_t close = html.find('"', p + 2);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = unescape_html(html.substr(p + 2, close - p - 2));
            p = close + 1;
        }
        tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    // The inner HTML: up to the close tag that balances the start tag's name.
    if (tag.name != "img" && tag.name != "br" && html[tag.end - 2] != '/') {
        const std::string open = "<" + tag.name;
        const std::string close = "</" + tag.name + ">";
        int depth = 1;
        std::size_t q = tag.end;
        while (depth > 0) {
            const std::size_t next_close = html.find(close, q);
            if (next_close == std::string_view::npos)
                break;
            std::size_t next_open = html.find(open, q);
            // "<td" must not count "<tdx"; names end at a blank or '>'.
            while (next_open != std::string_view::npos && next_open < next_close) {
                const char after = html[next_open + open.size()];
                if (after == ' ' || after == '>')
                    break;
                next_open = html.find(open, next_open + 1);
            }
            if (next_open != std::string_view::npos && next_open < next_close) {
                ++depth;
                q = next_open + open.size();
            } else {
                if (--depth == 0)
                    tag.inner = std::string(html.substr(tag.end, next_close - tag.end));
                q = next_close + close.size();
            }
        }
    }
    return tag;
}

} // namespace detail

// Every start tag, in document order.
inline std::vector<Tag> all_tags(std::string_view html) {
    std::vector<Tag> out;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1))
        if (auto tag = detail::parse_start_tag(html, at))
            out.push_back(std::move(*tag));
    return out;
}

inline std::vector<Tag> tags_named(std::string_view html, std::string_view name) {
    std::vector<Tag> out;
    for (Tag& tag : all_tags(html))
        if (tag.name == name)
            out.push_back(std::move(tag));
    return out;
}

inline std::vector<Tag> tags_with(std::string_view html, std::string_view attribute,
                                  std::string_view value) {
    std::vector<Tag> out;
    for (Tag& tag : all_tags(html))
        if (tag.attr(attribute) == value)
            out.push_back(std::move(tag));
    return out;
}

// The `nth` element (from 0) whose data-testid is `test_id`.
inline std::optional<Tag> find_by_testid(std::string_view html, std::string_view test_id,
                                         std::size_t nth = 0) {
    auto found = tags_with(html, "data-testid", test_id);
    if (nth >= found.size())
        return std::nullopt;
    return std::move(found[nth]);
}

inline std::size_t count_of(std::string_view text, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

} // namespace ormelis::essai
