#pragma once

#include "systeme/erreur_systeme.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

namespace ormelis::systeme {

// Whether the child leads a process group of its own, so that the processes it starts in turn
// can be stopped with it.
enum class Groupe { Herite, Propre };

// A descriptor of ours that the child gets under another number.
struct Redirection {
    int source;
    int cible;
};

// Owns a child process: it is reaped exactly once, and killed if its owner lets go of it while
// it still runs, so no child outlives the object that started it.
class Enfant {
public:
    Enfant() = default;
    explicit Enfant(pid_t pid, Groupe groupe = Groupe::Herite);
    Enfant(Enfant&& autre) noexcept;
    Enfant& operator=(Enfant&& autre) noexcept;
    Enfant(const Enfant&) = delete;
    Enfant& operator=(const Enfant&) = delete;
    ~Enfant();

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool vivant() const { return pid_ > 0; }

    // Waits at most `delai` for the child to end. True once it has ended and been reaped.
    bool attendre(std::chrono::milliseconds delai);
    // SIGKILL, then reaps.
    void tuer();
    // For a child that leads its own group: SIGKILL to whatever of the group is left (the
    // child's own children, which may outlive it), then waits at most `delai` for the group to
    // be gone. True once no process of the group remains.
    bool tuer_groupe(std::chrono::milliseconds delai);

    // Once reaped: the exit code of a child that exited, nothing for one killed by a signal.
    [[nodiscard]] std::optional<int> code_de_sortie() const { return code_; }
    // Once reaped: the signal that ended a child killed by one (tuer's own included), nothing for
    // one that exited.
    [[nodiscard]] std::optional<int> signal_de_fin() const { return signal_; }

private:
    void noter_fin(int statut);

    pid_t pid_ = -1;
    Groupe groupe_ = Groupe::Herite;
    // The group's id outlives the reaping of its leader, for as long as members remain.
    pid_t groupe_id_ = -1;
    std::optional<int> code_;
    std::optional<int> signal_;
};

// Whether a process of the group still runs (zombies do not count).
[[nodiscard]] bool groupe_actif(pid_t groupe);

// Starts `programme` (searched in PATH when it holds no slash) with these arguments, without a
// shell. Standard input, output and error go to /dev/null unless redirected; every other
// descriptor of ours is closed in the child. Its environment is ours, with each "NAME=value" of
// `variables` in place of any of that name.
[[nodiscard]] std::expected<Enfant, ErreurSysteme>
lancer_enfant(const std::string& programme, std::span<const std::string> arguments,
              std::span<const Redirection> redirections, Groupe groupe = Groupe::Herite,
              std::span<const std::string> variables = {});

} // namespace ormelis::systeme
