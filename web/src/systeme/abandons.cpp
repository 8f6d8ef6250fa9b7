#include "systeme/abandons.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormelis::systeme {

namespace {

namespace fs = std::filesystem;

// The entry itself (never what a symbolic link names) is of this type and the user's.
bool a_nous(const fs::path& chemin, mode_t type) {
    struct stat s {};
    return ::lstat(chemin.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == type &&
           s.st_uid == ::geteuid();
}

template <class Retirer>
std::size_t retirer_abandonnes(const fs::path& dossier, std::string_view prefixe, mode_t type,
                               Retirer&& retirer) {
    std::size_t retires = 0;
    std::error_code erreur;
    for (fs::directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
        const fs::path chemin = it->path();
        if (!chemin.filename().string().starts_with(prefixe) || !a_nous(chemin, type))
            continue;
        if (retirer(chemin))
            ++retires;
    }
    return retires;
}

} // namespace

std::expected<Descripteur, ErreurSysteme> poser_verrou_de_vie(const fs::path& dossier) {
    const fs::path provisoire = dossier / (std::string(nom_verrou_de_vie) + ".pose");
    Descripteur fd(
        ::open(provisoire.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return std::unexpected(erreur_errno("open"));
    auto echec = [&](const char* appel) {
        auto e = erreur_errno(appel);
        ::unlink(provisoire.c_str());
        return std::unexpected(std::move(e));
    };
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return echec("flock");
    if (::rename(provisoire.c_str(), (dossier / nom_verrou_de_vie).c_str()) != 0)
        return echec("rename");
    return fd;
}

bool abandonne(const fs::path& fichier) {
    Descripteur fd(::open(fichier.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat s {};
    if (!fd || ::fstat(fd.get(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_uid != ::geteuid())
        return false;
    int r = 0;
    while ((r = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // Ours now, until the descriptor goes: the run that held it is gone.
    return r == 0;
}

std::size_t supprimer_dossiers_abandonnes(const fs::path& parent, std::string_view prefixe) {
    return retirer_abandonnes(parent, prefixe, S_IFDIR, [](const fs::path& dossier) {
        if (!abandonne(dossier / nom_verrou_de_vie))
            return false;
        std::error_code erreur;
        fs::remove_all(dossier, erreur);
        return !erreur;
    });
}

std::size_t supprimer_fichiers_abandonnes(const fs::path& dossier, std::string_view prefixe) {
    return retirer_abandonnes(dossier, prefixe, S_IFREG, [](const fs::path& fichier) {
        return abandonne(fichier) && ::unlink(fichier.c_str()) == 0;
    });
}

} // namespace ormelis::systeme
