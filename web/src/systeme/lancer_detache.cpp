#include "systeme/lancer_detache.hpp"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <vector>

extern char** environ;

namespace ormelis::systeme {

std::expected<pid_t, std::string> lancer_detache(const std::string& programme,
                                                 std::span<const std::string> arguments) {
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(programme);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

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
    const int code =
        ::posix_spawnp(&pid, programme.c_str(), nullptr, &attributs, argv.data(), environ);
    posix_spawnattr_destroy(&attributs);
    if (code != 0)
        return std::unexpected(std::string("posix_spawnp: ") + std::strerror(code));
    return pid;
}

} // namespace ormelis::systeme
