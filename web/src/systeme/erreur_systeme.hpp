#pragma once

#include <string>

namespace ormelis::systeme {

// A failed system call: the call's name and errno. Its text is "call: the system's message",
// for standard error; its cause, in French without the call, is what a screen shows.
struct ErreurSysteme {
    std::string appel;
    int code = 0;

    [[nodiscard]] std::string texte() const;
    [[nodiscard]] std::string cause() const;
};

// The error of the call that just failed, from errno.
[[nodiscard]] ErreurSysteme erreur_errno(std::string appel);

} // namespace ormelis::systeme
