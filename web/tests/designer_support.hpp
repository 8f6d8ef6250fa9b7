#pragma once

// What the designer's tests share: templates written as JSON text.

#include "kinds/template.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>
#include <string_view>

namespace ormelis::designer::essai {

inline kinds::TemplateEntree modele_de(std::string_view texte) {
    json::TextReader lecteur(texte);
    auto lu = kinds::read_template_entree(lecteur);
    EXPECT_TRUE(lu) << (lu ? "" : lu.error().to_string());
    return lu ? std::move(*lu) : kinds::TemplateEntree{};
}

inline kinds::TemplateElement element_de(std::string_view texte) {
    auto valeur = json::parse(texte);
    EXPECT_TRUE(valeur) << (valeur ? "" : valeur.error().to_string());
    auto element = kinds::parse_template_element(valeur ? *valeur : json::Value());
    EXPECT_TRUE(element) << (element ? "" : element.error().to_string());
    return element ? std::move(*element) : kinds::TemplateElement{};
}

// A template of one page per argument, each page holding the elements given as JSON arrays.
inline kinds::TemplateEntree modele_avec_pages(std::initializer_list<std::string_view> pages) {
    std::string texte = R"({"key":"k","type":"quote","pages":[)";
    bool premiere = true;
    for (std::string_view elements : pages) {
        if (!premiere)
            texte += ',';
        premiere = false;
        texte += R"({"pageType":"content","title":"P","enabled":true,"elements":)";
        texte += elements;
        texte += '}';
    }
    texte += "]}";
    return modele_de(texte);
}

} // namespace ormelis::designer::essai
