// Start-up, in this order: route a zorv:// link, choose a self-test, register the program and the
// scheme, then open the window. Closing the window ends the process with exit code 0.
#include "demarrage/enregistrement.hpp"
#include "demarrage/fenetre.hpp"
#include "demarrage/lien.hpp"
#include "demarrage/preuve.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "racine.hpp"
#include "systeme/executer_reg.hpp"
#include "systeme/utf8.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace ormelis;

// A self-test whose mode is not in this build yet: say so and fail, never pass by default.
int preuve_absente(const char* etiquette) {
    std::fprintf(stderr, "[%s] ce mode de preuve n'est pas disponible dans cette version\n",
                 etiquette);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // An argument that is not text cannot be a link: the editor starts as without it.
    std::optional<std::string> candidat;
    if (argc > 1 && systeme::est_utf8(argv[1]))
        candidat = argv[1];
    if (demarrage::router_lien(candidat, systeme::executer_reg, demarrage::lancer_programme) ==
        demarrage::Routage::Fin)
        return 0;

    switch (demarrage::choisir_preuve(std::getenv)) {
    case demarrage::Preuve::Navigateur:
        return preuve_absente("preuve-navigateur");
    case demarrage::Preuve::Pont:
        return preuve_absente("preuve-pont");
    case demarrage::Preuve::Impression:
        // The demonstration quote: the print view reads an empty slot.
        plateforme::poser_cible(std::nullopt);
        return demarrage::lancer_fenetre(RacinePreuveImpression);
    case demarrage::Preuve::Aucune:
        break;
    }

    demarrage::enregistrer(systeme::executer_reg, demarrage::chemin_executable);
    return demarrage::lancer_fenetre(Racine);
}
