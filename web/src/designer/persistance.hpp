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
// the old one, so that a crash leaves the old draft or the new one, never a part of either. It
// also records the fingerprint of the version it was made against, so that a draft opened over
// a version changed since (saved from another device, or saved here while the draft could not
// follow) is said to be so before it is saved back.
namespace ormelis::designer {

// The member "id" when it is a non-empty string.
[[nodiscard]] std::optional<std::string> id_chaine(const json::Extra& membres);

// The draft id, the same for writing and for looking up. A household template or piece (one
// with an "id") opened from the library is named by the identifier it was opened with (`cible`,
// given only for the template that is the opened piece); any other template by its key, so that
// a catalogue template never takes the opened piece's draft, "id" or not.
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

// The fingerprint of a version of a template: the SHA-256, in lower-case hexadecimal, of its
// compact text as the drafts write it.
[[nodiscard]] std::string empreinte_modele(const kinds::TemplateEntree& modele);

// The compact text of a version-1 draft of the template, with the fingerprint of the version it
// was made against when that is known ("fingerprint", after "version" and "template").
[[nodiscard]] std::string texte_brouillon(const kinds::TemplateEntree& modele,
                                          const std::optional<std::string>& empreinte = {});
// The template of a draft text; nothing for a text that is not a version-1 draft.
[[nodiscard]] std::optional<kinds::TemplateEntree> lire_brouillon(std::string_view texte);

// A draft as read back: its template, and the fingerprint it records (drafts written before the
// fingerprints have none).
struct BrouillonLu {
    kinds::TemplateEntree modele;
    std::optional<std::string> empreinte;
};
[[nodiscard]] std::optional<BrouillonLu> relire_brouillon(std::string_view texte);

// The stored draft of that id, when there is a readable one.
[[nodiscard]] std::optional<kinds::TemplateEntree> charger_brouillon(std::string_view id);
[[nodiscard]] std::optional<BrouillonLu> charger_brouillon_lu(std::string_view id);
// Deletes the draft of that id; a missing draft is not an error, and a failure is silent.
void effacer_brouillon(std::string_view id);
// The same, saying why a draft that is there could not be deleted.
[[nodiscard]] std::expected<void, std::string> supprimer_fichier_brouillon(std::string_view id);
// Writes the draft text (with its folder when missing); the path and the system's message when
// it cannot.
[[nodiscard]] std::expected<void, std::string> ecrire_fichier_brouillon(std::string_view id,
                                                                        std::string_view texte);

enum class Glissement : bool { Non, Oui };

// What the workbench must say about its drafts, on its status line and for as long as it holds:
// a draft that could not be written or deleted (the next opening would start from an older
// state), and a draft opened over a version that has changed since it was made.
struct AvisBrouillon {
    std::optional<std::string> echec;
    bool ecart = false;

    bool operator==(const AvisBrouillon&) const = default;
};

inline constexpr std::string_view prefixe_echec_ecriture = "Brouillon non enregistré : ";
inline constexpr std::string_view prefixe_echec_effacement = "Brouillon périmé non effacé : ";

// When the workbench's drafts are written. No draft while the template equals the version it
// was loaded as (a draft would freeze a copy that hides later changes of the household's own
// version): the first real change writes it, and an undo back to that version deletes it.
// During a drag, where every pointer move changes the template, one write per `cadence` at
// most; the write held back goes out at its due time, at the release, or when the workbench
// ends. A failed write or delete is reported with one "[etabli]" line until one succeeds again,
// and kept in `avis()` for as long.
class GardeBrouillon {
public:
    using Horloge = std::chrono::steady_clock;
    using Journal = std::function<void(const std::string& ligne)>;

    explicit GardeBrouillon(Journal journal = {},
                            std::chrono::milliseconds cadence = std::chrono::milliseconds(500));

    // The version of the template under that id as it was loaded (after the load's own changes);
    // the drafts written for it record its fingerprint.
    void retenir_chargement(std::string id, kinds::TemplateEntree version);

    // The stored draft opened in place of that loaded version. Its edits were made against the
    // version of its fingerprint: the drafts written from it keep that fingerprint until a save,
    // and when it is not the loaded version's, the gap is told (a draft without a fingerprint
    // tells nothing: what it was made against is not known).
    void reprendre(const std::string& id, const std::optional<std::string>& empreinte);

    [[nodiscard]] const AvisBrouillon& avis() const { return avis_; }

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
    // The version loaded under an id, and the fingerprint its drafts record.
    struct Chargement {
        kinds::TemplateEntree version;
        std::optional<std::string> base;
    };

    void ecrire(const kinds::TemplateEntree& modele, const std::string& id,
                Horloge::time_point maintenant);
    void echouer(std::string message);

    Journal journal_;
    std::chrono::milliseconds cadence_;
    std::map<std::string, Chargement, std::less<>> chargements_;
    std::optional<std::string> retenu_; // the id whose write is held back
    std::optional<Horloge::time_point> derniere_ecriture_;
    // The text last written and its id: writing it again would change nothing.
    std::string dernier_id_;
    std::string dernier_texte_;
    AvisBrouillon avis_;
};

// Where the template being edited came from: the piece the library opened, or the catalogue.
enum class Origine : bool { Piece, Catalogue };

// The drafts of one showing of the workbench: the keeper, and the piece the load opened, whose
// identifier names the draft of that piece. What is still held back goes out when the workbench
// ends (its last owner is the workbench's scope). What the keeper has to say is published on
// `avis` after each of its steps.
class SuiviBrouillons {
public:
    explicit SuiviBrouillons(
        ui::Signal<std::optional<kinds::TemplateEntree>> modele,
        GardeBrouillon gardien = GardeBrouillon(),
        ui::Signal<AvisBrouillon> avis = ui::Signal<AvisBrouillon>(AvisBrouillon{}));
    ~SuiviBrouillons();
    SuiviBrouillons(const SuiviBrouillons&) = delete;
    SuiviBrouillons& operator=(const SuiviBrouillons&) = delete;

    // The template to edit for a version just loaded from there: its stored draft when there is
    // one (the draft of a catalogue template is looked up by its key), else that version.
    [[nodiscard]] kinds::TemplateEntree ouvrir(kinds::TemplateEntree version, Origine origine);

    // The draft id of a template of the current origin, and of the template being edited; the
    // latter is nothing without a template.
    [[nodiscard]] std::string id_de(const kinds::TemplateEntree& modele) const;
    [[nodiscard]] std::optional<std::string> id_courant() const;
    // Writes now what is held back.
    void vider();
    // A page of that template reached the household (see GardeBrouillon::page_enregistree).
    void page_enregistree(const kinds::TemplateEntree& enregistre, std::string_view id_page,
                          const std::vector<kinds::TemplateElement>& elements);
    // Makes `avis` tell what the keeper now has to say.
    void publier();

    GardeBrouillon garde;
    std::optional<plateforme::Cible> cible; // read once by the load
    Origine origine = Origine::Piece;       // of the template being edited
    bool minuterie_armee = false;

private:
    ui::Signal<std::optional<kinds::TemplateEntree>> modele_;
    ui::Signal<AvisBrouillon> avis_;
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

// The saves on their way and the number of the newest one asked for. The save button waits for
// them all, whatever else writes to the status line meanwhile; the status they leave is the
// outcome of the newest, whichever ends last.
struct Enregistrements {
    std::size_t en_vol = 0;
    std::uint64_t dernier = 0;

    bool operator==(const Enregistrements&) const = default;
};

// "Enregistrer la page": the current page of the template in memory goes to the household from
// a task bound to the workbench; nothing without a template or past its last page.
void lancer_enregistrement(ui::Scope& scope, const SortiesEnregistrement& sorties,
                           ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                           ui::Signal<std::size_t> page_courante,
                           ui::Signal<std::optional<std::string>> statut,
                           ui::Signal<Enregistrements> enregistrements,
                           const std::shared_ptr<SuiviBrouillons>& suivi);

// The save of one page of a copy of the template: the status text it ends with.
asio::awaitable<std::string> envoyer_page(SortiesEnregistrement sorties,
                                          kinds::TemplateEntree modele, kinds::PageEntree page,
                                          std::shared_ptr<SuiviBrouillons> suivi);

// The same, writing its outcome to the status line.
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
