#pragma once

#include "kinds/template.hpp"
#include "piece_data.hpp"
#include "plateforme/sources_piece.hpp"

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

// Loading the piece the print view prints: the template and data of the piece opened from the
// library, or the demonstration quote when none is open.
namespace ormelis::presse {

struct PieceChargee {
    kinds::Template modele;
    donnees::BuildParams donnees;
};

// The load state: nothing yet, a failure (its message, shown as it is), or the piece.
struct EtatPiece {
    enum class Genre : unsigned char { Chargement, Erreur, Prete };

    Genre genre = Genre::Chargement;
    std::string message;               // Erreur
    std::optional<PieceChargee> piece; // Prete

    static EtatPiece chargement() { return {}; }
    static EtatPiece erreur(std::string m) { return {Genre::Erreur, std::move(m), std::nullopt}; }
    static EtatPiece prete(PieceChargee p) { return {Genre::Prete, {}, std::move(p)}; }
};

// Where the loader reads from: the sources it shares with the designer.
using plateforme::sources_du_foyer;
using plateforme::SourcesPiece;

inline constexpr std::string_view message_sans_session =
    "Cette pièce appartient à un foyer : imprimez-la depuis votre box.";
inline constexpr std::string_view prefixe_donnees_illisibles =
    "Les données du document sont illisibles : ";

// The whole load, once: `Prete` or `Erreur`.
[[nodiscard]] asio::awaitable<EtatPiece> charger(SourcesPiece sources);

} // namespace ormelis::presse
