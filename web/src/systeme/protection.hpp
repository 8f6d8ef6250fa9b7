#pragma once

#include <optional>
#include <string>
#include <string_view>

// Data protected for the current user: AES-256-GCM under the user's key (cle_utilisateur.hpp).
// Protected bytes are a four-byte mark, a 12-byte nonce, the cipher text and the 16-byte tag; the
// tag covers the mark too, so any change to the bytes, or another user's key, undoes nothing.
namespace ormelis::systeme {

enum class Sens : unsigned char { Proteger, Deproteger };

// The protected (or recovered) bytes; nothing when no key can be had, when the bytes were not
// protected by a key of this user, or when they were altered.
[[nodiscard]] std::optional<std::string> proteger_donnees(std::string_view octets, Sens sens);

} // namespace ormelis::systeme
