#include "designer/actions.hpp"

#include "designer/editeurs.hpp"
#include "systeme/texte.hpp"
#include "systeme/uuid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <random>
#include <utility>

namespace ormelis::designer {

namespace {

const std::string* chaine_membre(const json::Value& valeur, std::string_view cle) {
    if (!valeur.is_object())
        return nullptr;
    auto it = valeur.find(cle);
    if (it == valeur.end() || !it->is_string())
        return nullptr;
    return &it->get_ref<const std::string&>();
}

json::Value nombre_ou_null(double v) {
    return std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
}

// A raw element is rebuilt from its changed value; one that is not an object stays as it is.
template <class F>
void changer_objet_brut(kinds::TemplateElement& element, F&& changer) {
    if (!element.raw().is_object())
        return;
    json::Value brut = element.raw();
    changer(brut);
    element = kinds::TemplateElement(std::move(brut));
}

// The elements of the current page, when the template has it.
std::vector<kinds::TemplateElement>* elements_courants(Edition& edition) {
    if (!edition.modele || edition.page_courante >= edition.modele->pages.size())
        return nullptr;
    return &edition.modele->pages[edition.page_courante].elements;
}

void noter_modele(Edition& edition) {
    noter(edition.historique, edition.modele);
}

} // namespace

double nombre_json_ou_zero(const json::Value& valeur, std::string_view cle) {
    if (!valeur.is_object())
        return 0;
    auto it = valeur.find(cle);
    if (it == valeur.end() || !it->is_number())
        return 0;
    return it->get<double>();
}

std::string identifiant_element(const kinds::TemplateElement& element) {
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

void poser_geometrie(kinds::TemplateElement& element, const Geometrie& g) {
    if (auto* connu = element.known()) {
        connu->x = g.x;
        connu->y = g.y;
        connu->w = g.w;
        connu->h = g.h;
        return;
    }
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
        for (auto& octet : o)
            octet = static_cast<unsigned char>(source());
        o[6] = static_cast<unsigned char>((o[6] & 0x0F) | 0x40);
        o[8] = static_cast<unsigned char>((o[8] & 0x3F) | 0x80);
    }
    const std::string hex = systeme::en_hexa(o, systeme::Casse::Minuscules);
    return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                       hex.substr(16, 4), hex.substr(20));
}

void ajouter_element_palette(Edition edition, const std::optional<ElementDefaults>& defauts,
                             std::string_view genre) {
    if (!defauts)
        return;
    std::string id = nouvel_identifiant();
    if (!genre_de_palette(genre))
        return;
    auto defaut = defauts->defaults.find(std::string(genre));
    if (defaut == defauts->defaults.end() || !defaut->second.is_object())
        return;
    json::Value objet = defaut->second;
    objet["id"] = id;
    auto element = kinds::parse_template_element(std::move(objet));
    if (!element)
        return;
    noter_modele(edition);
    if (auto* elements = elements_courants(edition))
        elements->push_back(std::move(*element));
    edition.selection = std::move(id);
}

void modifier_element(Edition edition, std::string_view cle, std::optional<json::Value> valeur) {
    if (!edition.selection)
        return;
    noter_modele(edition);
    auto* elements = elements_courants(edition);
    if (!elements)
        return;
    auto element = std::ranges::find_if(*elements, [&](const kinds::TemplateElement& e) {
        return identifiant_element(e) == *edition.selection;
    });
    if (element != elements->end())
        poser_config(*element, cle, std::move(valeur));
}

void supprimer_element_selectionne(Edition edition) {
    if (!edition.selection)
        return;
    noter_modele(edition);
    if (auto* elements = elements_courants(edition)) {
        std::erase_if(*elements, [&](const kinds::TemplateElement& e) {
            return identifiant_element(e) == *edition.selection;
        });
    }
    edition.selection.reset();
}

void fermer_panneau(std::optional<std::string>& selection) {
    selection.reset();
}

void retirer_element(std::vector<kinds::TemplateElement>& elements, std::string_view id) {
    std::erase_if(elements,
                  [&](const kinds::TemplateElement& e) { return identifiant_element(e) == id; });
    for (auto& element : elements) {
        auto ancre = ancre_element(element);
        if (ancre && *ancre == id)
            detacher_ancre(element);
    }
}

} // namespace ormelis::designer
