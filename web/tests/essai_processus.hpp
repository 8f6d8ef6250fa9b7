#pragma once

// The process tree as /proc shows it, for tests that check what a program leaves running.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ormelis::essai {

struct Processus {
    pid_t pid;
    pid_t parent;
    char etat;
    // When it started, in clock ticks since boot: with the pid, it names one process.
    unsigned long long debut;
};

inline std::optional<Processus> lire_processus(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string ligne;
    if (!std::getline(f, ligne))
        return std::nullopt;
    // The command name is in parentheses and may hold blanks: read after the last ')'.
    const auto fin = ligne.rfind(')');
    if (fin == std::string::npos)
        return std::nullopt;
    std::istringstream reste(ligne.substr(fin + 2));
    Processus p{pid, 0, '?', 0};
    reste >> p.etat >> p.parent;
    // The start time is the 22nd field; the state was the 3rd, the parent the 4th.
    std::string champ;
    for (int i = 5; i < 22; ++i)
        reste >> champ;
    reste >> p.debut;
    return p;
}

inline std::vector<pid_t> enfants_de(pid_t parent) {
    std::vector<pid_t> enfants;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const auto nom = e.path().filename().string();
        if (nom.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto p = lire_processus(std::stoi(nom)); p && p->parent == parent)
            enfants.push_back(p->pid);
    }
    return enfants;
}

// Every process below `racine`, `racine` included.
inline std::vector<pid_t> descendants(pid_t racine) {
    std::vector<pid_t> tous{racine};
    for (std::size_t i = 0; i < tous.size(); ++i)
        for (pid_t e : enfants_de(tous[i]))
            tous.push_back(e);
    return tous;
}

// The name of the program the process runs.
inline std::string executable(pid_t pid) {
    std::error_code e;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", e).filename();
}

// The signals the process's main thread blocks, as /proc shows them (signal n at bit n - 1);
// nothing once it is gone.
inline std::optional<unsigned long long> signaux_bloques(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string ligne; std::getline(f, ligne);)
        if (ligne.starts_with("SigBlk:"))
            return std::stoull(ligne.substr(7), nullptr, 16);
    return std::nullopt;
}

// Whether the process waits for a lock that another holds, as /proc/locks shows its waiters
// ("N: -> FLOCK  ADVISORY  WRITE pid ...").
inline bool attend_un_verrou(pid_t pid) {
    std::ifstream f("/proc/locks");
    for (std::string ligne; std::getline(f, ligne);) {
        std::istringstream mots(ligne);
        std::string rang, fleche, sorte, portee, mode;
        pid_t qui = 0;
        if (mots >> rang >> fleche >> sorte >> portee >> mode >> qui && fleche == "->" &&
            qui == pid)
            return true;
    }
    return false;
}

// Gone, or a zombie waiting to be reaped.
inline bool disparu(pid_t pid) {
    const auto p = lire_processus(pid);
    return !p || p->etat == 'Z' || p->etat == 'X';
}

// A process as it was seen: its pid and its start time. Pids wrap around (at 32,768 on many
// machines) and a busy test run starts thousands of processes: a pid seen a minute ago may be
// another process's now, which a check for what was left must not take for the one it seeks.
struct Vu {
    pid_t pid;
    unsigned long long debut;
};

inline std::vector<Vu> vus(const std::vector<pid_t>& pids) {
    std::vector<Vu> liste;
    for (pid_t p : pids)
        if (const auto processus = lire_processus(p))
            liste.push_back({p, processus->debut});
    return liste;
}

// Gone, a zombie waiting to be reaped, or its pid now another process's.
inline bool disparu(const Vu& vu) {
    const auto p = lire_processus(vu.pid);
    return !p || p->etat == 'Z' || p->etat == 'X' || p->debut != vu.debut;
}

} // namespace ormelis::essai
