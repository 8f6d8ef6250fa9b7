#pragma once

#include "designer/editeurs.hpp"
#include "kinds/element.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include "json/value.hpp"
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The editors of the small lists some kinds keep in their settings: a table's columns, the rows
// of the document information, the signature blocks. Every edit publishes the whole new list,
// made from the list the element holds when the edit lands (not the one the editor was drawn
// with: keys typed and a click queued before the next render must all count); entries are kept
// as JSON, so members no control knows pass through.
namespace ormelis::designer {

enum class GenreListe : std::uint8_t {
    Colonnes,        // "columns" of the lines tables
    Lignes,          // "rows" of the document information
    Blocs,           // "blocks" of the signatures
    ColonnesDonnees, // "columns" of the data table
};

using Liste = std::vector<json::Value>;
// What one control does to the list: the new list from the newest one.
using RetoucheListe = std::function<Liste(Liste)>;

[[nodiscard]] std::string_view cle_de_liste(GenreListe genre);

// The list the editor shows and edits: the array under the kind's key. A lines table without its
// own `columns` is printed with its kind's default columns: those it prints are shown, their
// widths brought to millimetres over the element's width, so that the first edit starts from the
// columns the user sees. Anything else that is not an array shows as an empty list.
[[nodiscard]] Liste liste_affichee(const kinds::TemplateElement& element, GenreListe genre);

// False only for a `visible` that is the JSON boolean false.
[[nodiscard]] bool est_visible(const json::Value& entree);
// The widths of the visible entries; a width that is not a number counts 0.
[[nodiscard]] double somme_largeurs(const Liste& liste);

// Sets (or removes, without a value) one member of the entry at `index`; an entry that is not an
// object becomes one first. An index past the end changes nothing.
void poser_champ_entree(Liste& liste, std::size_t index, std::string_view membre,
                        std::optional<json::Value> valeur);
[[nodiscard]] Liste liste_avec_champ(Liste liste, std::size_t index, std::string_view membre,
                                     std::optional<json::Value> valeur);

// The list edits, each giving the list to publish; nothing when there is nothing to do.
[[nodiscard]] Liste ajouter_colonne(Liste liste, GenreListe genre);
// Every visible entry gets the element's width shared evenly, to a tenth of a millimetre.
[[nodiscard]] Liste repartir_largeurs(Liste liste, double largeur);
[[nodiscard]] Liste retirer_entree(Liste liste, std::size_t index);
enum class Sens : std::uint8_t { Haut, Bas };
[[nodiscard]] std::optional<Liste> deplacer_entree(Liste liste, std::size_t index, Sens sens);

// Sends the edit of the list under the kind's key: the change applied to the list the element
// then holds.
void publier_liste(const RetoucheEdition& retoucher, GenreListe genre, RetoucheListe changement);

struct ProprietesEditeurListe {
    kinds::TemplateElement element;
    GenreListe genre = GenreListe::Colonnes;
    RetoucheEdition retoucher;
    bool operator==(const ProprietesEditeurListe&) const = default;
};

struct ProprietesLigneListe {
    Liste liste;
    std::string id_element;
    json::Value entree;
    std::size_t index = 0;
    bool derniere = false;
    GenreListe genre = GenreListe::Colonnes;
    ui::Callback<RetoucheListe> changer;
    bool operator==(const ProprietesLigneListe&) const = default;
};

struct ProprietesBoutonOrdre {
    Liste liste;
    std::string testid;
    std::string libelle;
    std::string symbole;
    std::size_t index = 0;
    Sens sens = Sens::Haut;
    bool desactive = false;
    ui::Callback<RetoucheListe> changer;
    bool operator==(const ProprietesBoutonOrdre&) const = default;
};

ui::Node EditeurDeListe(ui::Scope& scope, const ProprietesEditeurListe& p);
ui::Node LigneListe(ui::Scope& scope, const ProprietesLigneListe& p);
ui::Node BoutonOrdre(ui::Scope& scope, const ProprietesBoutonOrdre& p);

} // namespace ormelis::designer
