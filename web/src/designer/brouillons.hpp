#pragma once

#include "kinds/template.hpp"
#include "plateforme/cible.hpp"
#include "ui/scope.hpp"
#include "ui/signal.hpp"

#include "json/value.hpp"
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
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

// The file of the draft of that id: the state file of "morvelin:brouillon:" and the id, or, for
// an id too long to make one file name, the state file of a fixed-length name made from that
// key's SHA-256. Nothing without a data folder, or for an id that would lead out of the "etat"
// folder.
[[nodiscard]] std::optional<std::filesystem::path> fichier_brouillon(std::string_view id);

// The draft file's content, read and written through this one record: compact, "version", then
// "template", then "fingerprint" when it is known.
struct Brouillon {
    std::uint32_t version = 1; // any other version is ignored
    kinds::TemplateEntree modele;
    // The fingerprint of the version the draft was made against; drafts written before the
    // fingerprints have none.
    std::optional<std::string> empreinte = std::nullopt;

    static const json::RecordDesc& json_record();

    // The draft of that text; nothing for a text that is not a version-1 draft.
    [[nodiscard]] static std::optional<Brouillon> lire(std::string_view texte);
    [[nodiscard]] std::string texte() const;

    // The fingerprint of a version of a template: the SHA-256, in lower-case hexadecimal, of its
    // value form (each element as a save sends it) written compactly, whole numbers as integers.
    // A household stores a saved page's elements as sent and may serve them back in another
    // layout, member order or number form (12.0 as 12): the version loaded with a saved page's
    // elements put in has the fingerprint of the household's next answer.
    [[nodiscard]] static std::string empreinte_de(const kinds::TemplateEntree& modele);
};

// The stored draft of that id, when there is a readable one.
[[nodiscard]] std::optional<Brouillon> charger_brouillon(std::string_view id);

// Whether a box of the sheet is being dragged, which spaces the draft's writes out.
enum class EnGlissement : bool { Non, Oui };

// What the workbench must say about its drafts, on its status line and for as long as it holds:
// a draft that could not be written or deleted (the next opening would start from an older
// state), and a draft opened over a version that has changed since it was made.
struct AvisBrouillon {
    std::optional<std::string> echec;
    bool ecart = false;

    bool operator==(const AvisBrouillon&) const = default;
};

// What the draft holds after a page save: nothing the household lacks, or changes the save did
// not carry (the page's switch, title, type or place, other pages, edits made while it travelled).
enum class ResteDuBrouillon : bool { Rien, Changements };

inline constexpr std::string_view prefixe_echec_ecriture = "Brouillon non enregistré : ";
inline constexpr std::string_view prefixe_echec_effacement = "Brouillon périmé non effacé : ";

// The drafts of one showing of the workbench, following the template in memory.
//
// No draft while the template equals the version it was loaded as (a draft would freeze a copy
// that hides later changes of the household's own version): the first real change writes it,
// and an undo back to that version deletes it. During a drag, where every pointer move changes
// the template, one write per `cadence` at most; the write held back goes out at its due time,
// at the release, or when the tracker ends (its last owner is the workbench's scope). A failed
// write or delete is reported with one "[etabli]" line until one succeeds again, and published
// on `avis` for as long, with the gap between a draft and the version it was opened over.
struct ReglagesBrouillons {
    // Where the "[etabli]" lines go; the standard error when empty.
    std::function<void(const std::string& ligne)> journal;
    std::chrono::milliseconds cadence = std::chrono::milliseconds(500);
    // std::chrono::steady_clock::now when empty.
    std::function<std::chrono::steady_clock::time_point()> horloge;
};

class SuiviBrouillons {
public:
    using Horloge = std::chrono::steady_clock;

    explicit SuiviBrouillons(
        ui::Signal<std::optional<kinds::TemplateEntree>> modele,
        ui::Signal<AvisBrouillon> avis = ui::Signal<AvisBrouillon>(AvisBrouillon{}),
        ReglagesBrouillons reglages = {});
    ~SuiviBrouillons();
    SuiviBrouillons(const SuiviBrouillons&) = delete;
    SuiviBrouillons& operator=(const SuiviBrouillons&) = delete;

    // The workbench's draft effect, on its scope: after every change of the template or of the
    // drag flag, apres_changement; a write held back goes out at its due time from a task bound
    // to the workbench.
    static void ecrire_brouillon(ui::Scope& scope, const std::shared_ptr<SuiviBrouillons>& suivi,
                                 ui::Signal<EnGlissement> glissement);

    // The template to edit for a version just loaded: its stored draft when there is one, else
    // that version. The draft of the piece the library opened is named by the identifier it was
    // opened with when the template has an "id", by the template's key otherwise; the draft of a
    // catalogue template by its key, even when it carries an "id" and a piece is open. The
    // draft's edits were made against the version of its fingerprint: the drafts written from it
    // keep that fingerprint until a save, and when it is not the loaded version's, the gap is
    // told (a draft without a fingerprint tells nothing: what it was made against is not known).
    [[nodiscard]] kinds::TemplateEntree ouvrir_piece(kinds::TemplateEntree version,
                                                     const plateforme::Cible& cible);
    [[nodiscard]] kinds::TemplateEntree ouvrir_catalogue(kinds::TemplateEntree version);

    // The id whose draft holds `modele`, the template being edited.
    [[nodiscard]] std::string id_brouillon(const kinds::TemplateEntree& modele) const;

    // After each change of the template in memory: writes, deletes or holds back its draft.
    // Returns when the write held back is due, if one is.
    std::optional<Horloge::time_point> apres_changement(EnGlissement glissement);
    // Writes now what is held back.
    void vider();
    [[nodiscard]] bool retient() const { return retenu_.has_value(); }

    // The household took the elements of one page of that template: its version is now the
    // loaded one with that page's elements replaced. The draft goes only when the template in
    // memory equals it; edits of other pages, or made while the save was on its way, keep it, and
    // the draft kept records at once the household's new version, so that the next opening tells
    // no gap that this save made. A page the loaded version does not have leaves the household's
    // version unknown: the draft stays as it was. Returns whether the draft still holds changes
    // that the household has not received.
    [[nodiscard]] ResteDuBrouillon
    page_enregistree(const kinds::TemplateEntree& enregistre, std::string_view id_page,
                     const std::vector<kinds::TemplateElement>& elements);

private:
    // Where the template being edited came from: the piece the library opened, or the catalogue.
    enum class Origine : bool { Piece, Catalogue };

    // The version loaded under an id, and the fingerprint its drafts record.
    struct Chargement {
        kinds::TemplateEntree version;
        std::optional<std::string> base;
    };

    static asio::awaitable<void> vider_a_echeance(std::shared_ptr<SuiviBrouillons> suivi,
                                                  Horloge::time_point echeance);

    kinds::TemplateEntree ouvrir(kinds::TemplateEntree version);
    void ecrire(const kinds::TemplateEntree& modele, const std::string& id,
                Horloge::time_point maintenant);
    void effacer(const std::string& id);
    void echouer(std::string message);
    // Makes `avis` tell what there now is to say.
    void publier();

    ui::Signal<std::optional<kinds::TemplateEntree>> modele_;
    ui::Signal<AvisBrouillon> publie_;
    ReglagesBrouillons reglages_;
    std::optional<plateforme::Cible> cible_; // the piece the library opened
    Origine origine_ = Origine::Piece;       // of the template being edited
    std::map<std::string, Chargement, std::less<>> chargements_;
    std::optional<std::string> retenu_; // the id whose write is held back
    std::optional<Horloge::time_point> derniere_ecriture_;
    // The text last written and its id: writing it again would change nothing.
    std::string dernier_id_;
    std::string dernier_texte_;
    AvisBrouillon avis_;
    bool minuterie_armee_ = false;
};

} // namespace ormelis::designer
