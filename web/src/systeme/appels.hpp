#pragma once

#include "systeme/descripteur.hpp"
#include "systeme/erreur_systeme.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ormelis::systeme {

// The raw calls that the wrappers below (and supprimer_fichier) go through. Tests swap them to
// inject EINTR, short transfers and failures; nothing else touches them.
struct AppelsBruts {
    ssize_t (*read)(int, void*, std::size_t);
    ssize_t (*write)(int, const void*, std::size_t);
    int (*unlink)(const char*);
};
AppelsBruts& appels_bruts();

struct Tube {
    Descripteur lecture;
    Descripteur ecriture;
};

// A pipe whose two ends are closed on exec, so that no child inherits them by accident.
[[nodiscard]] std::expected<Tube, ErreurSysteme> tube();

// One read, retried on EINTR. 0 means the end of the stream.
[[nodiscard]] std::expected<std::size_t, ErreurSysteme> lire(int fd, std::span<char> tampon);

// Waits until one of the descriptors is ready or `delai_ms` has passed (-1: no limit), retried on
// EINTR (the wait starts again whole). The number of ready descriptors, their `revents` set.
[[nodiscard]] std::expected<std::size_t, ErreurSysteme> attendre(std::span<pollfd> descripteurs,
                                                                 int delai_ms);

// Writes every byte, across short writes and EINTR.
[[nodiscard]] std::expected<void, ErreurSysteme> ecrire_tout(int fd, std::string_view octets);

// The effective user: the owner of the files and folders we make, and the one who may use them.
[[nodiscard]] uid_t utilisateur_effectif();

// The machine's name as the system gives it (its bytes, not checked as UTF-8); nothing when the
// system gives none.
[[nodiscard]] std::optional<std::string> nom_hote();

} // namespace ormelis::systeme
