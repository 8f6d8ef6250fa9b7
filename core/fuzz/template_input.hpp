#pragma once

// One input of the readers' fuzz target, shared by the fuzzer and by the test that replays the
// inputs it kept. The text is read every way the program reads a template or a piece: the print
// form of a template, its pages and its theme, from text and from a value tree; the designer's
// form; a page's elements; a piece's data from text and from a value tree. Two properties hold:
// - the two paths agree: what reads from text reads the same from its value tree (the tree only
//   forgives more, a key given twice);
// - whatever reads is written, read again and written again to the same result, in the value
//   form and in both text layouts.

#include "kinds/element.hpp"
#include "kinds/element_writer.hpp"
#include "kinds/template.hpp"
#include "piece_data.hpp"
#include "verdict.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/sink.hpp"
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::fuzz {

namespace detail {

inline constexpr json::Layout layouts[] = {json::Layout::Compact, json::Layout::Indented};

inline std::string reading_error(std::string_view what, const json::Error& error) {
    return std::string(what) + ": " + error.to_string();
}

// A record written, read back with `read_value` and `read_text`, and written again.
template <class T, class ReadValue, class ReadText>
Verdict round_trip(std::string_view what, const T& record, ReadValue read_value,
                   ReadText read_text) {
    const json::Value written = json::to_value(record);
    auto again = read_value(written);
    if (!again)
        return reading_error(std::string(what) + " written as a value does not read back",
                             again.error());
    if (!(*again == record))
        return std::string(what) + " written as a value reads back otherwise";
    if (json::to_value(*again) != written)
        return std::string(what) + " written as a value, read and written again, differs";
    for (const json::Layout layout : layouts) {
        const std::string text = json::to_text(record, layout);
        json::TextReader reader(text);
        auto from_text = read_text(reader);
        if (from_text) {
            if (auto end = reader.finish(); !end)
                from_text = std::unexpected(std::move(end).error());
        }
        if (!from_text)
            return reading_error(std::string(what) + " written as text does not read back",
                                 from_text.error());
        if (!(*from_text == record))
            return std::string(what) + " written as text reads back otherwise";
        if (json::to_text(*from_text, layout) != text)
            return std::string(what) + " written as text, read and written again, differs";
    }
    return std::nullopt;
}

// The same record from text and from the value tree of that text.
template <class T, class ReadValue, class ReadText>
Verdict both_paths(std::string_view what, std::string_view text, const json::Value* value,
                   ReadValue read_value, ReadText read_text) {
    json::TextReader reader(text);
    auto from_text = read_text(reader);
    const bool text_reads = from_text && reader.finish();
    if (value == nullptr)
        return text_reads ? std::string(what) + " reads from text that is not one JSON value"
                          : Verdict();
    auto from_value = read_value(*value);
    if (text_reads) {
        if (!from_value)
            return reading_error(std::string(what) + " reads from text, not from its value tree",
                                 from_value.error());
        if (!(*from_value == *from_text))
            return std::string(what) + " reads otherwise from text and from its value tree";
    }
    if (!from_value)
        return std::nullopt;
    return round_trip(what, *from_value, read_value, read_text);
}

inline Verdict elements_round_trip(const std::vector<kinds::TemplateElement>& elements) {
    for (const kinds::TemplateElement& element : elements) {
        const json::Value value = kinds::serialize_element(element);
        auto again = kinds::parse_template_element(value);
        if (!again)
            return reading_error("a saved element does not read back", again.error());
        if (!(*again == element))
            return "a saved element reads back otherwise";
        if (kinds::serialize_element(*again) != value)
            return "a saved element, read and saved again, differs";
    }
    return std::nullopt;
}

inline const json::Value* member(const json::Value* object, std::string_view key) {
    return object != nullptr ? json::member(*object, key) : nullptr;
}

} // namespace detail

inline Verdict template_input(std::string_view text) {
    auto parsed = json::parse(text);
    const json::Value* value = parsed ? &*parsed : nullptr;

    // The print form, whole and in parts.
    if (auto v = detail::both_paths<kinds::Template>(
            "template", text, value, kinds::read_template_value, kinds::read_template_text))
        return v;
    if (auto v = detail::both_paths<std::vector<kinds::TemplatePage>>(
            "pages", text, value, kinds::read_template_page, kinds::read_template_page_text))
        return v;
    if (auto v = detail::both_paths<kinds::ThemeConfig>(
            "theme", text, value, kinds::read_theme_config_value, kinds::read_theme_config))
        return v;
    // The parts where a template holds them, read from the tree alone.
    if (const json::Value* pages = detail::member(value, "pages"))
        if (auto read = kinds::read_template_page(*pages))
            if (auto v = detail::round_trip("pages of a template", *read, kinds::read_template_page,
                                            kinds::read_template_page_text))
                return v;
    if (const json::Value* theme = detail::member(value, "themeConfig"))
        if (auto read = kinds::read_theme_config_value(*theme))
            if (auto v =
                    detail::round_trip("theme of a template", *read, kinds::read_theme_config_value,
                                       kinds::read_theme_config))
                return v;

    // A page's elements.
    auto read_elements = [](const json::Value& v) { return kinds::read_template_elements(v); };
    if (auto v = detail::both_paths<std::vector<kinds::TemplateElement>>(
            "elements", text, value, read_elements, kinds::read_template_elements_text))
        return v;
    if (value != nullptr)
        if (auto elements = kinds::read_template_elements(*value))
            if (auto v = detail::elements_round_trip(*elements))
                return v;

    // The designer's form: text only, its elements saved one by one as the designer saves them.
    if (auto entree = json::from_text<kinds::TemplateEntree>(text)) {
        auto read_value = [](const json::Value& v) {
            return json::from_value<kinds::TemplateEntree>(v);
        };
        if (auto v = detail::round_trip("designer template", *entree, read_value,
                                        kinds::read_template_entree))
            return v;
        for (const kinds::PageEntree& page : entree->pages)
            if (auto v = detail::elements_round_trip(page.elements))
                return v;
    }

    // A piece's data. Its record has no equality of its own: two readings are the same when
    // they write the same.
    {
        auto from_text = json::from_text<donnees::BuildParams>(text);
        if (from_text && value == nullptr)
            return "piece reads from text that is not one JSON value";
        if (value == nullptr)
            return std::nullopt;
        auto from_value = donnees::read_build_params_value(*value);
        if (from_text) {
            if (!from_value)
                return detail::reading_error("piece reads from text, not from its value tree",
                                             from_value.error());
            if (json::to_value(*from_text) != json::to_value(*from_value))
                return "piece reads otherwise from text and from its value tree";
        }
        if (from_value) {
            const json::Value written = json::to_value(*from_value);
            auto again = donnees::read_build_params_value(written);
            if (!again)
                return detail::reading_error("piece written as a value does not read back",
                                             again.error());
            if (json::to_value(*again) != written)
                return "piece written as a value, read and written again, differs";
            for (const json::Layout layout : detail::layouts) {
                const std::string piece_text = json::to_text(*from_value, layout);
                auto back = json::from_text<donnees::BuildParams>(piece_text);
                if (!back)
                    return detail::reading_error("piece written as text does not read back",
                                                 back.error());
                if (json::to_text(*back, layout) != piece_text)
                    return "piece written as text, read and written again, differs";
            }
        }
    }
    return std::nullopt;
}

} // namespace ormelis::fuzz
