#pragma once

// What the designer's tests share: templates written as JSON text, the household stand-in's own
// data files, and drafts left on disk or read back from it.

#include "designer/brouillons.hpp"
#include "designer/element.hpp"
#include "designer/pages.hpp"
#include "essai_programme.hpp"
#include "kinds/element_kind.hpp"
#include "kinds/template.hpp"
#include "systeme/fichier.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ormelis::essai {

// The stand-in's data folder: the content files and the household's papers.
inline std::filesystem::path donnees_maison() {
    return std::filesystem::path(ORMELIS_WEB_ASSETS).parent_path().parent_path() / "tools" /
           "maison" / "donnees";
}

// One of the stand-in's data files, whole.
inline std::string fichier_maison(std::string_view nom) {
    return contenu_fichier(donnees_maison() / nom);
}

// A draft file under that id, as an earlier run (or anything else) left it.
inline void deposer_brouillon(std::string_view id, std::string_view texte) {
    const auto fichier = designer::fichier_brouillon(id);
    ASSERT_TRUE(fichier) << id;
    std::filesystem::create_directories(fichier->parent_path());
    ASSERT_TRUE(systeme::remplacer_fichier(*fichier, texte)) << *fichier;
}

// The template of the draft stored under that id, as the workbench would open it.
inline std::optional<kinds::TemplateEntree> brouillon_stocke(std::string_view id) {
    auto brouillon = designer::charger_brouillon(id);
    if (!brouillon)
        return std::nullopt;
    return std::move(brouillon->modele);
}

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

// In the page: the names the document model gives its element kinds and page types, wherever a
// user could read them: any text outside the page drawn by the renderer (the faithful preview),
// the options of the selects, and the titles, accessible names, placeholders and alternative
// texts. The few names that are French words as well ("logo", "image") are left out. Declares
// `noms_vus`, each name found with where, as text.
inline std::string noms_du_modele_en_vue() {
    json::Value noms = json::Value::array();
    for (std::string_view genre : kinds::kind_tags)
        noms.push_back(std::string(genre));
    for (const auto& t : designer::TYPES_DE_PAGE_DEFAUTS)
        noms.push_back(std::string(t.page_type));
    return "const noms_du_modele = new Set(" + json::write_compact(noms) + R"();
for (const francais of ['logo', 'image', 'signatures', 'attestation']) noms_du_modele.delete(francais);
const noms_vus = (() => {
  const f = [];
  const apercu = (e) => !!e.closest('[data-testid="apercu-fidele"]');
  const lire = (texte, ou) => {
    for (const mot of texte.split(/[^\p{L}\p{N}_]+/u))
      if (noms_du_modele.has(mot)) f.push(`${mot} in ${ou}: ${texte.trim().slice(0, 60)}`);
  };
  const marcheur = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = marcheur.nextNode(); t; t = marcheur.nextNode()) {
    const e = t.parentElement;
    if (!e || apercu(e) || e.closest('script, style')) continue;
    lire(t.data, (e.dataset && e.dataset.testid) || e.tagName);
  }
  for (const e of document.body.querySelectorAll('*')) {
    if (apercu(e)) continue;
    for (const a of ['title', 'aria-label', 'placeholder', 'alt'])
      if (e.hasAttribute(a)) lire(e.getAttribute(a), `${e.tagName}[${a}]`);
  }
  return f;
})();
)";
}

} // namespace ormelis::essai

namespace ormelis::designer {

// A geometry as a failed comparison shows it, in millimetres; beside the type, where the test
// framework looks for it.
inline void PrintTo(const Geometrie& g, std::ostream* sortie) {
    *sortie << g.x << "," << g.y << " " << g.w << "×" << g.h;
}

} // namespace ormelis::designer
