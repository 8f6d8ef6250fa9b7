#pragma once

#include "systeme/executer_reg.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// At every normal start the program writes its own path under the platform's key and takes (or
// refreshes) the zorv:// scheme, unless another program of the platform owns it.
namespace ormelis::demarrage {

inline constexpr std::string_view cle_ormelis = "HKCU\\Software\\Zorvane\\apps\\ormelis";
inline constexpr std::string_view cle_schema = "HKCU\\Software\\Classes\\zorv";
inline constexpr std::string_view cle_commande =
    "HKCU\\Software\\Classes\\zorv\\shell\\open\\command";

// The path of the running executable as text, or nothing when the system does not say.
using CheminExecutable = std::function<std::optional<std::string>()>;

// /proc/self/exe, its bytes read as UTF-8 with replacements.
[[nodiscard]] std::optional<std::string> chemin_executable();

// "<path>" "%1", the quotes included.
[[nodiscard]] std::string commande_ouverture(std::string_view chemin);

// Registers the program and the scheme through `executer`; every failure is silent.
void enregistrer(const systeme::ExecuteurReg& executer, const CheminExecutable& chemin);

} // namespace ormelis::demarrage
