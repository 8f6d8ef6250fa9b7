#include "systeme/uuid.hpp"

#include <openssl/rand.h>

namespace ormelis::systeme {

std::optional<std::array<unsigned char, 16>> uuid_aleatoire() {
    std::array<unsigned char, 16> o{};
    if (RAND_bytes(o.data(), static_cast<int>(o.size())) != 1)
        return std::nullopt;
    o[6] = static_cast<unsigned char>((o[6] & 0x0F) | 0x40); // version 4
    o[8] = static_cast<unsigned char>((o[8] & 0x3F) | 0x80); // variant 10
    return o;
}

} // namespace ormelis::systeme
