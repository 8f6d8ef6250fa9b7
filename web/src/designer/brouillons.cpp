#include "designer/brouillons.hpp"

#include "plateforme/dossier_donnees.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include "json/record.hpp"
#include "json/sink.hpp"
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <openssl/evp.h>
#include <span>
#include <utility>

namespace ormelis::designer {

namespace {

// The longest state-file name used as it is. The temporary file of a write adds about twenty
// characters to the name, and the whole must stay under the file system's 255.
constexpr std::size_t NOM_DE_FICHIER_MAX = 200;

std::string empreinte_hex(std::string_view texte) {
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int taille = 0;
    if (EVP_Digest(texte.data(), texte.size(), empreinte, &taille, EVP_sha256(), nullptr) != 1)
        return {};
    return systeme::en_hexa(std::span<const unsigned char>(empreinte, taille),
                            systeme::Casse::Minuscules);
}

// Whole numbers as integers, everywhere in the value: a household may serve 12.0 as 12. Past
// 2^53 a double no longer tells whole numbers apart, and a household could not either.
void nombres_entiers(json::Value& valeur) {
    constexpr double ENTIER_EXACT_MAX = 9007199254740992.0;
    if (valeur.is_number_float()) {
        const double d = valeur.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= ENTIER_EXACT_MAX)
            valeur = static_cast<std::int64_t>(d);
    } else if (valeur.is_structured()) {
        for (json::Value& membre : valeur)
            nombres_entiers(membre);
    }
}

// Whether a draft's fingerprint is that of this version. Drafts written by earlier builds carry
// the SHA-256 of the version's compact text: theirs still counts, so that they tell no gap.
bool empreinte_de_la_version(std::string_view empreinte, const kinds::TemplateEntree& version) {
    return empreinte == Brouillon::empreinte_de(version) ||
           empreinte == empreinte_hex(json::to_text(version, json::Layout::Compact));
}

void journal_erreur_standard(const std::string& ligne) {
    std::fputs((ligne + "\n").c_str(), stderr);
}

// A fingerprint that is not a text reads as none: what the draft was made against is then not
// known, but the draft still opens.
json::Result<void> lire_empreinte(json::Source& source, void* brouillon) {
    auto valeur = source.read_value();
    if (!valeur)
        return std::unexpected(std::move(valeur).error());
    auto& empreinte = static_cast<Brouillon*>(brouillon)->empreinte;
    if (valeur->is_string())
        empreinte = valeur->get_ref<const std::string&>();
    else
        empreinte.reset();
    return {};
}

// Absent, the fingerprint keeps its default: drafts from before it, in either form, read as before.
constexpr json::FieldDesc champ_empreinte() {
    json::FieldDesc champ = json::field_or_default<&Brouillon::empreinte>("fingerprint");
    champ.read = &lire_empreinte;
    return champ;
}

// Why a draft file could not be written or deleted, in French, with the call that failed: the
// same line goes to the screen and to standard error, where the call tells which step it was.
std::string cause_et_appel(const systeme::ErreurSysteme& e) {
    return e.cause() + " (" + e.appel + ")";
}

// Writes the draft text (with its folder when missing); the path and the system's message when
// it cannot.
std::expected<void, std::string> ecrire_fichier(std::string_view id, std::string_view texte) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return std::unexpected("pas de fichier de brouillon pour « " + std::string(id) + " »");
    auto echec = [&](const systeme::ErreurSysteme& e) {
        return std::unexpected(chemin->string() + " : " + cause_et_appel(e));
    };
    if (auto dossier = systeme::creer_dossiers_manquants(chemin->parent_path(), 0700); !dossier)
        return echec(dossier.error());
    if (auto ecrit = systeme::remplacer_fichier(*chemin, texte, 0600); !ecrit)
        return echec(ecrit.error());
    return {};
}

// Deletes the draft of that id; a missing draft is not an error.
std::expected<void, std::string> effacer_brouillon(std::string_view id) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return {};
    if (auto supprime = systeme::supprimer_fichier(*chemin); !supprime)
        return std::unexpected(chemin->string() + " : " + cause_et_appel(supprime.error()));
    return {};
}

// The elements of the page of that id replaced; false when the template has no such page.
bool remplacer_elements_page(kinds::TemplateEntree& modele, std::string_view id_page,
                             const std::vector<kinds::TemplateElement>& elements) {
    for (kinds::PageEntree& page : modele.pages) {
        if (id_chaine(page.extra) == id_page) {
            page.elements = elements;
            return true;
        }
    }
    return false;
}

// "morvelin:brouillon:" and the draft id, unchanged.
std::string cle_brouillon(std::string_view id) {
    return "morvelin:brouillon:" + std::string(id);
}

} // namespace

std::optional<std::string> id_chaine(const json::Extra& membres) {
    auto it = membres.find("id");
    if (it == membres.end() || !it->second.is_string())
        return std::nullopt;
    const auto& id = it->second.get_ref<const std::string&>();
    if (id.empty())
        return std::nullopt;
    return id;
}

std::optional<std::filesystem::path> fichier_brouillon(std::string_view id) {
    std::string cle = cle_brouillon(id);
    if (cle.size() + std::string_view(".json").size() > NOM_DE_FICHIER_MAX) {
        // "#" where a plain key has ":": no draft id can give this name.
        const std::string empreinte = empreinte_hex(cle);
        if (empreinte.empty())
            return std::nullopt;
        cle = "morvelin:brouillon#" + empreinte;
    }
    return plateforme::fichier_etat(cle);
}

const json::RecordDesc& Brouillon::json_record() {
    static constexpr json::FieldDesc champs[] = {
        json::field<&Brouillon::version>("version"),
        json::field<&Brouillon::modele>("template"),
        champ_empreinte(),
    };
    static constexpr json::RecordDesc desc{"Brouillon", champs, json::ArrayForm::Yes};
    return desc;
}

std::optional<Brouillon> Brouillon::lire(std::string_view texte) {
    auto brouillon = json::from_text<Brouillon>(texte);
    if (!brouillon || brouillon->version != 1)
        return std::nullopt;
    return std::move(*brouillon);
}

std::optional<Brouillon> charger_brouillon(std::string_view id) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return std::nullopt;
    auto texte = systeme::lire_fichier_si_present(*chemin);
    if (!texte || !*texte)
        return std::nullopt;
    return Brouillon::lire(**texte);
}

std::string Brouillon::texte() const {
    return json::to_text(*this, json::Layout::Compact);
}

std::string Brouillon::empreinte_de(const kinds::TemplateEntree& modele) {
    // The value form: a known element is its members as a save sends them, the retained ones
    // over the typed ones, in byte order, as the household stores them.
    json::Value forme = json::to_value(modele);
    nombres_entiers(forme);
    return empreinte_hex(json::write_compact(forme));
}

SuiviBrouillons::SuiviBrouillons(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                                 ui::Signal<AvisBrouillon> avis, ReglagesBrouillons reglages)
    : modele_(std::move(modele)), publie_(std::move(avis)), reglages_(std::move(reglages)) {
    if (!reglages_.journal)
        reglages_.journal = journal_erreur_standard;
    if (!reglages_.horloge)
        reglages_.horloge = [] { return Horloge::now(); };
}

SuiviBrouillons::~SuiviBrouillons() {
    vider();
}

void SuiviBrouillons::ecrire_brouillon(ui::Scope& scope,
                                       const std::shared_ptr<SuiviBrouillons>& suivi,
                                       ui::Signal<EnGlissement> glissement) {
    ui::use_effect(scope, [&scope, suivi, glissement] {
        auto echeance = suivi->apres_changement(glissement.get());
        if (echeance && !suivi->minuterie_armee_) {
            suivi->minuterie_armee_ = true;
            ui::spawn(scope, vider_a_echeance(suivi, *echeance));
        }
    });
}

asio::awaitable<void> SuiviBrouillons::vider_a_echeance(std::shared_ptr<SuiviBrouillons> suivi,
                                                        Horloge::time_point echeance) {
    asio::steady_timer minuterie(co_await asio::this_coro::executor, echeance);
    std::error_code erreur;
    co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
    suivi->minuterie_armee_ = false;
    suivi->vider();
}

kinds::TemplateEntree SuiviBrouillons::ouvrir_piece(kinds::TemplateEntree version,
                                                    const plateforme::Cible& cible) {
    cible_ = cible;
    origine_ = Origine::Piece;
    return ouvrir(std::move(version));
}

kinds::TemplateEntree SuiviBrouillons::ouvrir_catalogue(kinds::TemplateEntree version) {
    origine_ = Origine::Catalogue;
    return ouvrir(std::move(version));
}

kinds::TemplateEntree SuiviBrouillons::ouvrir(kinds::TemplateEntree version) {
    const std::string id = id_brouillon(version);
    std::string empreinte = Brouillon::empreinte_de(version);
    auto& charge =
        chargements_.insert_or_assign(id, Chargement{version, std::move(empreinte)}).first->second;
    avis_.ecart = false;
    auto brouillon = charger_brouillon(id);
    if (brouillon) {
        // A draft made against this version keeps the fingerprint of today's form.
        avis_.ecart =
            brouillon->empreinte && !empreinte_de_la_version(*brouillon->empreinte, charge.version);
        if (!brouillon->empreinte || avis_.ecart)
            charge.base = brouillon->empreinte;
    }
    publier();
    return brouillon ? std::move(brouillon->modele) : std::move(version);
}

std::string SuiviBrouillons::id_brouillon(const kinds::TemplateEntree& modele) const {
    // A catalogue template is named by its key even when it carries an "id": the piece opened
    // meanwhile must not lend it its identifier.
    if (origine_ == Origine::Piece && cible_ && id_chaine(modele.extra))
        return cible_->identifiant;
    return modele.key;
}

std::optional<SuiviBrouillons::Horloge::time_point>
SuiviBrouillons::apres_changement(EnGlissement glissement) {
    // Read with get(): the effect that calls this runs again at each change of the template.
    const auto& modele = modele_.get();
    const std::string id = modele ? id_brouillon(*modele) : std::string();
    const Horloge::time_point maintenant = reglages_.horloge();
    std::optional<Horloge::time_point> echeance;
    // A write held back for another template cannot be made any more: that template is gone
    // from memory. Only a change of template in the middle of a drag comes here.
    if (retenu_ && (!modele || *retenu_ != id))
        retenu_.reset();
    if (modele) {
        auto charge = chargements_.find(id);
        if (charge != chargements_.end() && charge->second.version == *modele) {
            effacer(id);
        } else if (glissement == EnGlissement::Oui && derniere_ecriture_ &&
                   maintenant - *derniere_ecriture_ < reglages_.cadence) {
            retenu_ = id;
            echeance = *derniere_ecriture_ + reglages_.cadence;
        } else {
            retenu_.reset();
            ecrire(*modele, id, maintenant);
        }
    }
    publier();
    return echeance;
}

void SuiviBrouillons::vider() {
    if (!retenu_)
        return;
    const auto& modele = modele_.peek();
    const bool meme = modele && *retenu_ == id_brouillon(*modele);
    retenu_.reset();
    if (meme)
        ecrire(*modele, id_brouillon(*modele), reglages_.horloge());
    publier();
}

ResteDuBrouillon
SuiviBrouillons::page_enregistree(const kinds::TemplateEntree& enregistre, std::string_view id_page,
                                  const std::vector<kinds::TemplateElement>& elements) {
    const std::string id = id_brouillon(enregistre);
    auto charge = chargements_.find(id);
    // What the household holds beside this page is not known: the draft may hold more.
    if (charge == chargements_.end()) {
        publier();
        return ResteDuBrouillon::Changements;
    }
    Chargement& c = charge->second;
    const bool a_jour = c.base == Brouillon::empreinte_de(c.version);
    if (!remplacer_elements_page(c.version, id_page, elements)) {
        publier();
        return ResteDuBrouillon::Changements;
    }
    // The drafts follow the household's new version, unless they were made against an older one:
    // their other pages still are.
    if (a_jour)
        c.base = Brouillon::empreinte_de(c.version);
    // What the user saw is saved: the gap has been told and acted on.
    avis_.ecart = false;
    auto reste = ResteDuBrouillon::Changements;
    const auto& modele = modele_.peek();
    if (modele && id_brouillon(*modele) == id) {
        if (*modele == c.version) {
            effacer(id);
            reste = ResteDuBrouillon::Rien;
        } else {
            // The draft kept says now which version it stands on; what a drag held back goes
            // with it.
            if (retenu_ == id)
                retenu_.reset();
            ecrire(*modele, id, reglages_.horloge());
        }
    }
    publier();
    return reste;
}

void SuiviBrouillons::ecrire(const kinds::TemplateEntree& modele, const std::string& id,
                             Horloge::time_point maintenant) {
    auto charge = chargements_.find(id);
    std::string texte =
        Brouillon{.modele = modele,
                  .empreinte = charge != chargements_.end() ? charge->second.base : std::nullopt}
            .texte();
    if (id == dernier_id_ && texte == dernier_texte_)
        return;
    derniere_ecriture_ = maintenant;
    auto ecrit = ecrire_fichier(id, texte);
    if (!ecrit) {
        echouer(std::string(prefixe_echec_ecriture) + ecrit.error());
        dernier_texte_.clear();
        return;
    }
    avis_.echec.reset();
    dernier_id_ = id;
    dernier_texte_ = std::move(texte);
}

void SuiviBrouillons::effacer(const std::string& id) {
    if (retenu_ == id)
        retenu_.reset();
    if (dernier_id_ == id)
        dernier_texte_.clear();
    if (auto efface = effacer_brouillon(id); !efface) {
        // The draft stays behind, older than what the user sees or saved: the next opening
        // would start from it.
        echouer(std::string(prefixe_echec_effacement) + efface.error());
        return;
    }
    avis_.echec.reset();
    // Nothing left that was made against another version.
    avis_.ecart = false;
}

void SuiviBrouillons::echouer(std::string message) {
    if (avis_.echec != message)
        reglages_.journal("[etabli] " + message);
    avis_.echec = std::move(message);
}

void SuiviBrouillons::publier() {
    if (publie_.peek() != avis_)
        publie_.set(avis_);
}

} // namespace ormelis::designer
