#include "systeme/enfant.hpp"

#include "systeme/descripteur.hpp"
#include "systeme/environnement.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace ormelis::systeme {

Enfant::Enfant(pid_t pid, Groupe groupe)
    : pid_(pid), groupe_(groupe), groupe_id_(groupe == Groupe::Propre ? pid : -1) {}

Enfant::Enfant(Enfant&& autre) noexcept
    : pid_(std::exchange(autre.pid_, -1)), groupe_(autre.groupe_),
      groupe_id_(std::exchange(autre.groupe_id_, -1)),
      code_(std::exchange(autre.code_, std::nullopt)),
      signal_(std::exchange(autre.signal_, std::nullopt)) {}

Enfant& Enfant::operator=(Enfant&& autre) noexcept {
    if (this != &autre) {
        tuer();
        pid_ = std::exchange(autre.pid_, -1);
        groupe_ = autre.groupe_;
        groupe_id_ = std::exchange(autre.groupe_id_, -1);
        code_ = std::exchange(autre.code_, std::nullopt);
        signal_ = std::exchange(autre.signal_, std::nullopt);
    }
    return *this;
}

Enfant::~Enfant() {
    tuer();
}

bool Enfant::attendre(std::chrono::milliseconds delai) {
    if (pid_ <= 0)
        return true;
    const auto fin = std::chrono::steady_clock::now() + delai;
    for (;;) {
        int statut = 0;
        const pid_t r = ::waitpid(pid_, &statut, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            // ECHILD: someone else reaped it; either way it is gone.
            if (r == pid_)
                noter_fin(statut);
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= fin)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Enfant::tuer() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int statut = 0;
    pid_t r = -1;
    while ((r = ::waitpid(pid_, &statut, 0)) < 0 && errno == EINTR) {
    }
    // A child that had ended already gives its own end, not our signal.
    if (r == pid_)
        noter_fin(statut);
    pid_ = -1;
}

void Enfant::noter_fin(int statut) {
    if (WIFEXITED(statut))
        code_ = WEXITSTATUS(statut);
    else if (WIFSIGNALED(statut))
        signal_ = WTERMSIG(statut);
}

// Zombies do not count: the orphans among them are reaped by whoever adopted them, which may be
// slow to do it, or never do it in a container.
bool groupe_actif(pid_t groupe) {
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator("/proc", erreur)) {
        const auto nom = entree.path().filename().string();
        if (nom.empty() || !std::ranges::all_of(nom, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream stat(entree.path() / "stat");
        std::string ligne;
        if (!std::getline(stat, ligne))
            continue;
        // "pid (comm) state ppid pgrp ...": the command may hold blanks and parentheses.
        const auto fin_nom = ligne.rfind(')');
        if (fin_nom == std::string::npos)
            continue;
        std::istringstream reste(ligne.substr(fin_nom + 1));
        char etat = 0;
        pid_t parent = 0;
        pid_t pgrp = 0;
        if (reste >> etat >> parent >> pgrp && pgrp == groupe && etat != 'Z' && etat != 'X')
            return true;
    }
    return false;
}

bool Enfant::tuer_groupe(std::chrono::milliseconds delai) {
    if (groupe_id_ <= 0)
        return true;
    ::kill(-groupe_id_, SIGKILL);
    // The leader is ours to reap; the others, orphaned, are reaped by the system.
    tuer();
    const auto fin = std::chrono::steady_clock::now() + delai;
    while (groupe_actif(groupe_id_)) {
        if (std::chrono::steady_clock::now() >= fin)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    groupe_id_ = -1;
    return true;
}

namespace {

// posix_spawn's attribute and file-action objects, released on every path.
struct Preparation {
    posix_spawnattr_t attributs{};
    posix_spawn_file_actions_t actions{};
    Preparation() {
        posix_spawnattr_init(&attributs);
        posix_spawn_file_actions_init(&actions);
    }
    ~Preparation() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributs);
    }
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;
};

} // namespace

std::expected<Enfant, ErreurSysteme> lancer_enfant(const std::string& programme,
                                                   std::span<const std::string> arguments,
                                                   std::span<const Redirection> redirections,
                                                   Groupe groupe,
                                                   std::span<const std::string> variables) {
    Preparation p;
    const Environnement environnement(variables);

    // We ignore SIGPIPE (a closed pipe is an error we read, not a death); the child starts with
    // default dispositions and nothing blocked, whichever thread spawns it.
    sigset_t defaut;
    sigemptyset(&defaut);
    sigaddset(&defaut, SIGPIPE);
    sigset_t vide;
    sigemptyset(&vide);
    posix_spawnattr_setsigdefault(&p.attributs, &defaut);
    posix_spawnattr_setsigmask(&p.attributs, &vide);
    short drapeaux = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (groupe == Groupe::Propre) {
        posix_spawnattr_setpgroup(&p.attributs, 0);
        drapeaux |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&p.attributs, drapeaux);

    int plus_haut = 2;
    for (const auto& r : redirections)
        plus_haut = std::max(plus_haut, r.cible);
    for (int standard = 0; standard <= 2; ++standard) {
        const bool redirige = std::ranges::any_of(
            redirections, [standard](const Redirection& r) { return r.cible == standard; });
        if (!redirige)
            posix_spawn_file_actions_addopen(&p.actions, standard, "/dev/null",
                                             standard == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // A source that sits at or below the highest target could be overwritten by an earlier dup2,
    // or keep its close-on-exec flag when dup2 maps it onto itself: such sources are copied
    // above every target first.
    std::vector<Descripteur> copies;
    for (const auto& r : redirections) {
        int source = r.source;
        if (source <= plus_haut) {
            const int copie = ::fcntl(source, F_DUPFD_CLOEXEC, plus_haut + 1);
            if (copie < 0)
                return std::unexpected(erreur_errno("fcntl"));
            copies.emplace_back(copie);
            source = copie;
        }
        posix_spawn_file_actions_adddup2(&p.actions, source, r.cible);
    }
    posix_spawn_file_actions_addclosefrom_np(&p.actions, plus_haut + 1);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(programme.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, programme.c_str(), &p.actions, &p.attributs, argv.data(),
                                 environnement.envp());
    if (r != 0)
        return std::unexpected(ErreurSysteme{"posix_spawn", r});
    return Enfant(pid, groupe);
}

} // namespace ormelis::systeme
