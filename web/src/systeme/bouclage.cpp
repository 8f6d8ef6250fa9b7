/*
 * Listens, accepts and moves bytes on loopback TCP sockets, each call retrying EINTR and reporting
 * any other errno through erreur_errno. A listener comes from ecouter_bouclage and its port from
 * port_local. accepter, recevoir and envoyer each make one attempt and leave the waiting to
 * attendre_pret or attendre_l_un. Both waits poll against a deadline fixed on steady_clock at
 * entry, so a signal never stretches the total wait beyond `delai`.
 */
#include "systeme/bouclage.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace ormelis::systeme {

std::expected<Descripteur, ErreurSysteme> ecouter_bouclage() {
    Descripteur fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return std::unexpected(erreur_errno("socket"));
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets bind take a free port of the system's choosing; port_local reads back which one
    // it was.
    adresse.sin_port = 0;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0)
        return std::unexpected(erreur_errno("bind"));
    if (::listen(fd.get(), SOMAXCONN) != 0)
        return std::unexpected(erreur_errno("listen"));
    return fd;
}

std::expected<std::uint16_t, ErreurSysteme> port_local(int fd) {
    sockaddr_in adresse{};
    socklen_t taille = sizeof adresse;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0)
        return std::unexpected(erreur_errno("getsockname"));
    return ntohs(adresse.sin_port);
}

std::expected<bool, ErreurSysteme> attendre_pret(int fd, Attente attente,
                                                 std::chrono::milliseconds delai) {
    using horloge = std::chrono::steady_clock;
    const auto fin = horloge::now() + delai;
    pollfd p{fd, static_cast<short>(attente == Attente::Lecture ? POLLIN : POLLOUT), 0};
    for (;;) {
        // The time left is recomputed from the fixed deadline after each EINTR and clamped at 0. A
        // deadline already passed therefore makes poll return at once instead of taking a negative
        // timeout as no limit. For example, a 500 ms wait interrupted at 320 ms resumes with 180
        // ms.
        const auto reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(fin - horloge::now()).count();
        const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, reste)));
        if (n > 0)
            return true; // readable, writable, or an error that the next call will tell
        if (n == 0)
            return false;
        if (errno != EINTR)
            return std::unexpected(erreur_errno("poll"));
    }
}

std::expected<bool, ErreurSysteme> attendre_l_un(std::span<Veille> veilles,
                                                 std::chrono::milliseconds delai) {
    using horloge = std::chrono::steady_clock;
    const auto fin = horloge::now() + delai;
    std::vector<pollfd> p;
    p.reserve(veilles.size());
    for (Veille& v : veilles) {
        // Every flag is cleared before the wait, so a timeout or an error leaves all of them false
        // rather than holding the previous call's results.
        v.pret = false;
        p.push_back(
            {v.fd, static_cast<short>(v.attente == Attente::Lecture ? POLLIN : POLLOUT), 0});
    }
    for (;;) {
        const auto reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(fin - horloge::now()).count();
        const int n = ::poll(p.data(), p.size(), static_cast<int>(std::max<long long>(0, reste)));
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(erreur_errno("poll"));
        }
        for (std::size_t i = 0; i < p.size(); ++i)
            veilles[i].pret = p[i].revents != 0;
        return true;
    }
}

std::expected<std::optional<Descripteur>, ErreurSysteme> accepter(int fd) {
    for (;;) {
        // accept4 makes the new socket non-blocking and close-on-exec in the same call; the peer's
        // address is not asked for.
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c >= 0)
            return std::optional<Descripteur>(Descripteur(c));
        if (errno == EINTR)
            continue;
        // A connection reset before we took it is no reason to stop listening.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
            return std::optional<Descripteur>();
        return std::unexpected(erreur_errno("accept4"));
    }
}

std::expected<std::size_t, ErreurSysteme> recevoir(int fd, std::span<char> tampon) {
    for (;;) {
        const ssize_t n = ::recv(fd, tampon.data(), tampon.size(), 0);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(erreur_errno("recv"));
    }
}

std::expected<std::size_t, ErreurSysteme> envoyer(int fd, std::string_view octets) {
    for (;;) {
        // With MSG_NOSIGNAL, a send to a closed peer fails with EPIPE instead of raising SIGPIPE.
        // A short count is returned as is, for the caller to send the rest.
        const ssize_t n = ::send(fd, octets.data(), octets.size(), MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(erreur_errno("send"));
    }
}

void fermer_envoi(int fd) {
    (void)::shutdown(fd, SHUT_WR);
}

} // namespace ormelis::systeme
