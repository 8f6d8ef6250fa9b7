/*
 * Passes the arguments to reg, with the registry locations when found, else nullptr.
 */
#include "systeme/executer_reg.hpp"

namespace ormelis::systeme {

std::optional<SortieReg> executer_reg(std::span<const std::string> arguments) {
    const auto ou = emplacements_registre();
    return reg(arguments, ou ? &*ou : nullptr);
}

} // namespace ormelis::systeme
