#pragma once

#include "kinds/element.hpp"

#include "json/value.hpp"
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One element of a template as every part of the designer reads and writes it, whether the model
// knows the element's kind or keeps it as raw JSON: its id, geometry and anchor, any key of its
// JSON form, and whether it stands on every page.
namespace ormelis::designer {

// Millimetres on the page: the top-left corner, then the size.
struct Geometrie {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool operator==(const Geometrie&) const = default;
};

// The member `cle` of an object when it is a JSON number; 0 for anything else.
[[nodiscard]] double nombre_json_ou_zero(const json::Value& valeur, std::string_view cle);

// The id; for a raw element its "id" when it is a string, else the empty text.
[[nodiscard]] std::string identifiant_element(const kinds::TemplateElement& element);
[[nodiscard]] Geometrie geometrie_element(const kinds::TemplateElement& element);
// The id the element is anchored to, when it names one.
[[nodiscard]] std::optional<std::string> ancre_element(const kinds::TemplateElement& element);
// The kind of a known element; nothing for a raw one. An element whose "type" names a kind is
// always a known one (one that does not read as its kind is refused, never kept raw), so a kind
// compared here is the kind the type names.
[[nodiscard]] std::optional<kinds::KindIndex> genre_element(const kinds::TemplateElement& element);

// The writers change a known element or a raw object; any other raw value stays as it is.
void poser_geometrie(kinds::TemplateElement& element, const Geometrie& geometrie);
void detacher_ancre(kinds::TemplateElement& element);
void poser_identifiant(kinds::TemplateElement& element, std::string id);

// A fresh element id: a random version-4 UUID, 36 lower-case characters.
[[nodiscard]] std::string nouvel_identifiant();

// The value of the key in the element's JSON form, whatever the element's kind and whether the
// model knows the key or keeps it as read; nothing when it is absent.
[[nodiscard]] std::optional<json::Value> lire_config(const kinds::TemplateElement& element,
                                                     std::string_view cle);

// True only for the JSON value true.
[[nodiscard]] bool lire_config_booleen(const kinds::TemplateElement& element, std::string_view cle);

// A string as it is, a number as the JSON writer writes it (10, 12.0, 0.5), "true" or "false";
// the empty text for null, arrays, objects and an absent key.
[[nodiscard]] std::string lire_config_texte(const kinds::TemplateElement& element,
                                            std::string_view cle);

// Sets the key (or removes it when no value is given) and reads the element again: writing goes
// through the JSON form and back, so the element's typed fields follow. An element whose changed
// form does not read back (an "x" that is a string, say) stays as it was: false then.
bool poser_config(kinds::TemplateElement& element, std::string_view cle,
                  std::optional<json::Value> valeur);

// The new value of one key made from the element as it stands when the edit is applied (no value
// removes the key). Controls whose edit depends on what the element holds (a whole list, a map)
// send this rather than a value computed from the copy they were drawn with: several events may
// be handled before the next render, and each must build on the one before it.
using Retouche = std::function<std::optional<json::Value>(const kinds::TemplateElement& courant)>;

// Kinds that may stand on every page.
inline constexpr kinds::KindIndex GENRES_PARTAGEABLES[] = {
    kinds::KindIndex::PageNumber, kinds::KindIndex::LegalFooter, kinds::KindIndex::Logo,
    kinds::KindIndex::CompanyInfo};

// True for an element of a shareable kind whose "fixedOnAllPages" is the JSON true.
[[nodiscard]] bool est_fixe_sur_toutes_pages(const kinds::TemplateElement& element);

} // namespace ormelis::designer
