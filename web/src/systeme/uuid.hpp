#pragma once

#include <array>
#include <optional>

namespace ormelis::systeme {

// The 16 bytes of a random version-4 UUID: 122 bits from OpenSSL's generator, the version and
// variant bits set. Nothing when the generator cannot seed itself.
[[nodiscard]] std::optional<std::array<unsigned char, 16>> uuid_aleatoire();

// 16 random bytes made a version-4 UUID: its version and variant bits set, the 122 others kept.
[[nodiscard]] std::array<unsigned char, 16> uuid_v4(std::array<unsigned char, 16> octets);

} // namespace ormelis::systeme
