#include "designer/persistance.hpp"

#include "plateforme/dossier_donnees.hpp"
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

std::string empreinte_hex(std::string_view texte) {
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int taille = 0;
    if (EVP_Digest(texte.data(), texte.size(), empreinte, &taille, EVP_sha256(), nullptr) != 1)
        return {};
    return systeme::en_hexa(std::span<const unsigned char>(empreinte, taille),
                            systeme::Casse::Minuscules);
}

void journal_erreur_standard(const std::string& ligne) {
    std::fputs((ligne + "\n").c_str(), stderr);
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

std::string id_brouillon(const kinds::TemplateEntree& modele,
                         const std::optional<plateforme::Cible>& cible) {
    return cible && id_chaine(modele.extra) ? cible->identifiant : modele.key;
}

std::string cle_brouillon(std::string_view id) {
    return "morvelin:brouillon:" + std::string(id);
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
    };
    static constexpr json::RecordDesc desc{"Brouillon", champs, json::ArrayForm::Yes};
    return desc;
}

std::string texte_brouillon(const kinds::TemplateEntree& modele) {
    std::string texte;
    json::TextWriter ecrivain(texte, json::Layout::Compact);
    ecrivain.begin_object();
    ecrivain.key("version");
    json::Codec<std::uint32_t>::write(ecrivain, 1);
    ecrivain.key("template");
    json::Codec<kinds::TemplateEntree>::write(ecrivain, modele);
    ecrivain.end_object();
    return texte;
}

std::optional<kinds::TemplateEntree> lire_brouillon(std::string_view texte) {
    auto brouillon = json::from_text<Brouillon>(texte);
    if (!brouillon || brouillon->version != 1)
        return std::nullopt;
    return std::move(brouillon->modele);
}

std::optional<kinds::TemplateEntree> charger_brouillon(std::string_view id) {
    auto chemin = fichier_brouillon(id);
    if (!chemin)
        return std::nullopt;
    auto texte = systeme::lire_fichier_si_present(*chemin);
    if (!texte || !*texte)
        return std::nullopt;
    return lire_brouillon(**texte);
}

void effacer_brouillon(std::string_view id) {
    if (auto chemin = fichier_brouillon(id))
        (void)::unlink(chemin->c_str());
}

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

GardeBrouillon::GardeBrouillon(Journal journal, std::chrono::milliseconds cadence)
    : journal_(journal ? std::move(journal) : Journal(journal_erreur_standard)), cadence_(cadence) {
}

void GardeBrouillon::retenir_chargement(std::string id, kinds::TemplateEntree version) {
    chargements_.insert_or_assign(std::move(id), std::move(version));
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
    auto charge = chargements_.find(id);
    if (charge != chargements_.end() && charge->second == *modele) {
        effacer(id);
        return std::nullopt;
    }
    if (glissement == Glissement::Oui && derniere_ecriture_ &&
        maintenant - *derniere_ecriture_ < cadence_) {
        retenu_ = id;
        return *derniere_ecriture_ + cadence_;
    }
    retenu_.reset();
    ecrire(*modele, id, maintenant);
    return std::nullopt;
}

void GardeBrouillon::vider(const std::optional<kinds::TemplateEntree>& modele,
                           const std::string& id, Horloge::time_point maintenant) {
    if (!retenu_)
        return;
    const bool meme = modele && *retenu_ == id;
    retenu_.reset();
    if (meme)
        ecrire(*modele, id, maintenant);
}

void GardeBrouillon::effacer(const std::string& id) {
    if (retenu_ == id)
        retenu_.reset();
    effacer_brouillon(id);
    if (dernier_id_ == id)
        dernier_texte_.clear();
}

void GardeBrouillon::ecrire(const kinds::TemplateEntree& modele, const std::string& id,
                            Horloge::time_point maintenant) {
    std::string texte = texte_brouillon(modele);
    if (id == dernier_id_ && texte == dernier_texte_)
        return;
    derniere_ecriture_ = maintenant;
    auto ecrit = ecrire_fichier_brouillon(id, texte);
    if (!ecrit) {
        if (!en_echec_)
            journal_("[etabli] brouillon non enregistré : " + ecrit.error());
        en_echec_ = true;
        dernier_texte_.clear();
        return;
    }
    en_echec_ = false;
    dernier_id_ = id;
    dernier_texte_ = std::move(texte);
}

SuiviBrouillons::SuiviBrouillons(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                                 GardeBrouillon gardien)
    : garde(std::move(gardien)), modele_(std::move(modele)) {}

SuiviBrouillons::~SuiviBrouillons() {
    vider();
}

std::optional<std::string> SuiviBrouillons::id_courant() const {
    const auto& modele = modele_.peek();
    if (!modele)
        return std::nullopt;
    return id_brouillon(*modele, cible);
}

void SuiviBrouillons::vider() {
    if (!garde.retient())
        return;
    auto id = id_courant();
    garde.vider(modele_.peek(), id.value_or(std::string()), GardeBrouillon::Horloge::now());
}

namespace {

asio::awaitable<void> vider_a_echeance(std::shared_ptr<SuiviBrouillons> suivi,
                                       GardeBrouillon::Horloge::time_point echeance) {
    asio::steady_timer minuterie(co_await asio::this_coro::executor, echeance);
    std::error_code erreur;
    co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
    suivi->minuterie_armee = false;
    suivi->vider();
}

} // namespace

void ecrire_brouillon(ui::Scope& scope, const std::shared_ptr<SuiviBrouillons>& suivi,
                      ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                      ui::Signal<Glissement> glissement) {
    const auto& courant = modele.get();
    const Glissement g = glissement.get();
    const std::string id = courant ? id_brouillon(*courant, suivi->cible) : std::string();
    auto echeance = suivi->garde.apres_changement(courant, id, g, GardeBrouillon::Horloge::now());
    if (echeance && !suivi->minuterie_armee) {
        suivi->minuterie_armee = true;
        ui::spawn(scope, vider_a_echeance(suivi, *echeance));
    }
}

} // namespace ormelis::designer
