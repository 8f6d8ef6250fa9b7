#pragma once

#include "systeme/erreur_systeme.hpp"

#include <expected>
#include <filesystem>
#include <string_view>

namespace ormelis::systeme {

// A folder made fresh with mkdtemp (mode 0700) under $TMPDIR or /tmp, removed with its contents
// when the object goes.
class RepertoireTemporaire {
public:
    [[nodiscard]] static std::expected<RepertoireTemporaire, ErreurSysteme>
    creer(std::string_view prefixe);

    RepertoireTemporaire(RepertoireTemporaire&& autre) noexcept;
    RepertoireTemporaire& operator=(RepertoireTemporaire&& autre) noexcept;
    RepertoireTemporaire(const RepertoireTemporaire&) = delete;
    RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;
    ~RepertoireTemporaire();

    [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }

private:
    explicit RepertoireTemporaire(std::filesystem::path chemin) : chemin_(std::move(chemin)) {}
    void supprimer();

    std::filesystem::path chemin_;
};

} // namespace ormelis::systeme
