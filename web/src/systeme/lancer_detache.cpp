#include "systeme/lancer_detache.hpp"

#include "systeme/environnement.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ormelis::systeme {

std::expected<pid_t, ErreurSysteme> lancer_detache(const std::string& programme,
                                                   std::span<const std::string> arguments,
                                                   std::span<const std::string> variables) {
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(programme);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const Environnement environnement(variables);

    posix_spawnattr_t attributs;
    posix_spawnattr_init(&attributs);
    // The child starts clean of what we changed for ourselves (ignored SIGPIPE, blocked signals)
    // and in its own session, so that closing our terminal does not take it down.
    sigset_t vide;
    sigemptyset(&vide);
    sigset_t defauts;
    sigemptyset(&defauts);
    sigaddset(&defauts, SIGPIPE);
    sigaddset(&defauts, SIGINT);
    sigaddset(&defauts, SIGTERM);
    sigaddset(&defauts, SIGCHLD);
    posix_spawnattr_setsigmask(&attributs, &vide);
    posix_spawnattr_setsigdefault(&attributs, &defauts);
    posix_spawnattr_setflags(&attributs,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int code = ::posix_spawnp(&pid, programme.c_str(), nullptr, &attributs, argv.data(),
                                    environnement.envp());
    posix_spawnattr_destroy(&attributs);
    if (code != 0)
        return std::unexpected(ErreurSysteme{"posix_spawnp", code});
    return pid;
}

std::optional<std::filesystem::path> programme_trouve(const std::string& programme) {
    if (programme.empty())
        return std::nullopt;
    if (programme.find('/') != std::string::npos)
        return std::filesystem::path(programme);
    // posix_spawnp's search: each folder of PATH in order (an empty entry is the working folder),
    // the system's default list when PATH is unset.
    const char* variable = std::getenv("PATH");
    std::string_view dossiers = variable != nullptr ? variable : "/bin:/usr/bin";
    while (true) {
        const auto fin = dossiers.find(':');
        const std::string_view dossier = dossiers.substr(0, fin);
        std::filesystem::path chemin =
            std::filesystem::path(dossier.empty() ? "." : std::string(dossier)) / programme;
        if (::access(chemin.c_str(), X_OK) == 0)
            return chemin;
        if (fin == std::string_view::npos)
            return std::nullopt;
        dossiers.remove_prefix(fin + 1);
    }
}

bool est_ce_programme(const std::string& programme) {
    const auto chemin = programme_trouve(programme);
    if (!chemin)
        return false;
    // The same file on the same device: both sides resolved by the system, so neither a symbolic
    // link, nor "..", nor a hard link elsewhere hides it.
    std::error_code erreur;
    return std::filesystem::equivalent(*chemin, "/proc/self/exe", erreur) && !erreur;
}

std::optional<int> attendre_fin(pid_t pid, std::chrono::milliseconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    for (;;) {
        int statut = 0;
        const pid_t r = ::waitpid(pid, &statut, WNOHANG);
        if (r == pid) {
            if (WIFSIGNALED(statut))
                return 128 + WTERMSIG(statut);
            return WIFEXITED(statut) ? WEXITSTATUS(statut) : 0;
        }
        // ECHILD: reaped elsewhere, so it has ended; how, nobody can tell any more.
        if (r < 0 && errno != EINTR)
            return 0;
        if (std::chrono::steady_clock::now() >= fin)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void recolter_plus_tard(pid_t pid) {
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace ormelis::systeme
