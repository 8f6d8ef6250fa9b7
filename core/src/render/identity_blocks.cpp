/*
 * Draws the logo and the company, client and site blocks from the render context's data. The
 * company and client blocks each build three arrays over the same keys: show flags, default labels
 * and value pointers. The flags and labels are merged with the element's variable mappings by
 * merge_variable_mappings. party_info_lines then turns the merged rows and the values into lines,
 * which append_styled_block_div writes under one style. The site block reads the order first and
 * the project second, and draws the site address apart from the table that holds its other rows.
 */
#include "render/identity_blocks.hpp"

#include "render/html.hpp"
#include "render/variable_rows.hpp"
#include "render/variables.hpp"

namespace ormelis::render {

namespace {

// Present and not empty: the value itself; otherwise nothing.
const std::string* text_of(const std::optional<std::string>& text) {
    // Lets callers test and read an optional text in one step. The pointer points into the
    // optional and stays valid only while the optional lives.
    return has_text(text) ? &*text : nullptr;
}

// The value is written as given, so callers escape it beforehand; only the label is escaped here.
void append_site_row(std::string& out, std::string_view label, std::string_view escaped_value) {
    out += "<tr><td class=\"text-gray-500 pr-2 py-0.5 whitespace-nowrap align-top\">";
    append_escaped(out, label);
    out += " :</td><td>";
    out += escaped_value;
    out += "</td></tr>";
}

// The order's site address wins when it has text. Otherwise the project's parts are joined as
// street, a newline, then postal code and city separated by a space. A street "S", postal code "P"
// and city "C" give "S\nP C", and each empty part drops out together with its separator.
std::string site_address(const donnees::RenderData& data) {
    if (data.order && has_text(data.order->site_address))
        return *data.order->site_address;
    if (data.project) {
        const auto& p = *data.project;
        std::string place;
        if (const std::string* code = text_of(p.postal_code))
            place = *code;
        if (const std::string* city = text_of(p.city)) {
            if (!place.empty())
                place += ' ';
            place += *city;
        }
        std::string address;
        if (const std::string* street = text_of(p.address))
            address = *street;
        if (!address.empty() && !place.empty())
            address += '\n';
        address += place;
        // A project whose parts are all empty falls through to the placeholder instead of
        // returning an empty text.
        if (!address.empty())
            return address;
    }
    return "Non renseignée";
}

} // namespace

void append_styled_block_div(std::string& out, std::string_view test_id,
                             std::optional<double> font_size,
                             const std::optional<std::string>& color,
                             const std::optional<std::string>& align, std::string_view font_family,
                             std::span<const std::string> lines) {
    CssDeclarations style;
    // The unit and the hash are written before the value is known, so an absent size or colour
    // yields "font-size:undefinedpx" or "color:#undefined".
    append_optional_number(style.open("font-size"), font_size) += "px";
    append_optional_text(style.open("color") += '#', color);
    append_optional_text(style.open("text-align"), align);
    css_declaration(style, "font-family", font_family);
    css_declaration(style, "line-height", "1.4");

    out += "<div data-testid=\"";
    out += test_id;
    out += '"';
    append_style_attr(out, style);
    out += '>';
    bool first = true;
    for (const std::string& line : lines) {
        // The first line is bold whatever it holds: the address when the name is hidden.
        out += first ? "<div class=\"font-semibold\">" : "<div class=\"\">";
        append_escaped(out, line);
        out += "</div>";
        first = false;
    }
    out += "</div>";
}

void append_logo(std::string& out, const RenderContext& context) {
    // Only a URL with text gives an image, and the URL is escaped because it lands inside an
    // attribute. Otherwise a grey box labelled LOGO is drawn.
    if (const std::string* url = text_of(context.data.company.logo_url)) {
        out += "<img data-testid=\"RenderLogo\" src=\"";
        append_escaped(out, *url);
        out += "\" alt=\"Logo\" class=\"size-full object-contain\"/>";
        return;
    }
    out += "<div class=\"flex size-full items-center justify-center rounded bg-gray-100\"><span "
           "class=\"text-[8px] text-gray-400\">LOGO</span></div>";
}

void append_company_info(std::string& out, const kinds::CompanyInfoSettings& s,
                         const RenderContext& context) {
    // Postal code and city have no flags of their own: both follow the address setting, and every
    // flag defaults to shown.
    const bool show_address = s.show_address.value_or(true);
    const ShowFlag flags[] = {
        {"name", s.show_name.value_or(true)},
        {"address", show_address},
        {"postalCode", show_address},
        {"city", show_address},
        {"phone", s.show_phone.value_or(true)},
        {"email", s.show_email.value_or(true)},
        {"siret", s.show_siret.value_or(true)},
        {"vatNumber", s.show_vat_number.value_or(true)},
        {"capital", s.show_capital.value_or(true)},
        {"rcs", s.show_rcs.value_or(true)},
    };
    // Uses the same ten keys in the same order as `flags` and `values`. An empty label gives that
    // field no default label.
    static constexpr DefaultLabel defaults[] = {
        {"name", ""},           {"address", ""},    {"postalCode", ""}, {"city", ""},
        {"phone", "Tél."},      {"email", "Email"}, {"siret", "SIRET"}, {"vatNumber", "TVA"},
        {"capital", "Capital"}, {"rcs", ""},
    };
    const auto& c = context.data.company;
    const KeyedValue values[] = {
        {"name", &c.name},   {"address", &c.address},      {"postalCode", &c.postal_code},
        {"city", &c.city},   {"phone", &c.phone},          {"email", &c.email},
        {"siret", &c.siret}, {"vatNumber", &c.vat_number}, {"capital", &c.capital},
        {"rcs", &c.rcs},
    };
    // The six keys after name and address, handed to party_info_lines apart from them.
    static constexpr std::string_view further[] = {"phone",     "email",   "siret",
                                                   "vatNumber", "capital", "rcs"};
    // The merge sees only keys, labels and flags; the company's values join in only at
    // party_info_lines.
    const auto rows = merge_variable_mappings(s.variable_mappings, defaults, flags);
    const auto lines = party_info_lines(rows, values, further);
    append_styled_block_div(out, "RenderCompanyInfo", s.font_size, s.color, s.align,
                            context.font_family, lines);
}

void append_client_info(std::string& out, const kinds::ClientInfoSettings& s,
                        const RenderContext& context) {
    // Without mappings the client's phone, e-mail, SIREN and VAT number never show.
    const ShowFlag flags[] = {
        {"name", s.show_name.value_or(true)},
        {"address", s.show_address.value_or(true)},
        {"postalCode", s.show_postal_code.value_or(true)},
        {"city", s.show_city.value_or(true)},
        {"phone", false},
        {"email", false},
        {"sirenNumber", false},
        {"vatNumber", false},
    };
    // Eight keys, the same as in `flags` and `values`. Here postal code and city carry flags of
    // their own, unlike in the company block.
    static constexpr DefaultLabel defaults[] = {
        {"name", ""},      {"address", ""},    {"postalCode", ""},       {"city", ""},
        {"phone", "Tél."}, {"email", "Email"}, {"sirenNumber", "SIREN"}, {"vatNumber", "TVA"},
    };
    const auto& c = context.data.client;
    const KeyedValue values[] = {
        {"name", &c.name},
        {"address", &c.address},
        {"postalCode", &c.postal_code},
        {"city", &c.city},
        {"phone", &c.phone},
        {"email", &c.email},
        {"sirenNumber", &c.siren_number},
        {"vatNumber", &c.vat_number},
    };
    static constexpr std::string_view further[] = {"phone", "email", "sirenNumber", "vatNumber"};
    const auto rows = merge_variable_mappings(s.variable_mappings, defaults, flags);
    const auto lines = party_info_lines(rows, values, further);
    append_styled_block_div(out, "RenderClientInfo", s.font_size, s.color, s.align,
                            context.font_family, lines);
}

void append_site_info(std::string& out, const kinds::SiteInfoSettings& s,
                      const RenderContext& context) {
    // Body text defaults to 7 px, and headings are drawn one pixel larger, so 8 px with the
    // default.
    const double f = s.font_size.value_or(7);
    const ShowFlag flags[] = {
        {"address", s.show_address.value_or(true)},
        {"operation", s.show_operation.value_or(true)},
        {"startDate", s.show_start_date.value_or(true)},
        {"reference", s.show_reference.value_or(true)},
        {"manager", s.show_manager.value_or(true)},
    };
    static constexpr DefaultLabel defaults[] = {
        {"address", "Adresse du chantier"}, {"operation", "Opération"},
        {"startDate", "Date de démarrage"}, {"reference", "Référence"},
        {"manager", "Chargé d'affaires"},
    };
    const auto rows = merge_variable_mappings(s.variable_mappings, defaults, flags);
    const donnees::RenderData& data = context.data;
    // Turns the two optional records into nullable pointers, so that each row can test them
    // inline.
    const auto* order = data.order ? &*data.order : nullptr;
    const auto* project = data.project ? &*data.project : nullptr;

    out += "<div data-testid=\"RenderSiteInfo\" class=\"size-full overflow-hidden\" "
           "style=\"font-size:";
    append_number(out, f) += "px\">";
    // The address row is drawn before the table, and only when the merged rows hold it and it is
    // visible.
    const VariableRow* address = find_variable_row(rows, "address");
    if (address != nullptr && address->visible) {
        out += "<div class=\"mb-1\"><div class=\"font-bold text-gray-700 underline\" "
               "style=\"font-size:";
        append_number(out, f + 1) += "px\">";
        append_escaped(out, address->label);
        out += " :</div><p class=\"text-gray-600 whitespace-pre-line\">";
        // The site address may hold a newline, which the whitespace-pre-line class shows as a line
        // break.
        append_escaped(out, site_address(data));
        out += "</p></div>";
    }
    out += "<div class=\"font-bold text-gray-700 mb-0.5 underline\" style=\"font-size:";
    append_number(out, f + 1) += "px\">Informations :</div><table style=\"font-size:";
    append_number(out, f) += "px\"><tbody>";

    // One buffer is reused for every row's escaped value and cleared at the top of each pass.
    std::string value;
    for (const VariableRow& row : rows) {
        // The address was drawn above, so it is skipped here, as is every hidden row. The
        // remaining rows keep the order the merge gives them.
        if (row.key == "address" || !row.visible)
            continue;
        value.clear();
        if (row.key == "operation") {
            // Operation reads "[code] name": a project code "P7" and name "Hall" give "[P7] Hall".
            // Without a code only the name shows, and without a name a dash.
            if (const std::string* code = project ? text_of(project->code) : nullptr) {
                value += '[';
                append_escaped(value, *code);
                value += "] ";
            }
            const std::string* name = project ? text_of(project->name) : nullptr;
            append_escaped(value, name ? std::string_view(*name) : "-");
        } else if (row.key == "startDate") {
            const std::string* start = order ? text_of(order->start_date) : nullptr;
            append_escaped(value, start ? std::string_view(*start) : "Non renseignée");
        } else if (row.key == "reference") {
            // Tries the order's external reference first, then the document's code, then falls
            // back to a dash.
            const std::string* reference = order ? text_of(order->external_reference) : nullptr;
            if (reference == nullptr)
                reference = text_of(data.document.code);
            append_escaped(value, reference ? std::string_view(*reference) : "-");
        } else { // manager
            const std::string* manager = order ? text_of(order->manager_name) : nullptr;
            if (manager == nullptr && project != nullptr)
                manager = text_of(project->manager);
            append_escaped(value, manager ? std::string_view(*manager) : "-");
        }
        // `value` is already escaped, which append_site_row expects.
        append_site_row(out, row.label, value);
    }
    out += "</tbody></table></div>";
}

} // namespace ormelis::render
