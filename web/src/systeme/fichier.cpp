#include "systeme/fichier.hpp"

#include "systeme/appels.hpp"
#include "systeme/descripteur.hpp"
#include "systeme/texte.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <openssl/sha.h>
#include <random>
#include <span>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormelis::systeme {

namespace {

constexpr std::size_t longueur_aleatoire = 12;
constexpr std::size_t longueur_controle = 16;

std::string suffixe_aleatoire() {
    thread_local std::mt19937_64 generateur{std::random_device{}()};
    constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (std::size_t i = 0; i < longueur_aleatoire; ++i)
        s += alphabet[generateur() % (sizeof alphabet - 1)];
    return s;
}

// The check that ends a temporary name, from all of the name before it.
std::string controle(std::string_view debut) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> empreinte{};
    ::SHA256(reinterpret_cast<const unsigned char*>(debut.data()), debut.size(), empreinte.data());
    return en_hexa(std::span(empreinte).first<longueur_controle / 2>(), Casse::Minuscules);
}

bool minuscule_ou_chiffre(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string nom_provisoire(std::string_view nom_cible) {
    // Cut so that the temporary name stays a valid one however long the target's is.
    constexpr std::size_t ajout =
        1 + marque_provisoire.size() + longueur_aleatoire + 1 + longueur_controle;
    std::string nom = ".";
    nom += nom_cible.substr(0, NOM_MAX - ajout);
    nom += marque_provisoire;
    nom += suffixe_aleatoire();
    nom += '-';
    nom += controle(nom);
    return nom;
}

bool verrouiller_a_son_nom(int fd, const std::filesystem::path& chemin) {
    int r = 0;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    struct stat ouvert {};
    struct stat nomme {};
    return r == 0 && ::fstat(fd, &ouvert) == 0 && ::lstat(chemin.c_str(), &nomme) == 0 &&
           ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

bool est_nom_provisoire(std::string_view nom) {
    constexpr std::size_t suffixe = marque_provisoire.size() + longueur_aleatoire + 1;
    // A dot, at least one character of the target's name, the mark, the random part, the check.
    if (!nom.starts_with('.') || nom.size() < 2 + suffixe + longueur_controle)
        return false;
    const auto debut = nom.substr(0, nom.size() - longueur_controle);
    const auto aleatoire = debut.substr(debut.size() - 1 - longueur_aleatoire, longueur_aleatoire);
    return debut.substr(debut.size() - suffixe).starts_with(marque_provisoire) &&
           debut.ends_with('-') && std::ranges::all_of(aleatoire, minuscule_ou_chiffre) &&
           nom.substr(debut.size()) == controle(debut);
}

std::expected<void, ErreurSysteme> remplacer_fichier(const std::filesystem::path& cible,
                                                     std::string_view contenu, mode_t mode) {
    std::filesystem::path provisoire;
    Descripteur fd;
    // O_EXCL with a fresh random name: another writer's temporary file is never reused.
    for (int essai = 0; !fd; ++essai) {
        provisoire = cible;
        provisoire.replace_filename(nom_provisoire(cible.filename().string()));
        fd = Descripteur(::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!fd) {
            if (errno != EEXIST || essai == 16)
                return std::unexpected(erreur_errno("open"));
            continue;
        }
        // Locked while it is written: a run killed meanwhile leaves it unlocked, and the next
        // one can tell it from a file that another live run is writing. One taken away before
        // the lock is left to whoever took it, and another name is tried.
        // Between its creation and the lock, a start that clears what killed runs left may have
        // found it unlocked, as a dead run's, and removed it (or holds it to remove it).
        if (!verrouiller_a_son_nom(fd.get(), provisoire)) {
            fd.fermer();
            if (essai == 16)
                return std::unexpected(ErreurSysteme{"flock", EWOULDBLOCK});
        }
    }
    auto abandonner = [&](ErreurSysteme e) {
        fd.fermer();
        ::unlink(provisoire.c_str());
        return std::unexpected(std::move(e));
    };
    if (auto ecrit = ecrire_tout(fd.get(), contenu); !ecrit)
        return abandonner(ecrit.error());
    if (::fsync(fd.get()) != 0)
        return abandonner(erreur_errno("fsync"));
    // Renamed while still open, so still locked: under its temporary name it is never free.
    if (::rename(provisoire.c_str(), cible.c_str()) != 0)
        return abandonner(erreur_errno("rename"));
    if (::close(fd.release()) != 0)
        return std::unexpected(erreur_errno("close"));
    return {};
}

std::expected<std::string, ErreurSysteme> lire_fichier(const std::filesystem::path& chemin) {
    Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::unexpected(erreur_errno("open"));
    std::string contenu;
    char tampon[8192];
    for (;;) {
        auto lu = lire(fd.get(), tampon);
        if (!lu)
            return std::unexpected(lu.error());
        if (*lu == 0)
            return contenu;
        contenu.append(tampon, *lu);
    }
}

std::expected<std::optional<std::string>, ErreurSysteme>
lire_fichier_si_present(const std::filesystem::path& chemin) {
    auto contenu = lire_fichier(chemin);
    if (contenu)
        return std::optional<std::string>{std::move(*contenu)};
    if (contenu.error().appel == "open" &&
        (contenu.error().code == ENOENT || contenu.error().code == ENOTDIR))
        return std::optional<std::string>{};
    return std::unexpected(contenu.error());
}

std::expected<Descripteur, ErreurSysteme>
ouvrir_fichier_prive(const std::filesystem::path& chemin) {
    Descripteur fd(::open(chemin.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return std::unexpected(erreur_errno("open"));
    struct stat s {};
    if (::fstat(fd.get(), &s) != 0)
        return std::unexpected(erreur_errno("fstat"));
    if (!S_ISREG(s.st_mode) || s.st_uid != ::geteuid())
        return std::unexpected(ErreurSysteme{"open", EPERM});
    return fd;
}

std::expected<void, ErreurSysteme> verrouiller(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return std::unexpected(erreur_errno("flock"));
    return {};
}

std::expected<void, ErreurSysteme> vider(int fd) {
    if (::ftruncate(fd, 0) != 0)
        return std::unexpected(erreur_errno("ftruncate"));
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return std::unexpected(erreur_errno("lseek"));
    return {};
}

std::expected<std::string, ErreurSysteme> cible_du_lien(const std::filesystem::path& lien) {
    std::string tampon(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink(lien.c_str(), tampon.data(), tampon.size());
        if (n < 0)
            return std::unexpected(erreur_errno("readlink"));
        // A target that fills the buffer may have been cut: read it again into a larger one.
        if (static_cast<std::size_t>(n) < tampon.size()) {
            tampon.resize(static_cast<std::size_t>(n));
            return tampon;
        }
        tampon.resize(tampon.size() * 2);
    }
}

std::optional<std::filesystem::path> destination_du_lien(const std::filesystem::path& lien) {
    std::error_code erreur;
    if (!std::filesystem::is_symlink(lien, erreur))
        return std::nullopt;
    auto destination = std::filesystem::canonical(lien, erreur);
    if (erreur)
        return std::nullopt;
    return destination;
}

std::expected<void, ErreurSysteme> supprimer_fichier(const std::filesystem::path& chemin) {
    if (appels_bruts().unlink(chemin.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return std::unexpected(erreur_errno("unlink"));
    return {};
}

std::expected<void, ErreurSysteme> reserver_au_proprietaire(const std::filesystem::path& dossier) {
    struct stat etat {};
    if (::stat(dossier.c_str(), &etat) != 0)
        return std::unexpected(erreur_errno("stat"));
    if ((etat.st_mode & 077) != 0 && ::chmod(dossier.c_str(), 0700) != 0)
        return std::unexpected(erreur_errno("chmod"));
    return {};
}

std::expected<void, ErreurSysteme> creer_dossiers_manquants(const std::filesystem::path& dossier,
                                                            mode_t mode) {
    std::filesystem::path courant;
    for (const auto& partie : dossier) {
        courant /= partie;
        if (::mkdir(courant.c_str(), mode) != 0 && errno != EEXIST)
            return std::unexpected(erreur_errno("mkdir"));
    }
    struct stat etat {};
    if (::stat(dossier.c_str(), &etat) != 0)
        return std::unexpected(erreur_errno("stat"));
    if (!S_ISDIR(etat.st_mode))
        return std::unexpected(ErreurSysteme{"mkdir", ENOTDIR});
    return {};
}

} // namespace ormelis::systeme
