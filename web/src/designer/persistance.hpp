#pragma once

#include "kinds/template.hpp"
#include "plateforme/cible.hpp"
#include "plateforme/requetes.hpp"
#include "plateforme/services.hpp"
#include "ui/scope.hpp"
#include "ui/signal.hpp"

#include "json/value.hpp"
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Local drafts: for each template the designer edits, a file in the data folder's "etat" folder
// holding the whole template after the latest change, which the next load prefers to the
// household's or the catalogue's version. A draft is written to a temporary file renamed over
// the old one, so that a crash leaves the old draft or the new one, never a part of either.
namespace ormelis::designer {

// The member "id" when it is a non-empty string.
[[nodiscard]] std::optional<std::string> id_chaine(const json::Extra& membres);

// The draft id, the same for writing and for looking up. A household template or piece (one
// with an "id") opened from the library is named by the identifier it was opened with; any
// other template by its key, so that a catalogue template chosen while a piece without an "id"
// is open never writes over that piece's draft.
[[nodiscard]] std::string id_brouillon(const kinds::TemplateEntree& modele,
                                       const std::optional<plateforme::Cible>& cible);

// "morvelin:brouillon:" and the draft id, unchanged.
[[nodiscard]] std::string cle_brouillon(std::string_view id);

// The draft's file: the state file of its key, or, for a key too long to make one file name,
// the state file of a fixed-length name made from the key's SHA-256. Nothing without a data
// folder, or for an id that would lead out of the "etat" folder.
[[nodiscard]] std::optional<std::filesystem::path> fichier_brouillon(std::string_view id);

// The draft file's content.
struct Brouillon {
    std::uint32_t version = 1; // any other version is ignored
    kinds::TemplateEntree modele;

    static const json::RecordDesc& json_record();
};

// The compact text of a version-1 draft of the template.
[[nodiscard]] std::string texte_brouillon(const kinds::TemplateEntree& modele);
// The template of a draft text; nothing for a text that is not a version-1 draft.
[[nodiscard]] std::optional<kinds::TemplateEntree> lire_brouillon(std::string_view texte);

// The stored draft of that id, when there is a readable one.
[[nodiscard]] std::optional<kinds::TemplateEntree> charger_brouillon(std::string_view id);
// Deletes the draft of that id; a missing draft is not an error, and a failure is silent.
void effacer_brouillon(std::string_view id);
// Writes the draft text (with its folder when missing); the path and the system's message when
// it cannot.
[[nodiscard]] std::expected<void, std::string> ecrire_fichier_brouillon(std::string_view id,
                                                                        std::string_view texte);

enum class Glissement : bool { Non, Oui };

// When the workbench's drafts are written. No draft while the template equals the version it
// was loaded as (a draft would freeze a copy that hides later changes of the household's own
// version): the first real change writes it, and an undo back to that version deletes it.
// During a drag, where every pointer move changes the template, one write per `cadence` at
// most; the write held back goes out at its due time, at the release, or when the workbench
// ends. A failed write is reported with one "[etabli]" line until a write succeeds again.
class GardeBrouillon {
public:
    using Horloge = std::chrono::steady_clock;
    using Journal = std::function<void(const std::string& ligne)>;

    explicit GardeBrouillon(Journal journal = {},
                            std::chrono::milliseconds cadence = std::chrono::milliseconds(500));

    // The version of the template under that id as it was loaded (after the load's own changes).
    void retenir_chargement(std::string id, kinds::TemplateEntree version);

    // After each change of the template. Returns when the write held back is due, if one is.
    std::optional<Horloge::time_point>
    apres_changement(const std::optional<kinds::TemplateEntree>& modele, const std::string& id,
                     Glissement glissement, Horloge::time_point maintenant);

    // Writes now what was held back for that template.
    void vider(const std::optional<kinds::TemplateEntree>& modele, const std::string& id,
               Horloge::time_point maintenant);

    // Deletes the draft and forgets what was written, so that the next change writes it again.
    void effacer(const std::string& id);

    // The household took the elements of one page: its version is now the loaded one with that
    // page's elements replaced. The draft goes only when the template in memory equals it; edits
    // of other pages, or made while the save was on its way, keep it. A page the loaded version
    // does not have leaves the household's version unknown: the draft stays.
    void page_enregistree(const std::string& id, std::string_view id_page,
                          const std::vector<kinds::TemplateElement>& elements,
                          const std::optional<kinds::TemplateEntree>& modele);

    [[nodiscard]] bool retient() const { return retenu_.has_value(); }

private:
    void ecrire(const kinds::TemplateEntree& modele, const std::string& id,
                Horloge::time_point maintenant);

    Journal journal_;
    std::chrono::milliseconds cadence_;
    std::map<std::string, kinds::TemplateEntree, std::less<>> chargements_;
    std::optional<std::string> retenu_; // the id whose write is held back
    std::optional<Horloge::time_point> derniere_ecriture_;
    // The text last written and its id: writing it again would change nothing.
    std::string dernier_id_;
    std::string dernier_texte_;
    bool en_echec_ = false;
};

// The drafts of one showing of the workbench: the keeper, and the piece the load opened, whose
// identifier names the draft. What is still held back goes out when the workbench ends (its
// last owner is the workbench's scope).
class SuiviBrouillons {
public:
    explicit SuiviBrouillons(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                             GardeBrouillon gardien = GardeBrouillon());
    ~SuiviBrouillons();
    SuiviBrouillons(const SuiviBrouillons&) = delete;
    SuiviBrouillons& operator=(const SuiviBrouillons&) = delete;

    // The draft id of the template being edited; nothing without a template.
    [[nodiscard]] std::optional<std::string> id_courant() const;
    // Writes now what is held back.
    void vider();
    // A page of that template reached the household (see GardeBrouillon::page_enregistree).
    void page_enregistree(const kinds::TemplateEntree& enregistre, std::string_view id_page,
                          const std::vector<kinds::TemplateElement>& elements);

    GardeBrouillon garde;
    std::optional<plateforme::Cible> cible; // read once by the load
    bool minuterie_armee = false;

private:
    ui::Signal<std::optional<kinds::TemplateEntree>> modele_;
};

// The workbench's draft effect, run after every change of the template or of the drag flag:
// the keeper writes, deletes or holds back; a write held back goes out at its due time from a
// task bound to the workbench.
void ecrire_brouillon(ui::Scope& scope, const std::shared_ptr<SuiviBrouillons>& suivi,
                      ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                      ui::Signal<Glissement> glissement);

// ---- Saving a page to the household ----

inline constexpr std::string_view statut_en_cours = "en cours";
inline constexpr std::string_view statut_rien_a_enregistrer = "rien à enregistrer ici";
inline constexpr std::string_view statut_sans_cible =
    "Cette page ne peut être enregistrée que depuis l'écran qui l'a ouverte, sur votre box.";
inline constexpr std::string_view statut_sans_session =
    "Aucune session : cette page ne peut être enregistrée que depuis votre box.";
inline constexpr std::string_view statut_page_enregistree = "page enregistrée";

// A page's "id": the member "id" when it is a non-empty string.
[[nodiscard]] std::optional<std::string> id_page(const kinds::PageEntree& page);

// The save's body, compact, members in byte order: the page's elements, then its id.
[[nodiscard]] std::string corps_enregistrement(const kinds::PageEntree& page,
                                               std::string_view id_page);

// "/api/document/" or "/api/modele/" by the opened piece's kind, then the template's own "id" as
// one path segment: an id such as "x/../../document/Y" must not reach another piece.
[[nodiscard]] std::string chemin_enregistrement(plateforme::Cible::Genre genre,
                                                std::string_view id_modele);

// The elements of the page of that id replaced; false when the template has no such page.
bool remplacer_elements_page(kinds::TemplateEntree& modele, std::string_view id_page,
                             const std::vector<kinds::TemplateElement>& elements);

// What a save reaches: the opened piece's slot, and the household's authorised PUT.
struct SortiesEnregistrement {
    std::function<std::optional<plateforme::Cible>()> lire_cible;
    std::function<asio::awaitable<std::expected<std::string, plateforme::ErreurRequete>>(
        std::string chemin, std::string corps)>
        envoyer;
};

// The program's: the slot, and requete_authentifiee on these services.
[[nodiscard]] SortiesEnregistrement sorties_enregistrement(plateforme::Services services);

// "Enregistrer la page": the current page of the template in memory goes to the household from
// a task bound to the workbench; nothing without a template or past its last page.
void lancer_enregistrement(ui::Scope& scope, const SortiesEnregistrement& sorties,
                           ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                           ui::Signal<std::size_t> page_courante,
                           ui::Signal<std::optional<std::string>> statut,
                           const std::shared_ptr<SuiviBrouillons>& suivi);

// The save of one page of a copy of the template; it writes its outcome to the status line.
asio::awaitable<void> enregistrer_page(SortiesEnregistrement sorties, kinds::TemplateEntree modele,
                                       kinds::PageEntree page,
                                       ui::Signal<std::optional<std::string>> statut,
                                       std::shared_ptr<SuiviBrouillons> suivi);

// ---- Exporting the template ----

// The template as an indented JSON text, members in the draft's order.
[[nodiscard]] std::string texte_export(const kinds::TemplateEntree& modele);

// Where exports go: Documents, else the profile folder.
[[nodiscard]] std::optional<std::filesystem::path> dossier_export();

// Writes the text to the folder's file named after the key and ".json", through a temporary
// file renamed over it, so that a failure leaves an earlier export whole. The key comes from the
// household or the catalogue: it is refused unless the name is one plain entry of the folder.
// The file's path, or the reason.
[[nodiscard]] std::expected<std::filesystem::path, std::string>
ecrire_export(const std::filesystem::path& dossier, std::string_view cle, std::string_view texte);

// "Exporter": the template in memory to its file, reported on the status line. The draft stays:
// nothing went to the household, and the piece reopened must still find its edits.
void exporter_modele(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<std::optional<std::string>> statut);

} // namespace ormelis::designer
