#pragma once

// One input of the renderer's fuzz target, shared by the fuzzer and by the test that replays the
// inputs it kept. The text is a template and a piece, split at the first NUL byte (without one,
// the whole text serves as both). Whatever reads, renders: a template (or a bare array of
// elements) that reads is drawn page by page over the piece's render data, or over an empty
// piece when the piece does not read.

#include "build_render_data.hpp"
#include "kinds/element.hpp"
#include "kinds/element_writer.hpp"
#include "kinds/template.hpp"
#include "piece_data.hpp"
#include "render/page.hpp"
#include "render_data.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"
#include <cstdint>
#include <string_view>
#include <vector>

namespace ormelis::fuzz {

namespace detail {

inline const json::Value* member(const json::Value& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto& map = object.get_ref<const json::Value::object_t&>();
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

inline std::optional<donnees::RowRange> row_range(const json::Value& value) {
    const json::Value* start = member(value, "start");
    const json::Value* end = member(value, "end");
    if (start == nullptr || end == nullptr || !start->is_number_unsigned() ||
        !end->is_number_unsigned())
        return std::nullopt;
    return donnees::RowRange{start->get<std::uint64_t>(), end->get<std::uint64_t>()};
}

inline std::string text_of(const json::Value* value) {
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// The facts the print press sets on a page's render data and no piece member carries: taken here
// from members of the piece's text of the same names, so that the fuzzer reaches them too.
inline void add_page_facts(donnees::RenderData& data, const json::Value& piece) {
    if (const json::Value* v = member(piece, "isLastChunk"); v && v->is_boolean())
        data.is_last_chunk = v->get<bool>();
    if (const json::Value* v = member(piece, "isContinuation"); v && v->is_boolean())
        data.is_continuation = v->get<bool>();
    if (const json::Value* v = member(piece, "totalsRowRange"))
        data.totals_row_range = row_range(*v);
    if (const json::Value* v = member(piece, "elementContentRanges"); v && v->is_object()) {
        data.element_content_ranges.emplace();
        for (const auto& [id, range] : v->items())
            if (auto r = row_range(range))
                data.element_content_ranges->emplace(id, *r);
    }
    if (const json::Value* v = member(piece, "levelSummary"); v && v->is_array()) {
        data.level_summary.emplace();
        for (const json::Value& row : *v)
            data.level_summary->push_back({text_of(member(row, "title")),
                                           text_of(member(row, "ht")), text_of(member(row, "tva")),
                                           text_of(member(row, "ttc"))});
    }
    if (const json::Value* v = member(piece, "templateBlockItems"); v && v->is_object()) {
        data.template_block_items.emplace();
        for (const auto& [id, list] : v->items()) {
            if (!list.is_array())
                continue;
            auto& items = (*data.template_block_items)[id];
            for (const json::Value& value : list)
                if (auto item = kinds::read_attestation_item(value))
                    items.push_back(std::move(*item));
        }
    }
}

} // namespace detail

// Never fails and returns nothing: a fault shows as a crash, a hang or a sanitizer report.
inline void render_input(std::string_view input) {
    const std::size_t nul = input.find('\0');
    const std::string_view template_text = input.substr(0, nul);
    const std::string_view piece_text =
        nul == std::string_view::npos ? input : input.substr(nul + 1);

    // The designer's form, and each element written back as the designer saves it.
    {
        json::TextReader reader(template_text);
        if (auto entree = kinds::read_template_entree(reader))
            for (const kinds::PageEntree& page : entree->pages)
                for (const kinds::TemplateElement& element : page.elements)
                    (void)kinds::serialize_element(element);
    }

    // A whole template; or, so that short inputs reach the drawings, a bare array of elements
    // drawn as one page under a plain theme.
    std::vector<kinds::TemplatePage> pages;
    kinds::ThemeConfig theme{"1f3a5f", "4a6fa5", "c2410c", "1f2937", "f3f4f6", "Barlow",
                             9,        10,       10,       10,       10};
    json::TextReader reader(template_text);
    if (auto model = kinds::read_template_text(reader); model && reader.finish()) {
        pages = std::move(model->pages);
        theme = std::move(model->theme_config);
    } else {
        json::TextReader elements_reader(template_text);
        auto elements = kinds::read_template_elements_text(elements_reader);
        if (!elements || !elements_reader.finish())
            return;
        pages.emplace_back().elements = std::move(*elements);
    }

    // Both readers of a piece: from its text, and from a value tree (a fetched document's data).
    donnees::BuildParams params;
    if (auto read = json::from_text<donnees::BuildParams>(piece_text))
        params = std::move(*read);
    json::Value piece_value;
    if (auto piece = json::parse(piece_text)) {
        piece_value = std::move(*piece);
        (void)donnees::read_build_params_value(piece_value);
    }
    donnees::RenderData data = donnees::build_render_data(params);
    detail::add_page_facts(data, piece_value);
    for (const kinds::TemplatePage& page : pages)
        (void)render::render_page(page.elements, theme, data);
}

} // namespace ormelis::fuzz
