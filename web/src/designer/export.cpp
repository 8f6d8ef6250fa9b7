#include "designer/export.hpp"

#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include "json/record.hpp"
#include <expected>
#include <filesystem>
#include <string_view>

namespace ormelis::designer {

namespace {

// Where exports go: Documents, else the profile folder.
std::optional<std::filesystem::path> dossier_export() {
    if (auto documents = systeme::dossier_documents())
        return documents;
    return systeme::dossier_profil();
}

// The text to the folder's file named after the key and ".json"; the file's path, or the reason.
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

} // namespace

void exporter_modele(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<std::optional<std::string>> statut) {
    const auto& courant = modele.peek();
    if (!courant)
        return;
    const std::string texte = json::to_text(*courant, json::Layout::Indented);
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
