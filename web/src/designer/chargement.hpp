#pragma once

#include "designer/brouillons.hpp"
#include "designer/etat.hpp"
#include "kinds/template.hpp"
#include "plateforme/sources_piece.hpp"
#include "ui/scope.hpp"

#include <asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The workbench's load: the content files, the demonstration data, then the template to edit (a
// stored draft before the household's or the catalogue's version); and the effects that start it
// and keep the drafts written.
namespace ormelis::designer {

// Where the load reads from: the print view's sources. The program uses the household's; tests
// provide their own through the UI context.
using plateforme::SourcesPiece;

inline constexpr std::string_view message_sans_session =
    "Cette pièce appartient à un foyer : ouvrez-la depuis votre box.";

// The load, once per showing, and the final state. Reads the demonstration data through
// `telecharger_contenu` (its `donnees_de_contenu` is the print view's).
asio::awaitable<void> charger_etabli(SourcesPiece sources, EtatEtabli etat,
                                     std::shared_ptr<SuiviBrouillons> suivi);

// The workbench's effects on its scope, in this order: demarrer_chargement, which runs the load
// once, from the sources provided above or else the household's; then the drafts' own effect
// (SuiviBrouillons::ecrire_brouillon). The drafts' tracker they share is kept by the scope and
// returned.
std::shared_ptr<SuiviBrouillons> effets_etabli(ui::Scope& scope, const EtatEtabli& etat);

// The template select: the chosen catalogue template, or its stored draft (looked up by its
// key), on its first page, with a history of its own.
void choisir_modele(const EtatEtabli& etat, SuiviBrouillons& suivi, std::string_view cle);

// The template's "id": a household template or piece has one, a catalogue template none.
[[nodiscard]] std::optional<std::string>
id_du_modele(const std::optional<kinds::TemplateEntree>& modele);

// Every "linesTable" element of every page becomes an "invoiceLinesTable" with its settings
// kept: the obsolete kind never reaches the canvas.
[[nodiscard]] std::optional<kinds::TemplateEntree>
migrer_tableaux_lignes(std::optional<kinds::TemplateEntree> modele);

} // namespace ormelis::designer
