#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one-time secrets of a pairing attempt: the verifier that only this program knows, the S256
// challenge that the household's page carries instead, and the state that the browser brings back.
namespace ormelis::plateforme {

// Never stored.
struct SecretsAppairage {
    std::string verificateur; // two random UUIDs as 64 lower-case hex digits
    std::string defi;         // SHA-256 of the verifier, URL-safe base64 without padding
    std::string etat;         // one random UUID as 32 lower-case hex digits
};

// Nothing when the system has no random bytes to give.
[[nodiscard]] std::optional<SecretsAppairage> nouveaux_secrets();
[[nodiscard]] std::string defi_s256(std::string_view verificateur);

} // namespace ormelis::plateforme
