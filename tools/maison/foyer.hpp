#pragma once

#include "json/value.hpp"
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::maison {

enum class Etagere : unsigned char { Modeles, Documents };

// The household's papers, as the stand-in serves them: its templates and pieces, held in memory
// so that a saved page shows at the next GET, and the content files, served byte for byte.
// Read from a data folder whose "foyer.json" lists the templates and pieces and the files they
// come from. Not thread-safe: the server holds it under its lock.
class Foyer {
public:
    static std::expected<Foyer, std::string> charger(const std::filesystem::path& dossier);

    // The household's name, given to a device at pairing.
    const std::string& nom() const { return nom_; }

    // The body of GET /api/modele or /api/document.
    std::string liste(Etagere etagere) const;

    // The body of GET /api/modele/<id> or /api/document/<id>: the template with its "id", and for a
    // piece its data under "data". Nothing for an unknown identifier.
    std::optional<std::string> piece(Etagere etagere, std::string_view id) const;

    // The text of a content file, by its name; nothing for a name that is not one.
    std::optional<std::string> contenu(std::string_view nom) const;

    enum class Enregistrement : unsigned char { Fait, PieceInconnue, PageInconnue, CorpsIllisible };

    // A page save: the body holds the page's `elements` and its `pageId`; the elements replace
    // those of the page of that id.
    Enregistrement enregistrer_page(Etagere etagere, std::string_view id, std::string_view corps);

private:
    struct Entree {
        std::string id;
        std::string name;
        std::string type;
        json::Value reponse; // the template, its "id", and "data" for a piece
    };

    std::vector<Entree>& entrees(Etagere etagere);
    const std::vector<Entree>& entrees(Etagere etagere) const;

    std::string nom_;
    std::vector<Entree> modeles_;
    std::vector<Entree> documents_;
    std::map<std::string, std::string, std::less<>> contenus_;
};

// The content files the editor asks for by name.
inline constexpr std::string_view noms_contenus[] = {"default-quote.json", "demo-devis.json",
                                                     "element-defaults.json", "config-schema.json",
                                                     "base-templates.json"};

} // namespace ormelis::maison
