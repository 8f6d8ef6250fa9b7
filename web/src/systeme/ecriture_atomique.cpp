/*
 * Replaces files whole, creates chains of folders and reads whole files, turning each system
 * failure into a "call: message" text through erreur. ecrire_atomiquement puts a hidden temporary
 * file in the target's own folder, so the final rename stays on one file system. Every step that
 * fails after the temporary file exists removes it. lire_fichier tells a missing file apart from
 * one that cannot be read.
 */
#include "systeme/ecriture_atomique.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ormelis::systeme {

namespace {

std::string erreur(std::string_view appel, int code) {
    std::string texte(appel);
    texte += ": ";
    texte += std::strerror(code);
    return texte;
}

} // namespace

std::expected<void, std::string> ecrire_atomiquement(const std::filesystem::path& cible,
                                                     std::string_view contenu, mode_t mode) {
    std::string nom = ".";
    nom += cible.filename().string();
    nom += ".XXXXXX";
    // For cible "/a/b.json" the template is "/a/.b.json.XXXXXX". mkostemp replaces the six X in
    // place, so modele then holds the real name that unlink and rename use.
    std::string modele = cible.parent_path() / nom;
    const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(erreur("mkostemp", errno));
    auto abandonner = [&](std::string_view appel, int code) {
        ::close(fd);
        ::unlink(modele.c_str());
        return std::unexpected(erreur(appel, code));
    };
    // Set on the open descriptor, the mode is applied exactly, whatever the umask.
    if (::fchmod(fd, mode) != 0)
        return abandonner("fchmod", errno);
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        // A short write loops for the rest of the bytes; EINTR retries the same call.
        const ssize_t n = ::write(fd, p, reste);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandonner("write", errno);
        }
        p += n;
        reste -= static_cast<std::size_t>(n);
    }
    // Syncing before the rename keeps a crash from leaving the target's name on data not yet
    // written.
    if (::fsync(fd) != 0)
        return abandonner("fsync", errno);
    // After close the descriptor is gone whether or not close failed, so abandonner, which closes
    // again, is not used here.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(modele.c_str());
        return std::unexpected(erreur("close", code));
    }
    if (::rename(modele.c_str(), cible.c_str()) != 0) {
        const int code = errno;
        ::unlink(modele.c_str());
        return std::unexpected(erreur("rename", code));
    }
    return {};
}

std::expected<void, std::string> creer_dossiers(const std::filesystem::path& dossier, mode_t mode) {
    std::filesystem::path courant;
    // Builds the path one component at a time: for "/a/b" it tries "/", "/a" and "/a/b". EEXIST is
    // accepted at each step, so folders that already exist keep their mode.
    for (const auto& partie : dossier) {
        courant /= partie;
        if (::mkdir(courant.c_str(), mode) != 0 && errno != EEXIST)
            return std::unexpected(erreur("mkdir", errno));
    }
    struct stat etat {};
    // EEXIST also answers for a plain file of that name, so the final stat checks that the result
    // really is a folder.
    if (::stat(dossier.c_str(), &etat) != 0)
        return std::unexpected(erreur("stat", errno));
    if (!S_ISDIR(etat.st_mode))
        return std::unexpected(erreur("mkdir", ENOTDIR));
    return {};
}

std::expected<std::optional<std::string>, std::string>
lire_fichier(const std::filesystem::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT or ENOTDIR means the file is absent, which gives an empty optional rather than an
        // error.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<std::string>{};
        return std::unexpected(erreur("open", errno));
    }
    std::string contenu;
    char tampon[8192];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return std::unexpected(erreur("read", code));
        }
        if (n == 0)
            break;
        contenu.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::optional<std::string>{std::move(contenu)};
}

} // namespace ormelis::systeme
