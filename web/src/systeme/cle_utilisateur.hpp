#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

// The current user's protection key: 32 random bytes, kept in the desktop's Secret Service when
// one answers on the session bus, else in a file only the user can read. It stands where the
// user's logon secret stands for the Windows data protection: whatever it protects is readable by
// this user on this machine and by nobody else.
namespace ormelis::systeme {

using Cle = std::array<unsigned char, 32>;

// Whether a Secret Service owns (or can be started for) its name on the session bus. Without a
// session bus this answers at once; with one, within about a second.
[[nodiscard]] bool service_secrets_disponible();

// The key file: $XDG_CONFIG_HOME (else ~/.config), "Zorvane", "Ormelis", "cle-utilisateur".
[[nodiscard]] std::optional<std::filesystem::path> fichier_cle();

// The key to protect with: the Secret Service's when it answers (made and stored there on first
// use), else the key file's (made on first use). Nothing when neither can give one.
[[nodiscard]] std::optional<Cle> cle_pour_proteger();

// Every key that may have protected something of this user, the Secret Service's first. Makes
// nothing: a user without a key has nothing protected.
[[nodiscard]] std::vector<Cle> cles_pour_deproteger();

} // namespace ormelis::systeme
