/*
 * Resolves template references to the piece's data. variable_values builds the fixed table of
 * placeholders with this page's values, deriving a few combined texts from the project and contact
 * blocks. apply_variables and substitute_variables replace placeholders in plain or rich text,
 * escaping the values for HTML when asked. replace_variable_spans scans rich-text HTML for
 * data-variable spans and swaps each one for a styled span whose text comes from a callback.
 * fill_data_variable_spans feeds it the values found by path in a JSON value, turned into text by
 * json_value_text.
 */
#include "render/variables.hpp"

#include "format.hpp"
#include "render/html.hpp"
#include "render/json_path.hpp"
#include "text/unicode.hpp"

#include "json/sink.hpp"
#include <fmt/format.h>

namespace ormelis::render {

namespace {

// Copies the text between matches, and the value at each match, into a fresh string, resuming the
// search after each match, so text brought in by the value is not searched again in this call:
// replacing "{{a}}" by "x" in "1{{a}}2{{a}}" gives "1x2x".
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
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
}

// The whitespace allowed between `<span` and the attribute; vertical tab is not in the set.
bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view text_or_empty(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

// The non-empty ones of the two texts, joined by `separator`.
std::string join_non_empty(std::string_view a, std::string_view b, std::string_view separator) {
    std::string out(a);
    if (!a.empty() && !b.empty())
        out += separator;
    out += b;
    return out;
}

// Turns the empty text into no value, so a join of absent parts yields no value rather than an
// empty string.
std::optional<std::string> non_empty(std::string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> project_operation(const donnees::ProjectRenderData& project) {
    // Absent only when code and name are both absent or empty; otherwise the result is the trimmed
    // "(code) name": code "P12" alone gives "(P12)", and a name "N" alone gives "() N".
    if (!has_text(project.code) && !has_text(project.name))
        return std::nullopt;
    const std::string text =
        fmt::format("({}) {}", text_or_empty(project.code), text_or_empty(project.name));
    return std::string(text::trim_white_space(text));
}

// Address "A", postal code "P" and city "C" give "A, P C"; the city alone gives "C"; all three
// missing gives no value.
std::optional<std::string> project_full_address(const donnees::ProjectRenderData& project) {
    const std::string place =
        join_non_empty(text_or_empty(project.postal_code), text_or_empty(project.city), " ");
    return non_empty(join_non_empty(text_or_empty(project.address), place, ", "));
}

std::optional<std::string> contact_full_name(const donnees::ContactRenderData& contact) {
    // A full name that is present wins even when empty, since only its presence is tested;
    // otherwise the first and last names are joined by a space.
    if (contact.full_name)
        return contact.full_name;
    return non_empty(
        join_non_empty(text_or_empty(contact.first_name), text_or_empty(contact.last_name), " "));
}

} // namespace

VariableValues variable_values(const donnees::RenderData& data) {
    const donnees::DocumentRenderData& d = data.document;
    // Without a project or contact block, every placeholder that reads it gets no value and is
    // replaced by the empty text.
    const auto* project = data.project ? &*data.project : nullptr;
    const auto* contact = data.contact ? &*data.contact : nullptr;
    // Takes a pointer to member so one lambda serves every optional text of the block; the value
    // is copied out.
    const auto of_project = [&](std::optional<std::string> donnees::ProjectRenderData::*member) {
        return project ? project->*member : std::nullopt;
    };
    const auto of_contact = [&](std::optional<std::string> donnees::ContactRenderData::*member) {
        return contact ? contact->*member : std::nullopt;
    };
    using P = donnees::ProjectRenderData;
    using C = donnees::ContactRenderData;

    std::optional<std::string> page_number;
    // No count gives no value: a total of 0 leaves the page placeholder empty, while page 2 of 5
    // gives "2 / 5".
    if (data.total_pages >= 1)
        page_number = fmt::format("{} / {}", data.page_number, data.total_pages);

    // The list holds exactly variable_count entries: more would not compile, and fewer would leave
    // trailing entries with an empty placeholder. Two placeholders can share a source, as
    // document.amountHT and totaux.ht both read amount_ht. The order here is the order of
    // substitution.
    return VariableValues{{
        {"{{document.date}}", d.date},
        {"{{document.validityDate}}", d.validity_date},
        {"{{document.validityLabel}}", d.validity_label},
        {"{{document.code}}", d.code},
        {"{{document.manager}}", d.manager},
        {"{{document.sender}}", d.sender},
        {"{{document.paymentDelay}}", d.payment_delay},
        {"{{document.clientReference}}", d.client_reference},
        {"{{document.originalInvoiceCode}}", d.original_invoice_code},
        {"{{document.originalInvoiceDate}}", d.original_invoice_date},
        {"{{document.amountHT}}", d.amount_ht},
        {"{{document.amountTTC}}", d.amount_ttc},
        {"{{totaux.cumulativeAdvancementHT}}", d.amount_cumulative_advancement_ht},
        {"{{totaux.previousAdvancementHT}}", d.amount_previous_advancement_ht},
        {"{{totaux.advancementHT}}", d.amount_advancement_ht},
        {"{{totaux.advancementTVA}}", d.amount_advancement_tva},
        {"{{totaux.advancementTTC}}", d.amount_advancement_ttc},
        {"{{totaux.advanceHT}}", d.amount_advance_ht},
        {"{{totaux.advanceTTC}}", d.amount_advance_ttc},
        {"{{totaux.advanceTVA}}", d.amount_advance_tva},
        {"{{totaux.advanceLabel}}", d.advance_label},
        {"{{totaux.revisionHT}}", d.amount_revision_ht},
        {"{{totaux.revisionTVA}}", d.amount_revision_tva},
        {"{{totaux.cautionsTotal}}", d.amount_cautions_total},
        {"{{totaux.revisionTTC}}", d.amount_revision_ttc},
        {"{{revision.indexName}}", d.revision_index_name},
        {"{{revision.formula}}", d.revision_formula},
        {"{{revision.coefficient}}", d.revision_coefficient},
        {"{{revision.indexInitial}}", d.revision_index_initial},
        {"{{revision.indexInitialMonth}}", d.revision_index_initial_month},
        {"{{revision.indexFinal}}", d.revision_index_final},
        {"{{revision.indexFinalMonth}}", d.revision_index_final_month},
        {"{{revision.criterion}}", d.revision_criterion},
        {"{{totaux.ht}}", d.amount_ht},
        {"{{totaux.tva}}", d.amount_tva},
        {"{{totaux.ttc}}", d.amount_ttc},
        {"{{totaux.deductions}}", d.amount_deductions},
        {"{{totaux.directPayments}}", d.amount_direct_payments},
        {"{{totaux.creditNotes}}", d.amount_credit_notes},
        {"{{totaux.warrantyRetention}}", d.amount_warranty_retention},
        {"{{totaux.netToPay}}", d.amount_net_to_pay},
        {"{{totaux.soldeAPayer}}", d.amount_solde_a_payer},
        {"{{project.code}}", of_project(&P::code)},
        {"{{project.name}}", of_project(&P::name)},
        {"{{project.operation}}", project ? project_operation(*project) : std::nullopt},
        {"{{project.manager}}", of_project(&P::manager)},
        {"{{project.address}}", of_project(&P::address)},
        {"{{project.fullAddress}}", project ? project_full_address(*project) : std::nullopt},
        {"{{contact.firstName}}", of_contact(&C::first_name)},
        {"{{contact.lastName}}", of_contact(&C::last_name)},
        {"{{contact.fullName}}", contact ? contact_full_name(*contact) : std::nullopt},
        {"{{contact.address}}", of_contact(&C::address)},
        {"{{contact.postalCode}}", of_contact(&C::postal_code)},
        {"{{contact.city}}", of_contact(&C::city)},
        {"{{contact.role}}", of_contact(&C::role)},
        {"{{page.number}}", std::move(page_number)},
    }};
}

std::string apply_variables(std::string_view text, const donnees::RenderData& data,
                            ValueEscape escape) {
    // Every placeholder opens with two braces: a text without them needs no values at all.
    if (text.find("{{") == std::string_view::npos)
        return std::string(text);
    // The table is built only after the brace check passes, once per call.
    const VariableValues values = variable_values(data);
    return substitute_variables(text, values, escape);
}

std::string substitute_variables(std::string_view text, std::span<const Variable> variables,
                                 ValueEscape escape) {
    std::string out(text);
    std::string escaped;
    for (const Variable& variable : variables) {
        // Placeholders that are not in the current text are skipped before any escaping.
        if (out.find(variable.placeholder) == std::string::npos)
            continue;
        std::string_view value = variable.value ? std::string_view(*variable.value) : "";
        if (escape == ValueEscape::Html) {
            // The buffer is reused across pairs and must be cleared, or a value would carry the
            // text of the one before.
            escaped.clear();
            append_escaped(escaped, value);
            value = escaped;
        }
        replace_all(out, variable.placeholder, value);
    }
    return out;
}

std::string json_value_text(const json::Value* value) {
    if (value == nullptr || value->is_null())
        return {};
    if (value->is_boolean())
        return value->get<bool>() ? "true" : "false";
    if (value->is_number())
        return donnees::js_number_to_string(value->get<double>());
    if (value->is_string())
        return value->get<std::string>();
    // Only arrays and objects reach this point.
    return json::write_compact(*value);
}

std::string replace_variable_spans(std::string_view html, std::string_view prefix,
                                   const SpanValueText& text_of) {
    constexpr std::string_view open_tag = "<span";
    constexpr std::string_view attribute = "data-variable=\"";
    constexpr std::string_view close_tag = "</span>";

    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0; // html[copied, …) is not yet in `out`
    // `scan` is where the next `<span` search starts, and it moves past each candidate, even a
    // rejected one; `copied` moves only when a span is replaced.
    std::size_t scan = 0;
    while (true) {
        const std::size_t start = html.find(open_tag, scan);
        if (start == std::string_view::npos)
            break;
        scan = start + open_tag.size();

        std::size_t p = scan;
        while (p < html.size() && is_ascii_space(html[p]))
            ++p;
        // A space must follow `<span`, and data-variable must come first: both `<span class="a"
        // data-variable="x">` and `<spanx` stay as written.
        if (p == scan || html.substr(p, attribute.size()) != attribute)
            continue;
        const std::size_t prefix_begin = p + attribute.size();
        // With prefix "company.", data-variable="company.name" yields the name "name"; any other
        // prefix leaves the span as written.
        if (html.substr(prefix_begin, prefix.size()) != prefix)
            continue;
        const std::size_t name_begin = prefix_begin + prefix.size();
        const std::size_t name_end = html.find('"', name_begin);
        if (name_end == std::string_view::npos || name_end == name_begin)
            continue;
        const std::size_t tag_end = html.find('>', name_end + 1);
        if (tag_end == std::string_view::npos)
            continue;
        // The match ends at the first `</span>` after the opening tag, and everything up to it is
        // dropped.
        const std::size_t close = html.find(close_tag, tag_end + 1);
        if (close == std::string_view::npos)
            continue;

        // Unchanged text since the last replacement goes out first.
        out.append(html, copied, start - copied);
        out += "<span class=\"font-medium\">";
        append_span_escaped(out, text_of(html.substr(name_begin, name_end - name_begin)));
        out += "</span>";
        // Both cursors jump past the closing tag, so the dropped inner text is never scanned for
        // spans.
        copied = scan = close + close_tag.size();
    }
    // This is the tail after the last replacement, or the whole input when nothing matched.
    out.append(html, copied);
    return out;
}

std::string fill_data_variable_spans(std::string_view html, const json::Value& render_data) {
    // An empty prefix makes the whole attribute value the path; whatever the lookup returns, null
    // included, becomes text through json_value_text.
    return replace_variable_spans(html, "", [&render_data](std::string_view path) {
        return json_value_text(lookup_json_path(render_data, path));
    });
}

} // namespace ormelis::render
