#include "designer/editeurs.hpp"

#include "kinds/element_writer.hpp"

#include "json/number_text.hpp"
#include <utility>

namespace ormelis::designer {

std::optional<json::Value> lire_config(const kinds::TemplateElement& element,
                                       std::string_view cle) {
    // A raw element is its own JSON form: no need to write it again.
    if (!element.is_known()) {
        const json::Value& brut = element.raw();
        if (!brut.is_object())
            return std::nullopt;
        auto it = brut.find(cle);
        if (it == brut.end())
            return std::nullopt;
        return *it;
    }
    json::Value forme = kinds::serialize_element(element);
    auto it = forme.find(cle);
    if (it == forme.end())
        return std::nullopt;
    return std::move(*it);
}

bool lire_config_booleen(const kinds::TemplateElement& element, std::string_view cle) {
    auto valeur = lire_config(element, cle);
    return valeur && valeur->is_boolean() && valeur->get<bool>();
}

std::string lire_config_texte(const kinds::TemplateElement& element, std::string_view cle) {
    auto valeur = lire_config(element, cle);
    if (!valeur)
        return {};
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

void poser_config(kinds::TemplateElement& element, std::string_view cle,
                  std::optional<json::Value> valeur) {
    json::Value forme = kinds::serialize_element(element);
    if (!forme.is_object())
        return;
    if (valeur)
        forme[std::string(cle)] = std::move(*valeur);
    else
        forme.erase(std::string(cle));
    auto relu = kinds::parse_template_element(std::move(forme));
    if (relu)
        element = std::move(*relu);
}

bool meme_element(const kinds::TemplateElement& a, const kinds::TemplateElement& b) {
    return kinds::serialize_element(a) == kinds::serialize_element(b);
}

} // namespace ormelis::designer
