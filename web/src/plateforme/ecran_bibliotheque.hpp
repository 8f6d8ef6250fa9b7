#pragma once

#include "plateforme/cible.hpp"
#include "plateforme/ecrans.hpp"
#include "plateforme/services.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include "json/record.hpp"
#include <asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The library: the household's templates and pieces on two shelves, each row opened in the
// designer or printed to PDF.
namespace ormelis::plateforme {

// One item of either list.
struct Piece {
    std::string id;
    std::string name;
    std::string type;

    static const json::RecordDesc& json_record();
    bool operator==(const Piece&) const = default;
};

// GET /api/modele
struct ListeModeles {
    std::vector<Piece> modeles;
    static const json::RecordDesc& json_record();
};

// GET /api/document
struct ListeDocuments {
    std::vector<Piece> documents;
    static const json::RecordDesc& json_record();
};

// A shelf: nothing yet (loading), the list, or the sentence that says why not.
using EtatEtagere = std::optional<std::expected<std::vector<Piece>, std::string>>;

enum class Liste : unsigned char { Modeles, Documents };

// What the library offers once the household refuses the stored pass (or none is left), and the
// sentence each shelf then shows, which names it.
inline constexpr std::string_view BOUTON_APPAIRER_DE_NOUVEAU = "Appairer de nouveau";
inline constexpr std::string_view PHRASE_SESSION_EXPIREE =
    "La session de cet appareil a expiré — appairez-le de nouveau avec le bouton « Appairer de "
    "nouveau ».";

// The authorised GET of one list: the items in the order received, or the sentence to show.
[[nodiscard]] asio::awaitable<std::expected<std::vector<Piece>, std::string>>
charger_liste(Services services, std::string chemin, Liste liste);

// The PDF file name of an item: control characters and the characters no file name may hold
// become blanks, the ends are trimmed, the first 80 characters kept (fewer when their UTF-8
// would not fit a file name), then ".pdf"; "document.pdf" when nothing is left.
[[nodiscard]] std::string nom_fichier_pdf(std::string_view nom);

struct ProprietesEtagere {
    std::string titre;
    std::string vide;
    EtatEtagere etat;
    Cible (*vers_cible)(std::string identifiant) = nullptr;
    ui::Callback<std::optional<Cible>> on_ouvrir;
    ui::Callback<Cible, std::string> on_imprimer;

    bool operator==(const ProprietesEtagere&) const = default;
};

ui::Node Etagere(ui::Scope& scope, const ProprietesEtagere& props);

// The home screen of a paired PC. It changes nothing itself: it raises the root's callbacks.
ui::Node Bibliotheque(ui::Scope& scope, const ProprietesBibliotheque& props);

} // namespace ormelis::plateforme
