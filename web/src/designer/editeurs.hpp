#pragma once

#include "kinds/element.hpp"

#include "json/value.hpp"
#include <optional>
#include <string>
#include <string_view>

// An element's settings as the designer's controls see them: one key of the element's JSON form,
// read or written, whatever the element's kind and whether the model knows the key or keeps it
// as read. Writing goes through the JSON form and back, so the element's typed fields follow.
namespace ormelis::designer {

// The value of the key in the element's JSON form; nothing when it is absent.
[[nodiscard]] std::optional<json::Value> lire_config(const kinds::TemplateElement& element,
                                                     std::string_view cle);

// True only for the JSON value true.
[[nodiscard]] bool lire_config_booleen(const kinds::TemplateElement& element, std::string_view cle);

// A string as it is, a number as the JSON writer writes it (10, 12.0, 0.5), "true" or "false";
// the empty text for null, arrays, objects and an absent key.
[[nodiscard]] std::string lire_config_texte(const kinds::TemplateElement& element,
                                            std::string_view cle);

// Sets the key (or removes it when no value is given) and reads the element again. An element
// whose changed form does not read back (an "x" that is a string, say) stays as it was.
void poser_config(kinds::TemplateElement& element, std::string_view cle,
                  std::optional<json::Value> valeur);

// The same JSON form: what the panel's components compare their element props with.
[[nodiscard]] bool meme_element(const kinds::TemplateElement& a, const kinds::TemplateElement& b);

} // namespace ormelis::designer
