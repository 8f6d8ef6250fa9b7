#pragma once

#include "plateforme/ecran_impression.hpp"
#include "plateforme/ecrans.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"
#include "version.hpp"

#include <string>
#include <string_view>

// The root of the window: it owns the current screen and is the only place where it changes.
namespace ormelis {

// The current screen.
struct Ecran {
    enum class Genre : unsigned char { Appairage, Bibliotheque, Etabli, Impression };

    Genre genre = Genre::Appairage;
    std::string nom_fichier; // Impression: the PDF file name

    static Ecran appairage() { return {Genre::Appairage, {}}; }
    static Ecran bibliotheque() { return {Genre::Bibliotheque, {}}; }
    static Ecran etabli() { return {Genre::Etabli, {}}; }
    static Ecran impression(std::string nom) { return {Genre::Impression, std::move(nom)}; }

    bool operator==(const Ecran&) const = default;
};

// What the root plugs in: the four screens and the question "is a pass stored?". The program uses
// branchements_racine(); tests provide their own through the UI context.
struct BranchementsRacine {
    ui::Node (*appairage)(ui::Scope&, const plateforme::ProprietesAppairage&);
    ui::Node (*bibliotheque)(ui::Scope&, const plateforme::ProprietesBibliotheque&);
    ui::Node (*etabli)(ui::Scope&);
    ui::Node (*impression)(ui::Scope&, const plateforme::ProprietesImpression&);
    bool (*laissez_passer_present)();

    bool operator==(const BranchementsRacine&) const = default;
};

[[nodiscard]] BranchementsRacine branchements_racine();

// What the program's print screen leans on: the print view, a real pause, and the end of the
// window. The roots provide it to the print screen unless one is provided above them.
[[nodiscard]] plateforme::ReglagesImpression reglages_impression();

// The root: the current screen, then the version badge.
ui::Node Racine(ui::Scope& scope);

// "Morvelin · " and the version, fixed at the bottom right, over every screen; never printed.
ui::Node Version(ui::Scope& scope);

// The root of the native-print self-test: the print screen alone, whose back button ends the
// process with exit code 0.
ui::Node RacinePreuveImpression(ui::Scope& scope);

} // namespace ormelis
