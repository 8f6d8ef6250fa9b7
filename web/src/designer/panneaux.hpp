#pragma once

#include "designer/editeurs.hpp"
#include "designer/listes.hpp"
#include "designer/schema.hpp"
#include "kinds/element.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The element panel: the right-hand column that shows the selected element's position, settings,
// list and behaviour. It holds nothing: it is drawn from the element, and each edit goes out as
// a key and an optional value.
namespace ormelis::designer {

// The list editor a kind gets, if any.
[[nodiscard]] std::optional<GenreListe> est_tableau(kinds::KindIndex genre);

struct ChampContenu {
    std::string_view cle;
    std::string_view libelle;
};
// The rich-text setting a kind previews, if any.
[[nodiscard]] std::optional<ChampContenu> champ_contenu(kinds::KindIndex genre);

struct ChampPosition {
    std::string_view cle;
    std::string_view libelle;
    double min = 0;
    double max = 0;
};
extern const ChampPosition CHAMPS_POSITION[4];

// A position field's text while typed: a number within the field's bounds, else nothing yet (the
// bounds are applied when the field is committed, so that "25" can be typed into a field whose
// minimum is 5).
[[nodiscard]] std::optional<double> saisir_position(const ChampPosition& champ,
                                                    std::string_view texte);
// The committed text, brought within the bounds; nothing when it does not read as a number.
[[nodiscard]] std::optional<double> valider_position(const ChampPosition& champ,
                                                     std::string_view texte);

// The overflow choice the panel shows: the element's strategy, "grow" shown as "split".
[[nodiscard]] std::string debordement_affiche(const kinds::TemplateElement& element);
void choisir_debordement(const EnvoiEdition& envoyer, std::string valeur);

struct ProprietesPanneau {
    ConfigSchemas schemas;
    kinds::TemplateElement element;
    EnvoiEdition envoyer;
    RetoucheEdition retoucher; // the edits made from what the element then holds
    ui::Callback<> supprimer;
    ui::Callback<> fermer;
    bool operator==(const ProprietesPanneau&) const = default;
};

struct ProprietesBloc {
    std::string titre;
    std::vector<ui::Node> enfants;
    bool operator==(const ProprietesBloc&) const = default;
};

struct ProprietesBlocElement {
    kinds::TemplateElement element;
    EnvoiEdition envoyer;
    bool operator==(const ProprietesBlocElement&) const = default;
};

ui::Node PanneauElement(ui::Scope& scope, const ProprietesPanneau& p);
ui::Node Bloc(ui::Scope& scope, const ProprietesBloc& p);
ui::Node BlocPositionnement(ui::Scope& scope, const ProprietesBlocElement& p);
ui::Node BlocComportement(ui::Scope& scope, const ProprietesBlocElement& p);

} // namespace ormelis::designer
