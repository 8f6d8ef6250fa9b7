/*
 * Keeps the latest state of each edited template in a draft file, saves one page at a time to the
 * household, and exports a template as indented JSON. A draft is named from its draft id, with
 * keys too long for a file name replaced by a hash. Its text is a compact object with "version" 1,
 * "template" and, optionally, the fingerprint of the version it was made against. GardeBrouillon
 * decides on each change whether to write the draft, hold the write back during a drag, or delete
 * the draft when the template is back to its loaded version. SuiviBrouillons wraps it with the
 * signals, publishes its notice after each step and writes what is held back when it is destroyed.
 * A successful page save reports to the tracker, so that the draft's fingerprint can follow the
 * household's version or the draft can go.
 */
#include "designer/persistance.hpp"

#include "kinds/element_writer.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/dossier_donnees.hpp"
#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include "json/record.hpp"
#include "json/sink.hpp"
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <openssl/evp.h>
#include <span>
#include <unistd.h>
#include <utility>

namespace ormelis::designer {

namespace {

// The longest state-file name used as it is. The temporary file of a write adds about twenty
// characters to the name, and the whole must stay under the file system's 255.
constexpr std::size_t NOM_DE_FICHIER_MAX = 200;

// SHA-256 of the text's bytes through EVP_Digest, as lower-case hex of the `taille` bytes produced
// (32 for SHA-256, so 64 characters). A failed digest gives an empty string, which callers take as
// "no hash".
std::string empreinte_hex(std::string_view texte) {
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int taille = 0;
    if (EVP_Digest(texte.data(), texte.size(), empreinte, &taille, EVP_sha256(), nullptr) != 1)
        return {};
    return systeme::en_hexa(std::span<const unsigned char>(empreinte, taille),
                            systeme::Casse::Minuscules);
}

// The default journal: each report becomes one line on standard error.
void journal_erreur_standard(const std::string& ligne) {
    std::fputs((ligne + "\n").c_str(), stderr);
}

} // namespace

// A number, null or empty-string "id" counts as none, so callers never get an empty id.
std::optional<std::string> id_chaine(const json::Extra& membres) {
    auto it = membres.find("id");
    if (it == membres.end() || !it->second.is_string())
        return std::nullopt;
    const auto& id = it->second.get_ref<const std::string&>();
    if (id.empty())
        return std::nullopt;
    return id;
}

// The opened piece's identifier wins only when both `cible` is given and the template has a string
// "id". For example, key "k", "id" "42" and cible identifier "p7" give "p7"; the same template
// with no cible, or with no "id", gives "k".
std::string id_brouillon(const kinds::TemplateEntree& modele,
                         const std::optional<plateforme::Cible>& cible) {
    return cible && id_chaine(modele.extra) ? cible->identifiant : modele.key;
}

std::string cle_brouillon(std::string_view id) {
    return "morvelin:brouillon:" + std::string(id);
}

// The prefix "morvelin:brouillon:" is 19 characters, so with ".json" an id of up to 176 characters
// keeps its plain name (19 + 176 + 5 = 200). An id of 177 goes over, and its name becomes the
// 19-character "#" prefix plus 64 hex digits.
std::optional<std::filesystem::path> fichier_brouillon(std::string_view id) {
    std::string cle = cle_brouillon(id);
    if (cle.size() + std::string_view(".json").size() > NOM_DE_FICHIER_MAX) {
        // "#" where a plain key has ":": no draft id can give this name.
        const std::string empreinte = empreinte_hex(cle);
        // Without a hash there is no name to use, so the id gets no file at all rather than an
        // over-long one.
        if (empreinte.empty())
            return std::nullopt;
        cle = "morvelin:brouillon#" + empreinte;
    }
    return plateforme::fichier_etat(cle);
}

// Describes only "version" and "template", and also accepts the array form. For that reason the
// optional fingerprint is read through a separate record.
const json::RecordDesc& Brouillon::json_record() {
    static constexpr json::FieldDesc champs[] = {
        json::field<&Brouillon::version>("version"),
        json::field<&Brouillon::modele>("template"),
    };
    static constexpr json::RecordDesc desc{"Brouillon", champs, json::ArrayForm::Yes};
    return desc;
}

namespace {

// The member a draft adds beside its version and template. Read on its own, so that a draft
// without it, or in the array form, reads as before.
struct EmpreinteBrouillon {
    std::optional<std::string> empreinte;

    // Object form only: a draft stored as an array fails this read, and so has no fingerprint.
    static const json::RecordDesc& json_record() {
        static constexpr json::FieldDesc champs[] = {
            json::field<&EmpreinteBrouillon::empreinte>("fingerprint"),
        };
        static constexpr json::RecordDesc desc{"Brouillon", champs, json::ArrayForm::No};
        return desc;
    }
};

} // namespace

// Two templates share a fingerprint exactly when their compact texts are equal. Chargement::base
// and the drafts' "fingerprint" member are compared on that basis.
std::string empreinte_modele(const kinds::TemplateEntree& modele) {
    return empreinte_hex(json::to_text(modele, json::Layout::Compact));
}

// Written member by member, not through Brouillon's record, so that the optional "fingerprint" can
// follow. With no fingerprint the member is left out entirely. The version is always 1.
std::string texte_brouillon(const kinds::TemplateEntree& modele,
                            const std::optional<std::string>& empreinte) {
    std::string texte;
    json::TextWriter ecrivain(texte, json::Layout::Compact);
    ecrivain.begin_object();
    ecrivain.key("version");
    json::Codec<std::uint32_t>::write(ecrivain, 1);
    ecrivain.key("template");
    json::Codec<kinds::TemplateEntree>::write(ecrivain, modele);
    if (empreinte) {
        ecrivain.key("fingerprint");
        ecrivain.string(*empreinte);
    }
    ecrivain.end_object();
    return texte;
}

// The text is parsed twice. The first read must succeed and give version 1, otherwise nothing is
// returned. The second read is best-effort: if it fails, the draft still loads, just without a
// fingerprint.
std::optional<BrouillonLu> relire_brouillon(std::string_view texte) {
    auto brouillon = json::from_text<Brouillon>(texte);
    if (!brouillon || brouillon->version != 1)
        return std::nullopt;
    BrouillonLu lu{std::move(brouillon->modele), std::nullopt};
    if (auto empreinte = json::from_text<EmpreinteBrouillon>(texte))
        lu.empreinte = std::move(empreinte->empreinte);
    return lu;
}

std::optional<kinds::TemplateEntree> lire_brouillon(std::string_view texte) {
    auto lu = relire_brouillon(texte);
    if (!lu)
        return std::nullopt;
    return std::move(lu->modele);
}

// No path for the id, an absent or unreadable file, and text that is not a version-1 draft all
// give nothing.
std::optional<BrouillonLu> charger_brouillon_lu(std::string_view id) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return std::nullopt;
    auto texte = systeme::lire_fichier_si_present(*chemin);
    if (!texte || !*texte)
        return std::nullopt;
    return relire_brouillon(**texte);
}

std::optional<kinds::TemplateEntree> charger_brouillon(std::string_view id) {
    auto lu = charger_brouillon_lu(id);
    if (!lu)
        return std::nullopt;
    return std::move(lu->modele);
}

// Discards the reason, so callers cannot tell a failed delete from a successful one.
void effacer_brouillon(std::string_view id) {
    (void)supprimer_fichier_brouillon(id);
}

// An id without a path counts as deleted: ecrire_fichier_brouillon uses the same path lookup, so
// nothing can ever have been written for it.
std::expected<void, std::string> supprimer_fichier_brouillon(std::string_view id) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return {};
    if (auto supprime = systeme::supprimer_fichier(*chemin); !supprime)
        return std::unexpected(chemin->string() + " : " + supprime.error().texte());
    return {};
}

// The folder is created with mode 0700 and the file written with mode 0600. Each error message
// carries the draft's path, followed by the system's text.
std::expected<void, std::string> ecrire_fichier_brouillon(std::string_view id,
                                                          std::string_view texte) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return std::unexpected("pas de fichier de brouillon pour « " + std::string(id) + " »");
    auto echec = [&](const systeme::ErreurSysteme& e) {
        return std::unexpected(chemin->string() + " : " + e.texte());
    };
    if (auto dossier = systeme::creer_dossiers_manquants(chemin->parent_path(), 0700); !dossier)
        return echec(dossier.error());
    if (auto ecrit = systeme::remplacer_fichier(*chemin, texte, 0600); !ecrit)
        return echec(ecrit.error());
    return {};
}

// An empty journal is replaced by the standard-error one, so `journal_` can always be called.
GardeBrouillon::GardeBrouillon(Journal journal, std::chrono::milliseconds cadence)
    : journal_(journal ? std::move(journal) : Journal(journal_erreur_standard)), cadence_(cadence) {
}

// The loaded version's own fingerprint becomes the base recorded by later drafts. Loading the same
// id again replaces the earlier record, and any gap notice is cleared until reprendre says
// otherwise.
void GardeBrouillon::retenir_chargement(std::string id, kinds::TemplateEntree version) {
    std::string empreinte = empreinte_modele(version);
    chargements_.insert_or_assign(std::move(id),
                                  Chargement{std::move(version), std::move(empreinte)});
    avis_.ecart = false;
}

// Ignored for an id that retenir_chargement has not recorded, so that call must come first. For
// example, loaded fingerprint "a" and draft fingerprint "b" set `ecart` and make "b" the base. A
// draft without a fingerprint clears `ecart` and leaves no base.
void GardeBrouillon::reprendre(const std::string& id, const std::optional<std::string>& empreinte) {
    auto charge = chargements_.find(id);
    if (charge == chargements_.end())
        return;
    avis_.ecart = empreinte && *empreinte != charge->second.base;
    charge->second.base = empreinte;
}

std::optional<GardeBrouillon::Horloge::time_point>
GardeBrouillon::apres_changement(const std::optional<kinds::TemplateEntree>& modele,
                                 const std::string& id, Glissement glissement,
                                 Horloge::time_point maintenant) {
    // A write held back for another template cannot be made any more: that template is gone
    // from memory. Only a change of template in the middle of a drag comes here.
    if (retenu_ && (!modele || *retenu_ != id))
        retenu_.reset();
    if (!modele)
        return std::nullopt;
    // Back to exactly the loaded version: the draft is deleted instead of written, and nothing is
    // held back.
    auto charge = chargements_.find(id);
    if (charge != chargements_.end() && charge->second.version == *modele) {
        effacer(id);
        return std::nullopt;
    }
    // Only a drag is paced, and only once a write has happened. With a cadence of 500 ms and a
    // last write at t = 1000, a change at t = 1300 is held back and due at 1500. A change at t =
    // 1600 writes immediately.
    if (glissement == Glissement::Oui && derniere_ecriture_ &&
        maintenant - *derniere_ecriture_ < cadence_) {
        retenu_ = id;
        return *derniere_ecriture_ + cadence_;
    }
    // This write covers whatever was held back for this id.
    retenu_.reset();
    ecrire(*modele, id, maintenant);
    return std::nullopt;
}

// Writes only when the id held back is still the current template's; otherwise the pending write
// is dropped. `meme` is computed before the reset clears `retenu_`.
void GardeBrouillon::vider(const std::optional<kinds::TemplateEntree>& modele,
                           const std::string& id, Horloge::time_point maintenant) {
    if (!retenu_)
        return;
    const bool meme = modele && *retenu_ == id;
    retenu_.reset();
    if (meme)
        ecrire(*modele, id, maintenant);
}

// Clearing the last text of this id makes the next change write again, even when its text matches
// the one last written.
void GardeBrouillon::effacer(const std::string& id) {
    if (retenu_ == id)
        retenu_.reset();
    if (dernier_id_ == id)
        dernier_texte_.clear();
    // On failure `ecart` is left as it is and the failure notice stays, because the old draft is
    // still there.
    if (auto efface = supprimer_fichier_brouillon(id); !efface) {
        // The draft stays behind, older than what the user sees or saved: the next opening
        // would start from it.
        echouer(std::string(prefixe_echec_effacement) + efface.error());
        return;
    }
    avis_.echec.reset();
    // Nothing left that was made against another version.
    avis_.ecart = false;
}

// An id that was never loaded is ignored.
void GardeBrouillon::page_enregistree(const std::string& id, std::string_view id_page,
                                      const std::vector<kinds::TemplateElement>& elements,
                                      const std::optional<kinds::TemplateEntree>& modele) {
    auto charge = chargements_.find(id);
    if (charge == chargements_.end())
        return;
    Chargement& c = charge->second;
    // Must be decided before the elements are replaced: the replacement changes the version's
    // fingerprint. A base that was a draft's older fingerprint therefore stays as it was.
    const bool a_jour = c.base == empreinte_modele(c.version);
    // A page id the loaded version lacks changes nothing at all, including the notice and the
    // draft.
    if (!remplacer_elements_page(c.version, id_page, elements))
        return;
    // The drafts follow the household's new version, unless they were made against an older one:
    // their other pages still are.
    if (a_jour)
        c.base = empreinte_modele(c.version);
    // What the user saw is saved: the gap has been told and acted on.
    avis_.ecart = false;
    if (modele && *modele == c.version)
        effacer(id);
}

// Logs only when the message differs from the current failure, so a failure repeated on every
// change gives one line. A success resets `echec`, so the next failure logs again.
void GardeBrouillon::echouer(std::string message) {
    if (avis_.echec != message)
        journal_("[etabli] " + message);
    avis_.echec = std::move(message);
}

// The recorded base goes into the text, so a draft resumed over an older version keeps that
// version's fingerprint.
void GardeBrouillon::ecrire(const kinds::TemplateEntree& modele, const std::string& id,
                            Horloge::time_point maintenant) {
    auto charge = chargements_.find(id);
    std::string texte =
        texte_brouillon(modele, charge != chargements_.end() ? charge->second.base : std::nullopt);
    // An identical text for the same id is skipped, without even updating the pacing time.
    if (id == dernier_id_ && texte == dernier_texte_)
        return;
    // Set before the attempt, so failed writes pace a drag just as successful ones do.
    derniere_ecriture_ = maintenant;
    auto ecrit = ecrire_fichier_brouillon(id, texte);
    if (!ecrit) {
        echouer(std::string(prefixe_echec_ecriture) + ecrit.error());
        // Cleared so that the next change retries, even if its text matches the last successful
        // write.
        dernier_texte_.clear();
        return;
    }
    avis_.echec.reset();
    dernier_id_ = id;
    dernier_texte_ = std::move(texte);
}

SuiviBrouillons::SuiviBrouillons(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                                 GardeBrouillon gardien, ui::Signal<AvisBrouillon> avis)
    : garde(std::move(gardien)), modele_(std::move(modele)), avis_(std::move(avis)) {}

// A write still held back goes out when the last owner releases the tracker.
SuiviBrouillons::~SuiviBrouillons() {
    vider();
}

// `origine` must be set first, because id_de reads it. retenir_chargement must come before
// reprendre, which ignores unknown ids. The published notice then reflects any gap the draft
// brings.
kinds::TemplateEntree SuiviBrouillons::ouvrir(kinds::TemplateEntree version, Origine depuis) {
    origine = depuis;
    const std::string id = id_de(version);
    garde.retenir_chargement(id, version);
    auto brouillon = charger_brouillon_lu(id);
    if (brouillon)
        garde.reprendre(id, brouillon->empreinte);
    publier();
    return brouillon ? std::move(brouillon->modele) : std::move(version);
}

// The opened piece's target is passed only for a template of piece origin.
std::string SuiviBrouillons::id_de(const kinds::TemplateEntree& modele) const {
    // A catalogue template is named by its key even when it carries an "id": the piece opened
    // meanwhile must not lend it its identifier.
    return id_brouillon(modele, origine == Origine::Piece ? cible : std::nullopt);
}

std::optional<std::string> SuiviBrouillons::id_courant() const {
    const auto& modele = modele_.peek();
    if (!modele)
        return std::nullopt;
    return id_de(*modele);
}

// Without a template the id is empty and the modele is empty, so GardeBrouillon::vider drops the
// held write instead of writing it.
void SuiviBrouillons::vider() {
    if (!garde.retient())
        return;
    auto id = id_courant();
    garde.vider(modele_.peek(), id.value_or(std::string()), GardeBrouillon::Horloge::now());
    publier();
}

void SuiviBrouillons::page_enregistree(const kinds::TemplateEntree& enregistre,
                                       std::string_view id_page,
                                       const std::vector<kinds::TemplateElement>& elements) {
    garde.page_enregistree(id_de(enregistre), id_page, elements, modele_.peek());
    publier();
}

// The signal is set only when the keeper's notice differs from what it already holds.
void SuiviBrouillons::publier() {
    if (avis_.peek() != garde.avis())
        avis_.set(garde.avis());
}

namespace {

// The shared pointer keeps the tracker alive until the timer fires. A wait error is captured
// rather than thrown, so the flag is still cleared and the held write still attempted.
asio::awaitable<void> vider_a_echeance(std::shared_ptr<SuiviBrouillons> suivi,
                                       GardeBrouillon::Horloge::time_point echeance) {
    asio::steady_timer minuterie(co_await asio::this_coro::executor, echeance);
    std::error_code erreur;
    co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
    suivi->minuterie_armee = false;
    suivi->vider();
}

} // namespace

// Reads the template and drag flag with get(), unlike the peek() used elsewhere. An empty id
// stands for "no template". Only one timer task runs at a time; when it fires it writes whatever
// is then held back, and a later hold arms a new one.
void ecrire_brouillon(ui::Scope& scope, const std::shared_ptr<SuiviBrouillons>& suivi,
                      ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                      ui::Signal<Glissement> glissement) {
    const auto& courant = modele.get();
    const Glissement g = glissement.get();
    const std::string id = courant ? suivi->id_de(*courant) : std::string();
    auto echeance = suivi->garde.apres_changement(courant, id, g, GardeBrouillon::Horloge::now());
    suivi->publier();
    if (echeance && !suivi->minuterie_armee) {
        suivi->minuterie_armee = true;
        ui::spawn(scope, vider_a_echeance(suivi, *echeance));
    }
}

std::optional<std::string> id_page(const kinds::PageEntree& page) {
    return id_chaine(page.extra);
}

// "elements" sorts before "pageId", which gives the byte order of the names.
std::string corps_enregistrement(const kinds::PageEntree& page, std::string_view id_page) {
    // Written member by member, in byte order of the names, rather than through a value tree:
    // the elements are those the designer holds, each in the form it edits.
    std::string corps;
    json::TextWriter ecrivain(corps, json::Layout::Compact);
    ecrivain.begin_object();
    ecrivain.key("elements");
    ecrivain.begin_array();
    for (const kinds::TemplateElement& element : page.elements)
        ecrivain.value(kinds::serialize_element(element));
    ecrivain.end_array();
    ecrivain.key("pageId");
    ecrivain.string(id_page);
    ecrivain.end_object();
    return corps;
}

std::string chemin_enregistrement(plateforme::Cible::Genre genre, std::string_view id_modele) {
    const char* etagere =
        genre == plateforme::Cible::Genre::Document ? "/api/document/" : "/api/modele/";
    return etagere + systeme::segment_chemin(id_modele);
}

// The first page whose "id" equals `id` gets a copy of the elements. Pages without a string "id"
// never match.
bool remplacer_elements_page(kinds::TemplateEntree& modele, std::string_view id,
                             const std::vector<kinds::TemplateElement>& elements) {
    for (kinds::PageEntree& page : modele.pages) {
        if (id_page(page) == id) {
            page.elements = elements;
            return true;
        }
    }
    return false;
}

// The services are captured by value, so the returned function does not depend on the caller's
// copy.
SortiesEnregistrement sorties_enregistrement(plateforme::Services services) {
    return {
        plateforme::lire_cible,
        [services](std::string chemin, std::string corps) {
            return plateforme::requete_authentifiee(services, std::move(chemin), std::move(corps));
        },
    };
}

namespace {

// One save asked for by the user, numbered: it tells its outcome only when no newer save was
// asked for meanwhile, and it is counted out when it ends. A save dropped with the workbench
// counts nothing: the count goes with it.
asio::awaitable<void> enregistrement_en_vol(SortiesEnregistrement sorties,
                                            kinds::TemplateEntree modele, kinds::PageEntree page,
                                            ui::Signal<std::optional<std::string>> statut,
                                            ui::Signal<Enregistrements> enregistrements,
                                            std::uint64_t numero,
                                            std::shared_ptr<SuiviBrouillons> suivi) {
    // Only the newest save sets the status. For example, with saves 1 and 2 in flight, save 1
    // ending last leaves save 2's outcome. The count drops whatever the outcome.
    std::string issue =
        co_await envoyer_page(std::move(sorties), std::move(modele), std::move(page), suivi);
    if (enregistrements.peek().dernier == numero)
        statut.set(std::move(issue));
    enregistrements.update([](Enregistrements& e) { --e.en_vol; });
}

} // namespace

// Returns before touching the counters or status when there is nothing to send. The task receives
// copies of the template and page, so edits made meanwhile do not change what is sent.
void lancer_enregistrement(ui::Scope& scope, const SortiesEnregistrement& sorties,
                           ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                           ui::Signal<std::size_t> page_courante,
                           ui::Signal<std::optional<std::string>> statut,
                           ui::Signal<Enregistrements> enregistrements,
                           const std::shared_ptr<SuiviBrouillons>& suivi) {
    const auto& courant = modele.peek();
    if (!courant)
        return;
    const std::size_t page = page_courante.peek();
    if (page >= courant->pages.size())
        return;
    std::uint64_t numero = 0;
    // The number is taken inside the update, so every save gets a distinct, increasing number.
    enregistrements.update([&](Enregistrements& e) {
        ++e.en_vol;
        numero = ++e.dernier;
    });
    statut.set(std::string(statut_en_cours));
    ui::spawn(scope, enregistrement_en_vol(sorties, *courant, courant->pages[page], statut,
                                           enregistrements, numero, suivi));
}

// Both ids are checked before the target is read. The tracker hears of the save only when the
// request succeeded.
asio::awaitable<std::string> envoyer_page(SortiesEnregistrement sorties,
                                          kinds::TemplateEntree modele, kinds::PageEntree page,
                                          std::shared_ptr<SuiviBrouillons> suivi) {
    const auto id_modele = id_chaine(modele.extra);
    const auto id = id_page(page);
    if (!id_modele || !id)
        co_return std::string(statut_rien_a_enregistrer);
    std::string corps = corps_enregistrement(page, *id);
    const auto cible = sorties.lire_cible();
    if (!cible)
        co_return std::string(statut_sans_cible);
    auto reponse =
        co_await sorties.envoyer(chemin_enregistrement(cible->genre, *id_modele), std::move(corps));
    // A missing session gets its own status; any other failure reports the request's message.
    if (!reponse)
        co_return reponse.error().est_sans_session() ? std::string(statut_sans_session)
                                                     : std::move(reponse.error().message);
    if (suivi)
        suivi->page_enregistree(modele, *id, page.elements);
    co_return std::string(statut_page_enregistree);
}

asio::awaitable<void> enregistrer_page(SortiesEnregistrement sorties, kinds::TemplateEntree modele,
                                       kinds::PageEntree page,
                                       ui::Signal<std::optional<std::string>> statut,
                                       std::shared_ptr<SuiviBrouillons> suivi) {
    statut.set(co_await envoyer_page(std::move(sorties), std::move(modele), std::move(page),
                                     std::move(suivi)));
}

std::string texte_export(const kinds::TemplateEntree& modele) {
    return json::to_text(modele, json::Layout::Indented);
}

// Nothing when neither a Documents nor a profile folder is known.
std::optional<std::filesystem::path> dossier_export() {
    if (auto documents = systeme::dossier_documents())
        return documents;
    return systeme::dossier_profil();
}

std::expected<std::filesystem::path, std::string>
ecrire_export(const std::filesystem::path& dossier, std::string_view cle, std::string_view texte) {
    const std::string nom = std::string(cle) + ".json";
    // Both: the key alone must not be "." or "..", nor empty (a hidden ".json").
    if (!systeme::nom_de_fichier_sur(cle) || !systeme::nom_de_fichier_sur(nom))
        return std::unexpected("la clé du modèle ne peut pas servir de nom de fichier");
    auto chemin = dossier / nom;
    if (auto ecrit = systeme::remplacer_fichier(chemin, texte); !ecrit)
        return std::unexpected(chemin.string() + " : " + ecrit.error().texte());
    return chemin;
}

// Without a template the status is left unchanged. The texts are built in order: the JSON first,
// then the folder, then the file's path.
void exporter_modele(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<std::optional<std::string>> statut) {
    const auto& courant = modele.peek();
    if (!courant)
        return;
    const std::string texte = texte_export(*courant);
    const auto dossier = dossier_export();
    if (!dossier) {
        statut.set("Export impossible : aucun dossier Documents sur cette machine");
        return;
    }
    auto chemin = ecrire_export(*dossier, courant->key, texte);
    if (!chemin) {
        statut.set("Export impossible : " + chemin.error());
        return;
    }
    statut.set("Modèle exporté : " + chemin->string());
}

} // namespace ormelis::designer
