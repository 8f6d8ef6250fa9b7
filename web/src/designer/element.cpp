/*
 * Reads and writes one template element through two paths: a known element's typed fields
 * directly, or a raw element's JSON object. A raw element is never edited in place: its object is
 * copied, changed and wrapped in a new element. Config keys take a third path: poser_config
 * serializes the whole element, changes one key and parses the result. The element is replaced
 * only when that parse succeeds. Ids come from a random UUID, with the system's random device used
 * when that source fails.
 */
#include "designer/element.hpp"

#include "kinds/element_writer.hpp"
#include "systeme/texte.hpp"
#include "systeme/uuid.hpp"

#include "json/number_text.hpp"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <random>
#include <utility>

namespace ormelis::designer {

namespace {

// Points into `valeur`, so it is valid only while that value lives unchanged; null when the member
// is absent or not a string.
const std::string* chaine_membre(const json::Value& valeur, std::string_view cle) {
    const json::Value* membre = json::member(valeur, cle);
    if (membre == nullptr || !membre->is_string())
        return nullptr;
    return &membre->get_ref<const std::string&>();
}

// JSON text has no form for NaN or infinity, so a non-finite coordinate is stored as null.
// nombre_json_ou_zero then reads that null back as 0.
json::Value nombre_ou_null(double v) {
    return std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
}

// A raw element is rebuilt from its changed value; one that is not an object stays as it is.
template <class F>
void changer_objet_brut(kinds::TemplateElement& element, F&& changer) {
    if (!element.raw().is_object())
        return;
    // The change is made on a copy and becomes the element in one assignment after `changer`
    // returns.
    json::Value brut = element.raw();
    changer(brut);
    element = kinds::TemplateElement(std::move(brut));
}

} // namespace

// Signed, unsigned and floating JSON numbers all read as double; a numeric string such as "5" is
// not a number and gives 0.
double nombre_json_ou_zero(const json::Value& valeur, std::string_view cle) {
    const json::Value* membre = json::member(valeur, cle);
    if (membre == nullptr || !membre->is_number())
        return 0;
    return membre->get<double>();
}

std::string identifiant_element(const kinds::TemplateElement& element) {
    // A known element's typed id wins over any raw member; only a raw element falls back to its
    // JSON "id".
    if (const auto* connu = element.known())
        return connu->id;
    const std::string* id = chaine_membre(element.raw(), "id");
    return id ? *id : std::string();
}

Geometrie geometrie_element(const kinds::TemplateElement& element) {
    if (const auto* connu = element.known())
        return {connu->x, connu->y, connu->w, connu->h};
    const json::Value& brut = element.raw();
    return {nombre_json_ou_zero(brut, "x"), nombre_json_ou_zero(brut, "y"),
            nombre_json_ou_zero(brut, "w"), nombre_json_ou_zero(brut, "h")};
}

std::optional<std::string> ancre_element(const kinds::TemplateElement& element) {
    if (const auto* connu = element.known())
        return connu->anchor_to;
    const std::string* ancre = chaine_membre(element.raw(), "anchorTo");
    return ancre ? std::optional<std::string>(*ancre) : std::nullopt;
}

// A raw element has no kind here even if its JSON carries a "type" member.
std::optional<kinds::KindIndex> genre_element(const kinds::TemplateElement& element) {
    if (const auto* connu = element.known())
        return kinds::kind_index(connu->kind);
    return std::nullopt;
}

void poser_geometrie(kinds::TemplateElement& element, const Geometrie& g) {
    if (auto* connu = element.known()) {
        connu->x = g.x;
        connu->y = g.y;
        connu->w = g.w;
        connu->h = g.h;
        return;
    }
    // All four members are overwritten together, each non-finite value becoming null.
    changer_objet_brut(element, [&](json::Value& brut) {
        brut["x"] = nombre_ou_null(g.x);
        brut["y"] = nombre_ou_null(g.y);
        brut["w"] = nombre_ou_null(g.w);
        brut["h"] = nombre_ou_null(g.h);
    });
}

void detacher_ancre(kinds::TemplateElement& element) {
    if (auto* connu = element.known()) {
        connu->anchor_to.reset();
        connu->anchor_gap.reset();
        return;
    }
    changer_objet_brut(element, [](json::Value& brut) {
        brut.erase("anchorTo");
        brut.erase("anchorGap");
    });
}

void poser_identifiant(kinds::TemplateElement& element, std::string id) {
    if (auto* connu = element.known()) {
        connu->id = std::move(id);
        return;
    }
    changer_objet_brut(element, [&](json::Value& brut) { brut["id"] = std::move(id); });
}

std::string nouvel_identifiant() {
    std::array<unsigned char, 16> o{};
    if (auto aleatoire = systeme::uuid_aleatoire()) {
        o = *aleatoire;
    } else {
        // The system's generator stands in when OpenSSL's cannot seed itself: an element id needs
        // to be unique, not secret.
        std::random_device source;
        // Each draw of the random device is cut to its low byte to fill one of the 16 bytes.
        for (auto& octet : o)
            octet = static_cast<unsigned char>(source());
        o = systeme::uuid_v4(o);
    }
    // 16 bytes give 32 hex digits, split 8-4-4-4-12 by four dashes into the 36-character form.
    const std::string hex = systeme::en_hexa(o, systeme::Casse::Minuscules);
    return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                       hex.substr(16, 4), hex.substr(20));
}

std::optional<json::Value> lire_config(const kinds::TemplateElement& element,
                                       std::string_view cle) {
    return kinds::serialized_member(element, cle);
}

bool lire_config_booleen(const kinds::TemplateElement& element, std::string_view cle) {
    auto valeur = lire_config(element, cle);
    return valeur && valeur->is_boolean() && valeur->get<bool>();
}

std::string lire_config_texte(const kinds::TemplateElement& element, std::string_view cle) {
    auto valeur = lire_config(element, cle);
    if (!valeur)
        return {};
    // Signed and unsigned integers are printed apart, so an unsigned value above the largest int64
    // still prints exactly. Only a stored float goes through double_text.
    switch (valeur->type()) {
    case json::Value::value_t::string:
        return valeur->get<std::string>();
    case json::Value::value_t::number_unsigned:
        return std::to_string(valeur->get<std::uint64_t>());
    case json::Value::value_t::number_integer:
        return std::to_string(valeur->get<std::int64_t>());
    case json::Value::value_t::number_float:
        return json::double_text(valeur->get<double>());
    case json::Value::value_t::boolean:
        return valeur->get<bool>() ? "true" : "false";
    default:
        return {};
    }
}

bool poser_config(kinds::TemplateElement& element, std::string_view cle,
                  std::optional<json::Value> valeur) {
    // Working on the serialized form means any key can be set, including ones the typed model does
    // not hold, and the typed fields are rebuilt from it.
    json::Value forme = kinds::serialize_element(element);
    if (!forme.is_object())
        return false;
    if (valeur)
        forme[std::string(cle)] = std::move(*valeur);
    else
        forme.erase(std::string(cle));
    auto relu = kinds::parse_template_element(std::move(forme));
    if (!relu)
        return false;
    // The element is assigned only after the parse succeeded, so a false return leaves it exactly
    // as it was.
    element = std::move(*relu);
    return true;
}

bool est_fixe_sur_toutes_pages(const kinds::TemplateElement& element) {
    const auto genre = genre_element(element);
    // A raw element has no kind, so it never counts as fixed on all pages, whatever its
    // "fixedOnAllPages" holds.
    if (!genre || std::ranges::find(GENRES_PARTAGEABLES, *genre) == std::end(GENRES_PARTAGEABLES))
        return false;
    const auto fixe = lire_config(element, "fixedOnAllPages");
    return fixe && fixe->is_boolean() && fixe->get<bool>();
}

} // namespace ormelis::designer
