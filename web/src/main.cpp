// Start-up, in this order: route a zorv:// link, choose a self-test, register the program and the
// scheme, then open the window. Closing the window ends the process with exit code 0.
#include "demarrage/enregistrement.hpp"
#include "demarrage/fenetre.hpp"
#include "demarrage/lien.hpp"
#include "demarrage/preuve.hpp"
#include "demarrage/preuve_navigateur.hpp"
#include "demarrage/restes.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "preuve_pont.hpp"
#include "racine.hpp"
#include "systeme/environnement.hpp"
#include "systeme/executer_reg.hpp"
#include "systeme/lancer_detache.hpp"
#include "systeme/memoire.hpp"
#include "systeme/signaux_arret.hpp"
#include "text/unicode.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace ormelis;

namespace {

// Stop signals wait for the program to take them (systeme::SignauxArret) from its first
// instruction on: before the libraries' and our own static constructors and before any thread,
// which all inherit the block. Unblocked, a signal that comes before the window's waiter is there
// ends the process with 128 + its number, its registry or desktop entry half written.
void retenir_signaux_arret(int /*argc*/, char** /*argv*/, char** /*envp*/) {
    systeme::bloquer_signaux_arret();
}

// The executable's pre-initialisation functions run before any shared library's constructors;
// the loader reads this table, so it stays a variable.
[[gnu::used, gnu::section(".preinit_array")]] void (*retenue)(int, char**,
                                                              char**) = &retenir_signaux_arret;

} // namespace

int main(int argc, char** argv) {
    // Before any thread: the arenas are made as threads first allocate.
    systeme::regler_l_allocateur();
    systeme::ignorer_sigpipe();
    // An argument that is not text cannot be a link: the editor starts as without it.
    std::optional<std::string> candidat;
    if (argc > 1 && text::is_utf8(argv[1]))
        candidat = argv[1];
    // The links that the hand-offs before this start went through, when one started it.
    const char* chaine = systeme::variable_environnement(demarrage::variable_lien_transmis);
    if (demarrage::router_lien(candidat, systeme::executer_reg, demarrage::lancer_programme,
                               systeme::est_ce_programme, demarrage::compter_renvoi_du_programme,
                               chaine != nullptr ? chaine : "") == demarrage::Routage::Fin)
        return 0;
    // The mark is for this start only: nothing the editor starts carries it on.
    systeme::retirer_variable_environnement(demarrage::variable_lien_transmis);
    demarrage::nettoyer_restes();

    switch (demarrage::choisir_preuve(systeme::variable_environnement)) {
    case demarrage::Preuve::Navigateur: {
        // Before any window: the browser's answer is all it waits for, and nothing is left to
        // tear down when it is asked to stop meanwhile.
        systeme::SignauxArret signaux;
        signaux.surveiller([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return demarrage::preuve_navigateur();
    }
    case demarrage::Preuve::Pont:
        return demarrage::lancer_fenetre(PreuvePont, demarrage::Usage::Preuve);
    case demarrage::Preuve::Impression:
        // The demonstration quote: the print view reads an empty slot.
        plateforme::poser_cible(std::nullopt);
        return demarrage::lancer_fenetre(RacinePreuveImpression, demarrage::Usage::Preuve);
    case demarrage::Preuve::Aucune:
        break;
    }

    demarrage::enregistrer(systeme::executer_reg, demarrage::chemin_executable);
    return demarrage::lancer_fenetre(Racine, demarrage::Usage::Editeur);
}
