/*
 * Thin POSIX wrappers that retry on EINTR and turn any other failing errno into an ErreurSysteme
 * through erreur_errno. read, write and unlink go through the table that appels_bruts returns, so
 * swapping its pointers redirects lire and ecrire_tout as well. pipe2, poll, geteuid and
 * gethostname are called directly.
 */
#include "systeme/appels.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace ormelis::systeme {

AppelsBruts& appels_bruts() {
    // A function-local static, built on the first call and shared by every caller for the rest of
    // the process; a pointer swapped through the returned reference stays in place until it is
    // swapped back.
    static AppelsBruts appels{::read, ::write, ::unlink};
    return appels;
}

std::expected<Tube, ErreurSysteme> tube() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected(erreur_errno("pipe2"));
    return Tube{Descripteur(fds[0]), Descripteur(fds[1])};
}

std::expected<std::size_t, ErreurSysteme> lire(int fd, std::span<char> tampon) {
    for (;;) {
        const ssize_t n = appels_bruts().read(fd, tampon.data(), tampon.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(erreur_errno("read"));
    }
}

std::expected<std::size_t, ErreurSysteme> attendre(std::span<pollfd> descripteurs, int delai_ms) {
    for (;;) {
        const int n = ::poll(descripteurs.data(), descripteurs.size(), delai_ms);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(erreur_errno("poll"));
    }
}

std::expected<void, ErreurSysteme> ecrire_tout(int fd, std::string_view octets) {
    while (!octets.empty()) {
        const ssize_t n = appels_bruts().write(fd, octets.data(), octets.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(erreur_errno("write"));
        }
        // A short write of n bytes drops only those n from the front, so the next pass sends the
        // rest: 10 bytes with 4 written leaves 6 for the next call.
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

uid_t utilisateur_effectif() {
    return ::geteuid();
}

std::optional<std::string> nom_hote() {
    // One byte more than the longest name, left NUL: a name cut to the buffer stays terminated.
    std::array<char, HOST_NAME_MAX + 1> tampon{};
    if (::gethostname(tampon.data(), tampon.size() - 1) != 0)
        return std::nullopt;
    return std::string(tampon.data());
}

} // namespace ormelis::systeme
