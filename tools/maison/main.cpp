// The household stand-in, on its own: for the demo and for trying the editor by hand.
#include "maison.hpp"

#include <csignal>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* usage =
    "usage : maison [--donnees DOSSIER] [--jeton JETON]... [--regle "
    "'chemin=/api/...&statut=500']...\n"
    "Sert le foyer de démonstration sur 127.0.0.1, à un port libre écrit sur la sortie standard\n"
    "(« maison: http://127.0.0.1:PORT »), jusqu'à SIGINT ou SIGTERM. Voir "
    "tools/maison/README.md.\n";

} // namespace

int main(int argc, char** argv) {
    ormelis::maison::Options options;
    options.donnees = MAISON_DONNEES;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        bool a_valeur = i + 1 < argc;
        if (option == "--donnees" && a_valeur) {
            options.donnees = argv[++i];
        } else if (option == "--jeton" && a_valeur) {
            options.jetons.emplace_back(argv[++i]);
        } else if (option == "--regle" && a_valeur) {
            auto regle = ormelis::maison::lire_regle(ormelis::maison::lire_requete(argv[++i]));
            if (!regle) {
                std::fprintf(stderr, "maison : --regle : %s\n", regle.error().c_str());
                return 2;
            }
            options.regles.push_back(std::move(*regle));
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    // Blocked before the server's threads exist, so that they inherit the mask and only the
    // sigwait below receives the signals.
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGINT);
    sigaddset(&signaux, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);

    auto maison = ormelis::maison::Maison::demarrer(std::move(options));
    if (!maison) {
        std::fprintf(stderr, "maison : %s\n", maison.error().c_str());
        return 1;
    }
    std::printf("maison: %s\n", (*maison)->origine().c_str());
    std::fflush(stdout);

    int recu = 0;
    sigwait(&signaux, &recu);
    (*maison)->arreter();
    return 0;
}
