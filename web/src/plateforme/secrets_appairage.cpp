/*
 * Makes the one-time secrets of a pairing attempt from three random UUIDs: two are joined as the
 * verifier and one becomes the state, and the challenge is derived from the verifier by SHA-256
 * and unpadded base64url. If any random draw fails, no secrets are made at all.
 */
#include "plateforme/secrets_appairage.hpp"

#include "systeme/texte.hpp"
#include "systeme/uuid.hpp"

#include <array>
#include <openssl/sha.h>
#include <span>

namespace ormelis::plateforme {

namespace {

// A random version-4 UUID as 32 lower-case hex digits.
std::optional<std::string> uuid_hex() {
    auto o = systeme::uuid_aleatoire();
    if (!o)
        return std::nullopt;
    return systeme::en_hexa(*o, systeme::Casse::Minuscules);
}

// Encodes each three bytes as four characters of the URL-safe alphabet and never emits '='
// padding: one trailing byte gives two characters and two trailing bytes give three. A 32-byte
// SHA-256 digest is ten groups (40 characters) plus two bytes (3 characters), so 43 characters.
std::string base64_url_sans_bourrage(std::span<const unsigned char> octets) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string texte;
    std::size_t i = 0;
    for (; i + 3 <= octets.size(); i += 3) {
        const unsigned v = (octets[i] << 16) | (octets[i + 1] << 8) | octets[i + 2];
        for (int d = 18; d >= 0; d -= 6)
            texte.push_back(alphabet[(v >> d) & 0x3F]);
    }
    if (const auto reste = octets.size() - i; reste == 1) {
        const unsigned v = octets[i] << 16;
        texte.push_back(alphabet[(v >> 18) & 0x3F]);
        texte.push_back(alphabet[(v >> 12) & 0x3F]);
    } else if (reste == 2) {
        const unsigned v = (octets[i] << 16) | (octets[i + 1] << 8);
        texte.push_back(alphabet[(v >> 18) & 0x3F]);
        texte.push_back(alphabet[(v >> 12) & 0x3F]);
        texte.push_back(alphabet[(v >> 6) & 0x3F]);
    }
    return texte;
}

} // namespace

std::optional<SecretsAppairage> nouveaux_secrets() {
    auto a = uuid_hex();
    auto b = uuid_hex();
    auto etat = uuid_hex();
    // All three draws must succeed, and one failure discards the others, so a partial set of
    // secrets is never returned.
    if (!a || !b || !etat)
        return std::nullopt;
    SecretsAppairage s;
    s.verificateur = *a + *b;
    s.defi = defi_s256(s.verificateur);
    s.etat = std::move(*etat);
    return s;
}

std::string defi_s256(std::string_view verificateur) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> empreinte{};
    SHA256(reinterpret_cast<const unsigned char*>(verificateur.data()), verificateur.size(),
           empreinte.data());
    return base64_url_sans_bourrage(empreinte);
}

} // namespace ormelis::plateforme
