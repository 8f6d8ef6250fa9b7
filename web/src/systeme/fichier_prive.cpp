/*
 * Reports system failures as the system's message text instead of an errno value, and builds three
 * file operations on raw calls: making each missing folder of a path with mode 0700, reading a
 * whole file, and replacing a file through a temporary sibling. The replacement writes the sibling
 * completely, syncs it, closes it and only then renames it over the target. The temporary name is
 * a dot, the target's name, a dot and sixteen hexadecimal digits. Every failure closes what was
 * opened, and a failed replacement also unlinks its temporary file.
 */
#include "systeme/fichier_prive.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormelis::systeme {

namespace fs = std::filesystem;

std::string texte_erreur_systeme(int code) {
    // The GNU strerror_r returns the text, which may not be the buffer.
    char tampon[256];
    // The text is copied into the returned string before tampon goes out of scope.
    return ::strerror_r(code, tampon, sizeof tampon);
}

namespace {

std::unexpected<std::string> echec(int code) {
    return std::unexpected(texte_erreur_systeme(code));
}

// A name nobody else picks: the temporary file is opened with O_EXCL, so a clash is retried.
std::string suffixe_aleatoire() {
    unsigned char octets[8];
    if (RAND_bytes(octets, sizeof octets) != 1)
        std::memset(octets, 0, sizeof octets);
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char o : octets) {
        // Each byte gives two digits, high half first: 0xa7 gives "a7", so eight bytes make
        // sixteen characters.
        s += hex[o >> 4];
        s += hex[o & 0xf];
    }
    return s;
}

} // namespace

std::expected<void, std::string> creer_dossier_prive(const fs::path& dossier) {
    fs::path partiel;
    for (const auto& composant : dossier) {
        partiel /= composant;
        // For "/a/b/" the parts are "/", "a", "b" and "": the root and the empty trailing part are
        // skipped.
        if (composant == partiel.root_path() || composant.empty())
            continue;
        if (::mkdir(partiel.c_str(), 0700) == 0)
            continue;
        // Saved at once, since the stat below may overwrite errno.
        const int code = errno;
        struct stat etat {};
        if (code != EEXIST)
            return echec(code);
        // EEXIST is accepted only when the entry, followed through links, is a folder; such a
        // folder keeps its mode.
        if (::stat(partiel.c_str(), &etat) != 0)
            return echec(errno);
        if (!S_ISDIR(etat.st_mode))
            return echec(ENOTDIR);
    }
    return {};
}

std::expected<std::string, std::string> lire_fichier(const fs::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return echec(errno);
    std::string contenu;
    char tampon[16384];
    for (;;) {
        const ssize_t lu = ::read(fd, tampon, sizeof tampon);
        if (lu < 0 && errno == EINTR)
            continue;
        if (lu < 0) {
            const int code = errno;
            ::close(fd);
            return echec(code);
        }
        if (lu == 0)
            break;
        contenu.append(tampon, static_cast<std::size_t>(lu));
    }
    ::close(fd);
    return contenu;
}

std::expected<void, std::string> remplacer_fichier_prive(const fs::path& cible,
                                                         std::string_view contenu, mode_t mode) {
    fs::path provisoire;
    int fd = -1;
    // At most seventeen names are tried, and only a clash (EEXIST) leads to another one.
    for (int essai = 0; fd < 0; ++essai) {
        std::string nom = ".";
        nom.append(cible.filename().string()).append(".").append(suffixe_aleatoire());
        provisoire = cible;
        provisoire.replace_filename(nom);
        fd = ::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || essai == 16))
            return echec(errno);
    }
    auto abandonner = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(provisoire.c_str());
        return echec(code);
    };
    // A short write advances past what was written and loops; EINTR retries without advancing.
    while (!contenu.empty()) {
        const ssize_t ecrit = ::write(fd, contenu.data(), contenu.size());
        if (ecrit < 0 && errno == EINTR)
            continue;
        if (ecrit < 0)
            return abandonner(errno);
        contenu.remove_prefix(static_cast<std::size_t>(ecrit));
    }
    if (::fsync(fd) != 0)
        return abandonner(errno);
    const int fermeture = ::close(fd);
    // Cleared before the check, so abandonner does not close the descriptor a second time.
    fd = -1;
    if (fermeture != 0)
        return abandonner(errno);
    // Renamed only after fsync and close, so a reader of cible sees the old file or the whole new
    // one.
    if (::rename(provisoire.c_str(), cible.c_str()) != 0)
        return abandonner(errno);
    return {};
}

} // namespace ormelis::systeme
