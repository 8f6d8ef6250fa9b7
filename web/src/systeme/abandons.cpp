#include "systeme/abandons.hpp"

#include "systeme/enfant.hpp"
#include "systeme/fichier.hpp"

#include <cerrno>
#include <charconv>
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

template <class Choisir, class Retirer>
std::size_t retirer_abandonnes(const fs::path& dossier, Choisir&& choisir, mode_t type,
                               Retirer&& retirer) {
    std::size_t retires = 0;
    std::error_code erreur;
    for (fs::directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
        const fs::path chemin = it->path();
        if (!choisir(chemin.filename().string()) || !a_nous(chemin, type))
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

void noter_groupe(int verrou, pid_t groupe) {
    const std::string texte = std::to_string(groupe);
    (void)::pwrite(verrou, texte.data(), texte.size(), 0);
}

namespace {

// The group noted in the lock file still has a process.
bool groupe_note_actif(const fs::path& verrou) {
    const auto texte = lire_fichier(verrou);
    long long groupe = 0;
    return texte &&
           std::from_chars(texte->data(), texte->data() + texte->size(), groupe).ec ==
               std::errc() &&
           groupe > 1 && groupe_actif(static_cast<pid_t>(groupe));
}

} // namespace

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
    const auto choisir = [prefixe](const std::string& nom) { return nom.starts_with(prefixe); };
    return retirer_abandonnes(parent, choisir, S_IFDIR, [](const fs::path& dossier) {
        const auto verrou = dossier / nom_verrou_de_vie;
        if (!abandonne(verrou) || groupe_note_actif(verrou))
            return false;
        // The lock file goes last: a folder that could not be emptied keeps it, and so stays
        // known as a dead run's, for the next start to finish.
        std::error_code erreur;
        for (fs::directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
             it.increment(erreur))
            if (it->path().filename() != nom_verrou_de_vie)
                fs::remove_all(it->path(), erreur);
        if (erreur)
            return false;
        fs::remove(verrou, erreur);
        return fs::remove(dossier, erreur) && !erreur;
    });
}

std::size_t supprimer_provisoires_abandonnes(const fs::path& dossier) {
    const auto choisir = [](const std::string& nom) { return est_nom_provisoire(nom); };
    return retirer_abandonnes(dossier, choisir, S_IFREG, [](const fs::path& fichier) {
        Descripteur fd(::open(fichier.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat ouvert {};
        if (!fd || ::fstat(fd.get(), &ouvert) != 0 || !S_ISREG(ouvert.st_mode) ||
            ouvert.st_uid != ::geteuid())
            return false;
        // Still the file under that name: a writer that finished meanwhile renamed it over its
        // target, which is not ours to remove.
        return verrouiller_a_son_nom(fd.get(), fichier) && ::unlink(fichier.c_str()) == 0;
    });
}

} // namespace ormelis::systeme
