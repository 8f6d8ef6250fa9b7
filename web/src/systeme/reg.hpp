#pragma once

#include "systeme/registre.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace ormelis::systeme {

// What a run of reg gives back: its standard output, its standard error, its exit code.
struct SortieReg {
    std::string sortie;
    std::string erreur;
    std::int32_t code = 0;

    bool operator==(const SortieReg&) const = default;
};

// The reg tool, for the commands that the platform's programs run, with reg's own output lines,
// messages and exit codes (0 done, 1 failed):
//   query KEY /ve            query KEY /v NAME
//   add KEY [/ve | /v NAME] [/t REG_SZ] [/d DATA] [/f]
// KEY starts with HKCU or HKEY_CURRENT_USER. Options take "/" or "-" and any case. Without /f an
// existing value is left alone. `ou` null means that no home folder is known.
[[nodiscard]] SortieReg reg(std::span<const std::string> arguments, const EmplacementsRegistre* ou);

} // namespace ormelis::systeme
