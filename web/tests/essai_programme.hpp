#pragma once

// The one way a test runs a program: without a shell, with exactly the environment it gives (or
// the test's own), standard input from /dev/null, standard output and error into files of a
// folder (read whole at the end: no pipe can fill up and stall the program).

#include "essai_attente.hpp"
#include "systeme/reg.hpp"
#include "systeme/repertoire_temporaire.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace ormelis::essai {

// The whole content of a file; empty when it cannot be read.
inline std::string contenu_fichier(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A program started by a test. It dies with the test's process, even one that crashes, so that
// no orphan keeps CTest waiting on the pipes it inherited; it is killed and reaped when the
// object goes.
class Programme {
public:
    // `environnement`: each entry "NAME=value"; nothing means the test's own.
    Programme(const std::filesystem::path& dossier, const std::string& programme,
              std::vector<std::string> arguments,
              std::optional<std::vector<std::string>> environnement = std::nullopt) {
        static std::atomic<int> rang = 0;
        const int n = rang++;
        sortie_ = dossier / ("sortie-" + std::to_string(n));
        erreur_ = dossier / ("erreur-" + std::to_string(n));
        // Everything the child needs is made before the fork: between fork and exec, a
        // multithreaded process may only make async-signal-safe calls.
        arguments.insert(arguments.begin(), programme);
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (environnement) {
            for (auto& e : *environnement)
                envp.push_back(e.data());
            envp.push_back(nullptr);
        }
        char* const* env = environnement ? envp.data() : environ;
        const pid_t parent = ::getpid();
        sigset_t vide;
        sigemptyset(&vide);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Nothing blocked: a program that holds its signals must do it itself.
            ::sigprocmask(SIG_SETMASK, &vide, nullptr);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            const int entree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int sortie =
                ::open(sortie_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int erreur =
                ::open(erreur_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (entree < 0 || sortie < 0 || erreur < 0 || ::dup2(entree, 0) < 0 ||
                ::dup2(sortie, 1) < 0 || ::dup2(erreur, 2) < 0)
                ::_exit(127);
            ::execve(argv[0], argv.data(), env);
            ::_exit(127);
        }
    }
    ~Programme() { tuer(); }
    Programme(const Programme&) = delete;
    Programme& operator=(const Programme&) = delete;

    [[nodiscard]] bool lance() const { return pid_ > 0 || code_; }
    [[nodiscard]] pid_t pid() const { return pid_; }

    // What it has written so far.
    [[nodiscard]] std::string sortie() const { return contenu_fichier(sortie_); }
    [[nodiscard]] std::string erreur() const { return contenu_fichier(erreur_); }

    // Waits for its end, killing it once `limite` has passed: what it wrote, and its exit code
    // (128 and the signal's number when a signal ended it).
    systeme::SortieReg attendre(std::chrono::milliseconds limite) {
        if (!attendre_que([this] { return fini(); }, limite))
            tuer();
        return {sortie(), erreur(), code_.value_or(-1)};
    }

    // Sends `signal`, then waits for the end as attendre() does.
    systeme::SortieReg arreter(int signal, std::chrono::milliseconds limite = limite_par_defaut) {
        if (pid_ > 0)
            ::kill(pid_, signal);
        return attendre(limite);
    }

    // Once reaped: whether it has ended. Each look while it runs notes its own peak as well.
    [[nodiscard]] bool fini() {
        if (pid_ <= 0)
            return true;
        noter_pic_propre();
        int etat = 0;
        rusage usage{};
        const pid_t r = ::wait4(pid_, &etat, WNOHANG, &usage);
        if (r == 0)
            return false;
        if (r == pid_) {
            code_ = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
            pic_avec_enfants_ko_ = usage.ru_maxrss;
        }
        pid_ = -1;
        return true;
    }

    // The most memory it held at once, itself alone (its peak resident size, VmHWM of its own
    // status), in KiB, as the last look of fini() before its end saw it: what it takes in the
    // moment between that look and its end is not counted. The figure only grows once the program
    // runs, so the last look gives the highest; a look made before its exec saw the test's copy.
    [[nodiscard]] std::optional<long> pic_propre_ko() const { return pic_propre_ko_; }

    // Once reaped: the most memory that it or one of the children it reaped held at once, in KiB.
    // wait4's figure: a child larger than the program gives its own.
    [[nodiscard]] std::optional<long> pic_avec_enfants_ko() const { return pic_avec_enfants_ko_; }

private:
    // Its status has no VmHWM once it has ended (a zombie has no memory left): nothing is noted.
    void noter_pic_propre() {
        std::ifstream statut("/proc/" + std::to_string(pid_) + "/status");
        for (std::string ligne; std::getline(statut, ligne);) {
            if (ligne.starts_with("VmHWM:")) {
                pic_propre_ko_ = std::stol(ligne.substr(6));
                return;
            }
        }
    }

    void tuer() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int etat = 0;
        while (::waitpid(pid_, &etat, 0) < 0 && errno == EINTR) {
        }
        code_ = 128 + SIGKILL;
        pid_ = -1;
    }

    std::filesystem::path sortie_;
    std::filesystem::path erreur_;
    pid_t pid_ = -1;
    std::optional<int> code_;
    std::optional<long> pic_propre_ko_;
    std::optional<long> pic_avec_enfants_ko_;
};

// Runs a program to its end (killed after `limite`): what it wrote and its exit code.
inline systeme::SortieReg
executer_programme(const std::filesystem::path& dossier, const std::string& programme,
                   std::vector<std::string> arguments,
                   std::optional<std::vector<std::string>> environnement = std::nullopt,
                   std::chrono::milliseconds limite = 180s) {
    Programme p(dossier, programme, std::move(arguments), std::move(environnement));
    return p.attendre(limite);
}

} // namespace ormelis::essai
