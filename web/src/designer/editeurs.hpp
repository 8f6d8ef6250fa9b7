#pragma once

#include "designer/element.hpp"
#include "designer/schema.hpp"
#include "kinds/element.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include "json/value.hpp"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The element panel's fields: the settings form a kind's schema declares, each field a control
// that reads one key of the element (designer/element.hpp) and sends one edit back.
namespace ormelis::designer {

// One edit of the selected element: a key and its new value, no value removing the key.
using EnvoiEdition = ui::Callback<std::string, std::optional<json::Value>>;
// One edit of the selected element whose value is made from the element as it then is.
using RetoucheEdition = ui::Callback<std::string, Retouche>;

// The common part of a field; none for a group heading.
[[nodiscard]] const BaseChamp* base_du_champ(const FieldSpec& spec);
[[nodiscard]] const std::string& cle(const FieldSpec& spec);
[[nodiscard]] Rubrique categorie(const FieldSpec& spec);

// The fields of one block, in the form's order. A group heading is kept when a field of the
// block follows it before the next heading: its own block is not what decides.
[[nodiscard]] std::vector<const FieldSpec*>
champs_de_categorie(const std::vector<FieldSpec>& champs, Rubrique rubrique);

// Whether the field shows for the element: its condition's key must equal its value exactly
// (same JSON type: 1 is not 1.0, "true" is not true); an absent key shows it only when asked.
[[nodiscard]] bool filtre_show_if(const FieldSpec& spec, const kinds::TemplateElement& element);

// The value a select sends for the option chosen. A numeric setting gets a number whatever the
// element holds: a stored number says so, and with nothing stored the element's model decides (a
// kind that types the key as a number refuses the text). A stored text keeps texts.
[[nodiscard]] json::Value valeur_choisie(const kinds::TemplateElement& element,
                                         std::string_view cle, const std::string& choisi);

// The mapping with one variable's visibility or label changed; a variable without an entry gets
// one, visible. An empty label removes the member. An entry that is not an object stays as it is.
[[nodiscard]] json::Value poser_variable(const std::optional<json::Value>& correspondances,
                                         std::string_view variable, std::optional<bool> visible,
                                         std::optional<std::string> libelle);

// "id::path": the reference a list row gives its field.
[[nodiscard]] std::string repere_champ(std::string_view id, std::string_view chemin);

// A number in the shortest decimal digits, never an exponent, with a point ("12.5"): the form
// attributes' text.
[[nodiscard]] std::string nombre_court(double valeur);
// A number as the panel's fields and texts show it to the user: the same digits with a decimal
// comma ("12,5"), as it is typed in French.
[[nodiscard]] std::string nombre_affiche(double valeur);
// A text of digits with a decimal point, the point made a comma.
[[nodiscard]] std::string avec_virgule(std::string texte);
// The whole text read as a decimal number; nothing when it does not read or does not fit.
[[nodiscard]] std::optional<double> lire_nombre(std::string_view texte);
// A number typed into one of the panel's fields, read the same whatever the machine's language:
// digits with at most one decimal separator, a comma or a point ("12,5" and "12.5" are 12.5, as
// are ",5" and "5," their halves), an optional leading minus, spaces around ignored. Anything else
// is not a number: no exponent, no grouping of thousands ("1 000", "1.000,5"), no second
// separator, nothing empty; nor does a number too large for a double read.
[[nodiscard]] std::optional<double> lire_nombre_saisi(std::string_view texte);

struct ProprietesChamps {
    std::vector<FieldSpec> champs;
    kinds::TemplateElement element;
    EnvoiEdition envoyer;
    RetoucheEdition retoucher;
    Rubrique rubrique = Rubrique::Contenu;
    bool operator==(const ProprietesChamps&) const = default;
};

struct ProprietesChamp {
    FieldSpec spec;
    kinds::TemplateElement element;
    EnvoiEdition envoyer;
    RetoucheEdition retoucher;
    bool operator==(const ProprietesChamp&) const = default;
};

struct ProprietesControle {
    FieldSpec spec;
    std::string id;
    kinds::TemplateElement element;
    EnvoiEdition envoyer;
    RetoucheEdition retoucher;
    bool operator==(const ProprietesControle&) const = default;
};

struct ProprietesVariables {
    std::string cle;
    std::vector<VariableSpec> variables;
    kinds::TemplateElement element;
    RetoucheEdition retoucher;
    bool operator==(const ProprietesVariables&) const = default;
};

struct ProprietesBascule {
    std::string cle;
    std::string libelle;
    EnvoiEdition envoyer;
    bool coche = false;
    bool operator==(const ProprietesBascule&) const = default;
};

struct ProprietesRiche {
    kinds::TemplateElement element;
    std::string cle;
    std::string libelle;
    bool operator==(const ProprietesRiche&) const = default;
};

ui::Node ChampsDuSchema(ui::Scope& scope, const ProprietesChamps& p);
ui::Node Champ(ui::Scope& scope, const ProprietesChamp& p);
ui::Node Controle(ui::Scope& scope, const ProprietesControle& p);
ui::Node ChampVariables(ui::Scope& scope, const ProprietesVariables& p);
ui::Node Bascule(ui::Scope& scope, const ProprietesBascule& p);
ui::Node ChampRiche(ui::Scope& scope, const ProprietesRiche& p);

} // namespace ormelis::designer
