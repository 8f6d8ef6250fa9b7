#pragma once

#include <span>
#include <string>
#include <vector>

namespace ormelis::systeme {

// The value of our environment's variable `nom`, or nullptr when it has none. The text is the
// environment's own: copy it before the environment changes.
[[nodiscard]] const char* variable_environnement(const char* nom);

// Whether the variable `nom` is set to a text that is not empty.
[[nodiscard]] bool variable_non_vide(const char* nom);

// Takes the variable `nom` out of our environment, so that no child started from now on gets it.
void retirer_variable_environnement(const char* nom);

// The environment a child starts with: ours, with each "NAME=value" of `variables` in place of
// any variable of that name. Built before the child is started, and kept until it has been.
class Environnement {
public:
    explicit Environnement(std::span<const std::string> variables);
    Environnement(const Environnement&) = delete;
    Environnement& operator=(const Environnement&) = delete;

    [[nodiscard]] char* const* envp() const { return envp_.data(); }

private:
    std::vector<std::string> variables_;
    std::vector<char*> envp_;
};

} // namespace ormelis::systeme
