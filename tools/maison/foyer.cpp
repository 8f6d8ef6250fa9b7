/*
 * Loads a household from a data folder into memory and serves it back as JSON text. charger reads
 * foyer.json, then for each listed template and piece reads its template file, and for a piece its
 * data file too, and last the fixed set of content files; the first failure ends the load with a
 * message naming the file or key. The loaded entries back liste and piece, while enregistrer_page
 * edits an entry's stored template in place, so a later piece call returns the saved elements. The
 * two entrees overloads pick the vector that holds a shelf.
 */
#include "foyer.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <fstream>
#include <sstream>

namespace ormelis::maison {

namespace {

// The file is opened in binary mode so its bytes are kept as they are; only a failure to open is
// reported.
std::expected<std::string, std::string> lire_fichier(const std::filesystem::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    if (!flux)
        return std::unexpected(chemin.string() + " : illisible");
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

// The reader's message is kept as is for an unreadable file, while a parse error is prefixed with
// the path.
std::expected<json::Value, std::string> lire_json(const std::filesystem::path& chemin) {
    auto texte = lire_fichier(chemin);
    if (!texte)
        return std::unexpected(texte.error());
    auto valeur = json::parse(*texte);
    if (!valeur)
        return std::unexpected(chemin.string() + " : " + valeur.error().to_string());
    return std::move(*valeur);
}

// `ou` only labels the error message; a key present with a non-string value fails the same way as
// an absent one.
std::expected<std::string, std::string> texte_de(const json::Value& objet, const char* cle,
                                                 std::string_view ou) {
    auto it = objet.find(cle);
    if (it == objet.end() || !it->is_string())
        return std::unexpected(std::string(ou) + " : « " + cle + " » manque ou n'est pas un texte");
    return it->get<std::string>();
}

} // namespace

std::expected<Foyer, std::string> Foyer::charger(const std::filesystem::path& dossier) {
    auto manifeste = lire_json(dossier / "foyer.json");
    if (!manifeste)
        return std::unexpected(manifeste.error());
    // A manifest that is valid JSON but not an object is refused before any member is read.
    if (!manifeste->is_object())
        return std::unexpected("foyer.json : un objet est attendu");

    Foyer foyer;
    auto nom = texte_de(*manifeste, "foyer", "foyer.json");
    if (!nom)
        return std::unexpected(nom.error());
    foyer.nom_ = std::move(*nom);

    // Both shelves must be present as lists, though a list may be empty; templates are read first,
    // then pieces, each with its manifest key.
    for (auto [etagere, cle] :
         {std::pair{Etagere::Modeles, "modeles"}, std::pair{Etagere::Documents, "documents"}}) {
        auto liste = manifeste->find(cle);
        if (liste == manifeste->end() || !liste->is_array())
            return std::unexpected(std::string("foyer.json : « ") + cle + " » doit être une liste");
        for (const auto& article : *liste) {
            if (!article.is_object())
                return std::unexpected(std::string("foyer.json : « ") + cle +
                                       " » ne contient que des objets");
            Entree entree;
            // id, name and type must all be strings; the pointers write each one straight into the
            // new entry.
            for (auto [champ, cible] :
                 {std::pair{"id", &entree.id}, std::pair{"name", &entree.name},
                  std::pair{"type", &entree.type}}) {
                auto texte = texte_de(article, champ, "foyer.json");
                if (!texte)
                    return std::unexpected(texte.error());
                *cible = std::move(*texte);
            }
            // The error label carries the entry's id, already read by now, so a missing file name
            // points at its entry.
            auto fichier_modele = texte_de(article, "modele", "foyer.json, " + entree.id);
            if (!fichier_modele)
                return std::unexpected(fichier_modele.error());
            // Template and data paths are resolved relative to the data folder.
            auto modele = lire_json(dossier / *fichier_modele);
            if (!modele)
                return std::unexpected(modele.error());
            if (!modele->is_object())
                return std::unexpected(*fichier_modele + " : un objet est attendu");
            // The template object becomes the entry's answer, and the "id" it held in its file is
            // then overwritten.
            entree.reponse = std::move(*modele);
            // The designer saves a page under the template's "id": the household's own identifier.
            entree.reponse["id"] = entree.id;
            // Only pieces get a "data" member; a template entry never has one.
            if (etagere == Etagere::Documents) {
                auto fichier_donnees = texte_de(article, "donnees", "foyer.json, " + entree.id);
                if (!fichier_donnees)
                    return std::unexpected(fichier_donnees.error());
                auto donnees = lire_json(dossier / *fichier_donnees);
                if (!donnees)
                    return std::unexpected(donnees.error());
                entree.reponse["data"] = std::move(*donnees);
            }
            // Entries keep manifest order, which is the order liste reports them in.
            foyer.entrees(etagere).push_back(std::move(entree));
        }
    }

    // Every name in noms_contenus must exist in the folder; the text is kept unparsed, so it is
    // served byte for byte.
    for (auto nom_contenu : noms_contenus) {
        auto texte = lire_fichier(dossier / nom_contenu);
        if (!texte)
            return std::unexpected(texte.error());
        foyer.contenus_.emplace(std::string(nom_contenu), std::move(*texte));
    }
    return foyer;
}

std::vector<Foyer::Entree>& Foyer::entrees(Etagere etagere) {
    return etagere == Etagere::Modeles ? modeles_ : documents_;
}

const std::vector<Foyer::Entree>& Foyer::entrees(Etagere etagere) const {
    return etagere == Etagere::Modeles ? modeles_ : documents_;
}

// Builds {"modeles":[...]} or {"documents":[...]} with only id, name and type per entry; the
// template body is left out.
std::string Foyer::liste(Etagere etagere) const {
    json::Value articles = json::Value::array();
    for (const auto& entree : entrees(etagere))
        articles.push_back({{"id", entree.id}, {"name", entree.name}, {"type", entree.type}});
    json::Value corps = json::Value::object();
    corps[etagere == Etagere::Modeles ? "modeles" : "documents"] = std::move(articles);
    return json::write_compact(corps);
}

// Linear search; the matching entry is serialised afresh on each call, so a saved page shows at
// once.
std::optional<std::string> Foyer::piece(Etagere etagere, std::string_view id) const {
    for (const auto& entree : entrees(etagere))
        if (entree.id == id)
            return json::write_compact(entree.reponse);
    return std::nullopt;
}

// The map's transparent comparator lets a string_view key be looked up without building a string.
std::optional<std::string> Foyer::contenu(std::string_view nom) const {
    auto it = contenus_.find(nom);
    if (it == contenus_.end())
        return std::nullopt;
    return it->second;
}

// Checks run in a fixed order: unknown entry, then body shape, then the page; the stored template
// changes only when a page matches.
Foyer::Enregistrement Foyer::enregistrer_page(Etagere etagere, std::string_view id,
                                              std::string_view corps) {
    Entree* entree = nullptr;
    for (auto& candidate : entrees(etagere))
        if (candidate.id == id)
            entree = &candidate;
    if (entree == nullptr)
        return Enregistrement::PieceInconnue;

    auto valeur = json::parse(corps);
    if (!valeur || !valeur->is_object())
        return Enregistrement::CorpsIllisible;
    auto elements = valeur->find("elements");
    auto page_id = valeur->find("pageId");
    // elements must be an array and pageId a string; a body that fails to parse, is not an object
    // or lacks either member is CorpsIllisible.
    if (elements == valeur->end() || !elements->is_array() || page_id == valeur->end() ||
        !page_id->is_string())
        return Enregistrement::CorpsIllisible;

    auto pages = entree->reponse.find("pages");
    if (pages == entree->reponse.end() || !pages->is_array())
        return Enregistrement::PageInconnue;
    // Pages that are not objects are skipped, not rejected; ids are compared as JSON values.
    for (auto& page : *pages) {
        if (!page.is_object())
            continue;
        auto page_id_actuel = page.find("id");
        if (page_id_actuel != page.end() && *page_id_actuel == *page_id) {
            // Only the first matching page is changed; the elements are moved out of the parsed
            // body, which is dropped afterwards.
            page["elements"] = std::move(*elements);
            return Enregistrement::Fait;
        }
    }
    return Enregistrement::PageInconnue;
}

} // namespace ormelis::maison
