#include "render/variables.hpp"

#include "format.hpp"
#include "json/sink.hpp"
#include "render/html.hpp"

namespace ormelis::render {

namespace {

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    std::string out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + placeholder.size();
    }
    out.append(text, from);
    text = std::move(out);
}

// The span's own escaping writes the apostrophe as "&#39;", unlike `escape_html`.
void append_span_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
}

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

const json::Value* lookup_path(const json::Value& root, std::string_view path) {
    const json::Value* current = &root;
    while (true) {
        const std::size_t dot = path.find('.');
        const std::string_view piece = path.substr(0, dot);
        if (!current->is_object())
            return nullptr;
        const auto& object = current->get_ref<const json::Value::object_t&>();
        const auto it = object.find(piece);
        if (it == object.end())
            return nullptr;
        current = &it->second;
        if (dot == std::string_view::npos)
            return current;
        path.remove_prefix(dot + 1);
    }
}

std::string value_text(const json::Value* value) {
    if (value == nullptr || value->is_null())
        return {};
    if (value->is_boolean())
        return value->get<bool>() ? "true" : "false";
    if (value->is_number())
        return donnees::js_number_to_string(value->get<double>());
    if (value->is_string())
        return value->get<std::string>();
    return json::write_compact(*value);
}

} // namespace

std::string substitute_variables(std::string_view text, std::span<const Variable> variables,
                                 ValueEscape escape) {
    std::string out(text);
    std::string escaped;
    for (const Variable& variable : variables) {
        if (out.find(variable.placeholder) == std::string::npos)
            continue;
        std::string_view value = variable.value ? std::string_view(*variable.value) : "";
        if (escape == ValueEscape::Html) {
            escaped.clear();
            append_escaped(escaped, value);
            value = escaped;
        }
        replace_all(out, variable.placeholder, value);
    }
    return out;
}

std::string fill_data_variable_spans(std::string_view html, const json::Value& render_data) {
    constexpr std::string_view open_tag = "<span";
    constexpr std::string_view attribute = "data-variable=\"";
    constexpr std::string_view close_tag = "</span>";

    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0; // html[copied, …) is not yet in `out`
    std::size_t scan = 0;
    while (true) {
        const std::size_t start = html.find(open_tag, scan);
        if (start == std::string_view::npos)
            break;
        scan = start + open_tag.size();

        std::size_t p = scan;
        while (p < html.size() && is_ascii_space(html[p]))
            ++p;
        if (p == scan || html.substr(p, attribute.size()) != attribute)
            continue;
        const std::size_t path_begin = p + attribute.size();
        const std::size_t path_end = html.find('"', path_begin);
        if (path_end == std::string_view::npos || path_end == path_begin)
            continue;
        const std::size_t tag_end = html.find('>', path_end + 1);
        if (tag_end == std::string_view::npos)
            continue;
        const std::size_t close = html.find(close_tag, tag_end + 1);
        if (close == std::string_view::npos)
            continue;

        out.append(html, copied, start - copied);
        out += "<span class=\"font-medium\">";
        append_span_escaped(
            out, value_text(lookup_path(render_data, html.substr(path_begin, path_end - path_begin))));
        out += "</span>";
        copied = scan = close + close_tag.size();
    }
    out.append(html, copied);
    return out;
}

} // namespace ormelis::render
