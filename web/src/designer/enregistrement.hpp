#pragma once

#include "designer/brouillons.hpp"
#include "kinds/template.hpp"
#include "plateforme/cible.hpp"
#include "plateforme/requetes.hpp"
#include "plateforme/services.hpp"
#include "ui/scope.hpp"
#include "ui/signal.hpp"

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Saving a page to the household: "Enregistrer la page" sends the elements of the current page
// of the template in memory to the opened piece's resource, and tells how it went on the status
// line. The draft follows what the household now holds.
namespace ormelis::designer {

inline constexpr std::string_view statut_en_cours = "en cours";
inline constexpr std::string_view statut_rien_a_enregistrer = "rien à enregistrer ici";
// A page made in the designer (added, or copied: the copy leaves its source's id behind) has no
// "id": the household holds no such page, and a page save can only replace one it holds.
inline constexpr std::string_view statut_page_nouvelle =
    "page nouvelle : votre box ne peut pas recevoir une page qu'elle n'a pas ; « Exporter » la "
    "garde dans un fichier";
inline constexpr std::string_view statut_sans_cible =
    "Cette page ne peut être enregistrée que depuis l'écran qui l'a ouverte, sur votre box.";
inline constexpr std::string_view statut_sans_session =
    "Aucune session : cette page ne peut être enregistrée que depuis votre box.";
inline constexpr std::string_view statut_page_enregistree = "page enregistrée";
// A save carries the page's elements only: its switch, title, type and place, the other pages,
// and what changed while it travelled stay in the draft on this computer.
inline constexpr std::string_view statut_elements_enregistres =
    "éléments de la page enregistrés ; vos autres changements restent dans le brouillon de cet "
    "ordinateur : « Exporter » les garde dans un fichier";

// The status of a save the household took: "page enregistrée" only when the draft holds nothing
// more than what the household now holds.
[[nodiscard]] std::string_view statut_enregistre(ResteDuBrouillon reste);

// What a save reaches: the opened piece's slot, and the household's authorised PUT.
struct SortiesEnregistrement {
    std::function<std::optional<plateforme::Cible>()> lire_cible;
    std::function<asio::awaitable<std::expected<std::string, plateforme::ErreurRequete>>(
        std::string chemin, std::string corps)>
        envoyer;
};

// The program's: the slot, and requete_authentifiee on these services.
[[nodiscard]] SortiesEnregistrement sorties_enregistrement(plateforme::Services services);

// The saves on their way and the number of the newest one asked for. The save button waits for
// them all, whatever else writes to the status line meanwhile; the status they leave is the
// outcome of the newest, whichever ends last.
struct Enregistrements {
    std::size_t en_vol = 0;
    std::uint64_t dernier = 0;

    bool operator==(const Enregistrements&) const = default;
};

// "Enregistrer la page": the current page of the template in memory goes to the household from
// a task bound to the workbench; nothing without a template or past its last page. The request
// is a PUT to "/api/document/" or "/api/modele/", by the opened piece's kind, then the template's
// own "id"; its body the page's elements, then its id. A template without an "id", or a page
// whose "id" is not a text, has nothing to save; a page without any "id" is new to the household,
// which the status line says.
void lancer_enregistrement(ui::Scope& scope, const SortiesEnregistrement& sorties,
                           ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                           ui::Signal<std::size_t> page_courante,
                           ui::Signal<std::optional<std::string>> statut,
                           ui::Signal<Enregistrements> enregistrements,
                           const std::shared_ptr<SuiviBrouillons>& suivi);

} // namespace ormelis::designer
