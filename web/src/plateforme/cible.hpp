#pragma once

#include <string>

namespace ormelis::plateforme {

// The piece opened from the library: a template or a document of the household, by identifier.
struct Cible {
    enum class Genre : unsigned char { Modele, Document };

    Genre genre = Genre::Modele;
    std::string identifiant;

    static Cible modele(std::string identifiant) { return {Genre::Modele, std::move(identifiant)}; }
    static Cible document(std::string identifiant) {
        return {Genre::Document, std::move(identifiant)};
    }

    bool operator==(const Cible&) const = default;
};

} // namespace ormelis::plateforme
