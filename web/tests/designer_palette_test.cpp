// The palette's contents: which kinds it offers, their entries, the buttons' order, and the
// kinds' labels.

#include "designer/libelles.hpp"
#include "designer/pages.hpp"
#include "designer/palette.hpp"
#include "kinds/element_kind.hpp"

#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::designer {
namespace {

// Builds defaults in which each listed kind maps to an empty JSON object, with the categories
// taken as given; a kind listed twice ends up as one key.
ElementDefaults defauts_de(std::initializer_list<const char*> genres,
                           std::map<std::string, std::string> categories) {
    ElementDefaults d;
    for (const char* genre : genres)
        d.defaults[genre] = json::Value::object();
    d.categories = std::move(categories);
    return d;
}

// Flattens entries into comparable strings, the label plus " (libre)" when the entry is free, so
// one equality checks both the label and the freeness.
std::vector<std::string> libelles(const std::vector<EntreePalette>& entrees) {
    std::vector<std::string> sortie;
    for (const auto& e : entrees)
        sortie.push_back(e.libelle + (e.libre ? " (libre)" : ""));
    return sortie;
}

TEST(PaletteTest, EntreesEtOrdre) {
    // Every addable kind: the labels in byte order ("TVA" before "Tableau").
    std::vector<const char*> tous;
    for (std::string_view g : PALETTE_ELEMENTS)
        tous.push_back(g.data());
    ElementDefaults complet;
    for (const char* g : tous)
        complet.defaults[g] = json::Value::object();
    // Extra defaults beyond the palette's list go in too, so the expected labels below are checked
    // with them present.
    complet.defaults["advanceTable"] = json::Value::object(); // outside the palette
    complet.defaults["inconnu"] = json::Value::object();
    auto entrees = entrees_palette(complet);
    // ordre_palette sorts in place; byte order puts "1ère page" first because '1' precedes
    // letters, and "TVA" before "Tableau" because 'V' (0x56) precedes 'a' (0x61).
    ordre_palette(entrees);
    EXPECT_EQ(libelles(entrees), (std::vector<std::string>{"1ère page",
                                                           "Attestation TVA",
                                                           "CGV",
                                                           "Client",
                                                           "Forme",
                                                           "Image",
                                                           "Infos chantier",
                                                           "Infos doc",
                                                           "Logo",
                                                           "Mentions",
                                                           "N° page",
                                                           "Récap par titre",
                                                           "Signatures",
                                                           "Société",
                                                           "TVA",
                                                           "Tableau",
                                                           "Tableau avancement",
                                                           "Tableau de données",
                                                           "Tableau lignes devis",
                                                           "Texte",
                                                           "Titre",
                                                           "Totaux"}));

    // "free" exactly sets a kind apart, after the others.
    auto libres = entrees_palette(
        defauts_de({"text", "image", "logo", "shape"},
                   {{"text", "free"}, {"image", "Free"}, {"shape", "free"}, {"autre", "free"}}));
    // Only the exact "free" counts: "Free" leaves image among the others, logo has no category,
    // and "autre" has no default so yields no entry; the others sort first by label, then the free
    // ones.
    ordre_palette(libres);
    EXPECT_EQ(libelles(libres),
              (std::vector<std::string>{"Image", "Logo", "Forme (libre)", "Texte (libre)"}));
    // An entry keeps the kind name next to its label.
    EXPECT_EQ(libres[0].genre, "image");

    // No defaults at all, or empty ones, give no entries.
    EXPECT_TRUE(entrees_palette(std::nullopt).empty());
    EXPECT_TRUE(entrees_palette(ElementDefaults{}).empty());
}

TEST(PaletteTest, OrdreStable) {
    std::vector<EntreePalette> entrees = {
        {"b", "Même", true}, {"a", "Même", false}, {"c", "Même", true}, {"d", "Avant", true}};
    // Freeness ranks before label: "a" (not free, "Même") leads though "d" has the smaller label
    // "Avant"; the free "b" and "c" share a label and keep their input order, so the sort is
    // stable.
    ordre_palette(entrees);
    std::vector<std::string> genres;
    for (const auto& e : entrees)
        genres.push_back(e.genre);
    EXPECT_EQ(genres, (std::vector<std::string>{"a", "d", "b", "c"}));
}

// The model's names never show: a kind the program knows reads as its label, one it does not
// (a household's own) as a generic label with its name beside it.
TEST(PaletteTest, LibellesDesTypes) {
    // One row per kind name: the expected label, and the expected detail, empty where none is
    // shown.
    struct Cas {
        std::string_view genre;
        std::string_view libelle;
        std::optional<std::string_view> detail;
    };
    // Known kinds give a label and no detail; unknown ones get the generic label with their name
    // as detail, matched case-sensitively; "<untyped>" has a label of its own, and the empty name
    // gets the generic label without detail.
    const Cas cas[] = {
        {"doeAttachmentsList", "Bordereau des pièces", std::nullopt},
        {"linesTable", "Tableau lignes (obsolète)", std::nullopt},
        {"acompteCalculationTable", "Calcul de l'acompte", std::nullopt},
        {"tamponAtelier", "Élément non reconnu", "tamponAtelier"},
        {"Logo", "Élément non reconnu", "Logo"}, // not a kind name: case matters
        {"<untyped>", "Élément sans type", std::nullopt},
        {"", "Élément non reconnu", std::nullopt},
    };
    for (const Cas& c : cas) {
        // Streaming the kind name makes a failure say which case it was.
        EXPECT_EQ(libelle_du_type(c.genre), c.libelle) << c.genre;
        EXPECT_EQ(detail_du_type(c.genre), c.detail) << c.genre;
    }
    // Every one of the 48 kinds has a label of its own, none of them its name.
    std::set<std::string_view> libelles;
    for (std::string_view genre : kinds::kind_tags) {
        // Each tag must read as something other than itself and carry no detail.
        EXPECT_NE(libelle_du_type(genre), genre) << genre;
        EXPECT_FALSE(detail_du_type(genre)) << genre;
        libelles.insert(libelle_du_type(genre));
    }
    // The set drops duplicates, so equal sizes prove that no two kinds share a label.
    EXPECT_EQ(libelles.size(), kinds::kind_tags.size());
}

TEST(PaletteTest, LibellesDesTypesDePage) {
    // Known page types read in French; others read "Autre type : " plus their name, compared
    // case-sensitively, and the empty type reads "Sans type".
    const std::pair<std::string_view, std::string_view> cas[] = {
        {"cover", "Couverture"},         {"content", "Contenu"},
        {"recap", "Récapitulatif"},      {"doeAttachments", "Pièces du DOE"},
        {"terms", "Autre type : terms"}, // a household's own
        {"Cover", "Autre type : Cover"}, {"", "Sans type"},
    };
    for (const auto& [type, libelle] : cas)
        EXPECT_EQ(libelle_du_type_de_page(type), libelle) << type;
    // Every type the pages bar knows reads in French, each its own way.
    std::set<std::string> libelles;
    for (const TypeDePage& t : TYPES_DE_PAGE_DEFAUTS) {
        const std::string libelle = libelle_du_type_de_page(t.page_type);
        // A default type that fell back to the unknown-type label would start with "Autre type".
        EXPECT_FALSE(libelle.starts_with("Autre type")) << t.page_type;
        libelles.insert(libelle);
    }
    // As with the kinds, equal sizes mean each default page type has a label of its own.
    EXPECT_EQ(libelles.size(), TYPES_DE_PAGE_DEFAUTS.size());
}

} // namespace
} // namespace ormelis::designer
