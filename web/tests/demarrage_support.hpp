/*
 * Test helpers for the start tests. DossierTemporaire creates a unique folder under the system
 * temporary folder and deletes it with its contents when it goes out of scope. FauxReg gives out a
 * reg executor that records each argument list it is called with and answers from a scripted list
 * of outputs. executer_programme spawns a program with only the environment it is given, sends the
 * program's output to numbered files in a folder, waits for it to end, and returns its output and
 * exit code.
 */
#pragma once

#include "systeme/executer_reg.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace ormelis::essai {

// A temporary folder, removed with everything in it at the end of the test.
class DossierTemporaire {
public:
    DossierTemporaire() {
        // mkdtemp replaces the XXXXXX in place, so the pattern must sit in a writable buffer. If
        // it fails there is no folder to work in, so the process aborts.
        std::string modele = (std::filesystem::temp_directory_path() / "ormelis-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr)
            std::abort();
        chemin_ = modele;
    }
    ~DossierTemporaire() {
        // The error_code overload keeps the destructor from throwing, and a folder that cannot be
        // removed is left behind without complaint.
        std::error_code ec;
        std::filesystem::remove_all(chemin_, ec);
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;

    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path chemin_;
};

// A reg that records every argument list and answers from a script of outputs, in order; past
// the end of the script it answers "not found".
struct FauxReg {
    std::vector<std::vector<std::string>> appels;
    std::vector<std::optional<systeme::SortieReg>> reponses;

    systeme::ExecuteurReg executeur() {
        return [this](std::span<const std::string> args) -> std::optional<systeme::SortieReg> {
            // The index is taken before the call is recorded, so call N (counting from zero) gets
            // reponses[N]. With two scripted replies, the third call gets exit code 1.
            const auto rang = appels.size();
            appels.emplace_back(args.begin(), args.end());
            if (rang < reponses.size())
                return reponses[rang];
            return systeme::SortieReg{"", "ERROR: not found\n", 1};
        };
    }
};

// Runs a program with exactly this environment, its output collected in files of `dossier`, and
// waits for it; killed once `delai` has passed, when one is given.
inline systeme::SortieReg
executer_programme(const std::filesystem::path& dossier, const std::string& programme,
                   std::vector<std::string> arguments, std::vector<std::string> environnement,
                   std::optional<std::chrono::seconds> delai = std::nullopt) {
    // The static counter gives each call in the process its own pair of files: sortie-0 and
    // erreur-0, then sortie-1 and erreur-1. A later run in the same folder therefore never
    // truncates an earlier run's output.
    static int rang = 0;
    const auto sortie = dossier / ("sortie-" + std::to_string(rang));
    const auto erreur = dossier / ("erreur-" + std::to_string(rang++));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the program can never block waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, erreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv[0] is the program path itself. The argv and envp pointers point into the by-value
    // vectors, which live until the spawn call has returned.
    arguments.insert(arguments.begin(), programme);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environnement)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int code =
        ::posix_spawn(&pid, programme.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0)
        std::abort();
    // Without a delay, fin is simply now and waitpid blocks, so the loop ends at the first return.
    // With a delay, WNOHANG polls every 20 ms; a 5 s delay gives about 250 polls before SIGKILL.
    const auto fin = std::chrono::steady_clock::now() + delai.value_or(std::chrono::seconds(0));
    int etat = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &etat, delai ? WNOHANG : 0);
        if (r == pid)
            break;
        if (r == 0 && std::chrono::steady_clock::now() > fin) {
            ::kill(pid, SIGKILL);
            // Retries until waitpid succeeds, so the killed child is always reaped and etat is
            // filled in before it is read.
            while (::waitpid(pid, &etat, 0) < 0) {
            }
            break;
        }
        if (r == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto lire = [](const std::filesystem::path& p) {
        std::ifstream f(p);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    };
    // Uses the shell convention: a normal exit gives its own status, and death by a signal gives
    // 128 plus the signal number. SIGKILL (9) gives 137.
    return {lire(sortie), lire(erreur), WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat)};
}

} // namespace ormelis::essai
