/*
 * Draws 16 bytes from OpenSSL's RAND_bytes; uuid_v4 then sets the high nibble of byte 6 to 4 and
 * the top two bits of byte 8 to binary 10.
 */
#include "systeme/uuid.hpp"

#include <openssl/rand.h>

namespace ormelis::systeme {

std::optional<std::array<unsigned char, 16>> uuid_aleatoire() {
    std::array<unsigned char, 16> o{};
    if (RAND_bytes(o.data(), static_cast<int>(o.size())) != 1)
        return std::nullopt;
    return uuid_v4(o);
}

std::array<unsigned char, 16> uuid_v4(std::array<unsigned char, 16> octets) {
    octets[6] = static_cast<unsigned char>((octets[6] & 0x0F) | 0x40); // version 4
    octets[8] = static_cast<unsigned char>((octets[8] & 0x3F) | 0x80); // variant 10
    return octets;
}

} // namespace ormelis::systeme
