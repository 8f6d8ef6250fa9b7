/*
 * Creates private folders with mkdtemp and removes them with their contents when the object is
 * destroyed. A Verrouillee folder also holds the lifetime lock from abandons.hpp, where the
 * process group can be noted. A move hands over both the path and the lock. The moved-from
 * object's path is left empty, so its removal does nothing.
 */
#include "systeme/repertoire_temporaire.hpp"

#include "systeme/abandons.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ormelis::systeme {

std::filesystem::path RepertoireTemporaire::parent() {
    const char* tmp = std::getenv("TMPDIR");
    // A relative or unset TMPDIR falls back to /tmp.
    return (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
}

std::expected<RepertoireTemporaire, ErreurSysteme>
RepertoireTemporaire::creer(std::string_view prefixe, Vie vie) {
    return creer_dans(parent(), prefixe, vie);
}

std::expected<RepertoireTemporaire, ErreurSysteme>
RepertoireTemporaire::creer_dans(const std::filesystem::path& dossier, std::string_view prefixe,
                                 Vie vie) {
    // For "/tmp" and prefix "p-" the template is "/tmp/p-XXXXXX", whose six X's mkdtemp replaces
    // in place. That is why it works on a writable, NUL-terminated copy.
    std::string modele = dossier.string();
    modele += '/';
    modele += prefixe;
    modele += "XXXXXX";
    std::vector<char> tampon(modele.begin(), modele.end());
    tampon.push_back('\0');
    if (::mkdtemp(tampon.data()) == nullptr)
        return std::unexpected(erreur_errno("mkdtemp"));
    // Wrapped before locking, so if the lock fails, returning destroys cree and removes the new
    // folder.
    RepertoireTemporaire cree(std::filesystem::path(tampon.data()));
    if (vie == Vie::Verrouillee) {
        auto verrou = poser_verrou_de_vie(cree.chemin());
        if (!verrou)
            return std::unexpected(verrou.error());
        cree.verrou_ = std::move(*verrou);
    }
    return cree;
}

RepertoireTemporaire::RepertoireTemporaire(RepertoireTemporaire&& autre) noexcept
    : chemin_(std::exchange(autre.chemin_, {})), verrou_(std::move(autre.verrou_)) {}

// The folder this object held is removed before it takes the other's.
RepertoireTemporaire& RepertoireTemporaire::operator=(RepertoireTemporaire&& autre) noexcept {
    if (this != &autre) {
        supprimer();
        chemin_ = std::exchange(autre.chemin_, {});
        verrou_ = std::move(autre.verrou_);
    }
    return *this;
}

// Does nothing for a Libre folder, which has no lock.
void RepertoireTemporaire::noter_groupe(pid_t groupe) const {
    if (verrou_)
        systeme::noter_groupe(verrou_.get(), groupe);
}

RepertoireTemporaire::~RepertoireTemporaire() {
    supprimer();
}

void RepertoireTemporaire::supprimer() {
    if (chemin_.empty())
        return;
    // What worked in it may still write into it for a moment as it goes (a browser's helper):
    // what it adds meanwhile is removed on the next try.
    std::error_code erreur;
    bool reste = true;
    // Up to 50 tries with 10 ms between them, about half a second. A failure of exists itself
    // counts as the folder still being there.
    for (int essai = 0; essai < 50 && reste; ++essai) {
        if (essai > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        erreur.clear();
        std::filesystem::remove_all(chemin_, erreur);
        std::error_code ignoree;
        reste = std::filesystem::exists(chemin_, ignoree) || ignoree;
    }
    // Nobody else will remove it: the user must hear of it, once.
    if (reste)
        std::fputs(("[ormelis] le dossier temporaire " + chemin_.string() +
                    " n'a pas pu être supprimé (" +
                    (erreur ? erreur.message() : std::string("il se remplit encore")) + ")\n")
                       .c_str(),
                   stderr);
    // Clearing the path makes a second call do nothing; the lock is closed only after the removal
    // attempts.
    chemin_.clear();
    verrou_.fermer();
}

} // namespace ormelis::systeme
