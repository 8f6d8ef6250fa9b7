#pragma once

#include "systeme/descripteur.hpp"
#include "systeme/erreur_systeme.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

// TCP on the loopback interface: what a listener waiting for a browser needs. Every socket here
// is non-blocking and closed on exec; waits go through attendre_pret with a time limit.
namespace ormelis::systeme {

// A socket listening on 127.0.0.1 at a port the system picks.
[[nodiscard]] std::expected<Descripteur, ErreurSysteme> ecouter_bouclage();

// The port a socket is bound to.
[[nodiscard]] std::expected<std::uint16_t, ErreurSysteme> port_local(int fd);

enum class Attente : unsigned char { Lecture, Ecriture };

// Waits at most `delai` for the socket to be ready. False when the time ran out.
[[nodiscard]] std::expected<bool, ErreurSysteme> attendre_pret(int fd, Attente attente,
                                                               std::chrono::milliseconds delai);

// One socket among those that attendre_l_un watches, and what it waits for; after the wait,
// `pret` says whether it is ready (or has an error that the next call on it will tell).
struct Veille {
    int fd = -1;
    Attente attente = Attente::Lecture;
    bool pret = false;
};

// Waits at most `delai` for one of the sockets at least to be ready, and marks every one that is.
// False when the time ran out.
[[nodiscard]] std::expected<bool, ErreurSysteme> attendre_l_un(std::span<Veille> veilles,
                                                               std::chrono::milliseconds delai);

// The next waiting connection, non-blocking and closed on exec; nothing when none is waiting.
[[nodiscard]] std::expected<std::optional<Descripteur>, ErreurSysteme> accepter(int fd);

// One receive; 0 at the end of the stream. A socket with nothing to read fails with EAGAIN.
[[nodiscard]] std::expected<std::size_t, ErreurSysteme> recevoir(int fd, std::span<char> tampon);

// One send, without SIGPIPE when the peer is gone.
[[nodiscard]] std::expected<std::size_t, ErreurSysteme> envoyer(int fd, std::string_view octets);

// No more sending on this socket: the peer reads the end of the stream.
void fermer_envoi(int fd);

} // namespace ormelis::systeme
