#pragma once

#include "systeme/erreur_systeme.hpp"

#include <expected>
#include <filesystem>
#include <string>

// What goes into the browser's private profile before it starts: the app window shows the
// program's page and nothing of the browser's own interface, so every offer that a fresh profile
// would make is turned off at its source, beside the command-line switches that say the same.
namespace ormelis::vue {

// The profile's preferences ("Default/Preferences"), as compact JSON: no offer to translate the
// French screens, none to save a password, notifications refused. The first-run page and the
// default-browser question have no preference of their own: the first-run mark and the
// switches --no-first-run and --no-default-browser-check keep them away.
[[nodiscard]] std::string preferences_profil();

// Writes the preferences and the first-run mark ("First Run") into `profil`, a fresh folder of
// ours. The error is the failing call's.
[[nodiscard]] std::expected<void, systeme::ErreurSysteme>
preparer_profil(const std::filesystem::path& profil);

} // namespace ormelis::vue
