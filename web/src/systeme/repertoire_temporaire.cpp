#include "systeme/repertoire_temporaire.hpp"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ormelis::systeme {

std::expected<RepertoireTemporaire, ErreurSysteme>
RepertoireTemporaire::creer(std::string_view prefixe) {
    const char* tmp = std::getenv("TMPDIR");
    std::string modele = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    modele += '/';
    modele += prefixe;
    modele += "XXXXXX";
    std::vector<char> tampon(modele.begin(), modele.end());
    tampon.push_back('\0');
    if (::mkdtemp(tampon.data()) == nullptr)
        return std::unexpected(erreur_errno("mkdtemp"));
    return RepertoireTemporaire(std::filesystem::path(tampon.data()));
}

RepertoireTemporaire::RepertoireTemporaire(RepertoireTemporaire&& autre) noexcept
    : chemin_(std::exchange(autre.chemin_, {})) {}

RepertoireTemporaire& RepertoireTemporaire::operator=(RepertoireTemporaire&& autre) noexcept {
    if (this != &autre) {
        supprimer();
        chemin_ = std::exchange(autre.chemin_, {});
    }
    return *this;
}

RepertoireTemporaire::~RepertoireTemporaire() {
    supprimer();
}

void RepertoireTemporaire::supprimer() {
    if (chemin_.empty())
        return;
    std::error_code ignoree;
    std::filesystem::remove_all(chemin_, ignoree);
    chemin_.clear();
}

} // namespace ormelis::systeme
