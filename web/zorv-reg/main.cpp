// zorv-reg: the registry of the Zorvane programs, for the platform's other programs and for the
// user. The same commands, output and exit codes as the editor runs in its own process.
#include "systeme/reg.hpp"
#include "systeme/registre.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto ou = ormelis::systeme::emplacements_registre();
    const auto sortie = ormelis::systeme::reg(arguments, ou ? &*ou : nullptr);
    std::fwrite(sortie.sortie.data(), 1, sortie.sortie.size(), stdout);
    std::fwrite(sortie.erreur.data(), 1, sortie.erreur.size(), stderr);
    return std::fflush(stdout) == 0 ? sortie.code : 1;
}
