#include "systeme/erreur_systeme.hpp"

#include "systeme/causes.hpp"

#include <cerrno>
#include <cstring>

namespace ormelis::systeme {

std::string ErreurSysteme::texte() const {
    // strerror_r's GNU form returns the text, which may not be the buffer.
    char tampon[256];
    const char* message = ::strerror_r(code, tampon, sizeof tampon);
    return appel + ": " + message;
}

std::string ErreurSysteme::cause() const {
    return cause_errno(code);
}

ErreurSysteme erreur_errno(std::string appel) {
    return ErreurSysteme{std::move(appel), errno};
}

} // namespace ormelis::systeme
