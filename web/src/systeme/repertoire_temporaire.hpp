#pragma once

#include "systeme/descripteur.hpp"
#include "systeme/erreur_systeme.hpp"

#include <expected>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace ormelis::systeme {

// Whether a temporary folder holds the lock that tells the next runs it is still in use
// (abandons.hpp): one that a killed run leaves is then removed by the next run.
enum class Vie : unsigned char { Libre, Verrouillee };

// A folder made fresh with mkdtemp (mode 0700), under $TMPDIR or /tmp unless told, removed with its
// contents when the object goes (tried again for half a second while something still writes into
// it); one that cannot be removed is said in one line on standard error, with why.
class RepertoireTemporaire {
public:
    [[nodiscard]] static std::expected<RepertoireTemporaire, ErreurSysteme>
    creer(std::string_view prefixe, Vie vie = Vie::Libre);
    // The same in `dossier` instead.
    [[nodiscard]] static std::expected<RepertoireTemporaire, ErreurSysteme>
    creer_dans(const std::filesystem::path& dossier, std::string_view prefixe,
               Vie vie = Vie::Libre);

    // $TMPDIR when it is an absolute path, else /tmp.
    [[nodiscard]] static std::filesystem::path parent();

    RepertoireTemporaire(RepertoireTemporaire&& autre) noexcept;
    RepertoireTemporaire& operator=(RepertoireTemporaire&& autre) noexcept;
    RepertoireTemporaire(const RepertoireTemporaire&) = delete;
    RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;
    ~RepertoireTemporaire();

    [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }

    // For a locked folder: the process group of what works in it, noted in its lock file
    // (abandons.hpp).
    void noter_groupe(pid_t groupe) const;

private:
    explicit RepertoireTemporaire(std::filesystem::path chemin) : chemin_(std::move(chemin)) {}
    void supprimer();

    std::filesystem::path chemin_;
    // Released once the folder is gone.
    Descripteur verrou_;
};

} // namespace ormelis::systeme
