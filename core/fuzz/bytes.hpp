#pragma once

// Fuzz input read as a stream of choices rather than as text, for the targets whose inputs are
// numbers and shapes: each read takes what it needs from the front, and an exhausted input reads
// as zeros, so that every input, however short, means something.

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace ormelis::fuzz {

class Bytes {
public:
    explicit Bytes(std::string_view data) : rest_(data) {}

    [[nodiscard]] bool empty() const { return rest_.empty(); }

    std::uint8_t byte() {
        if (rest_.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    bool flag() { return (byte() & 1) != 0; }

    // A length in pixels as a page or a row may have one: mostly multiples of 2.5 px up to about
    // 600, now and then what a broken measurement may give (negative, not a number, infinite,
    // huge, tiny, any bit pattern at all).
    double pixels() {
        const std::uint8_t b = byte();
        if (b < 240)
            return b * 2.5;
        switch (b) {
        case 240:
            return std::numeric_limits<double>::quiet_NaN();
        case 241:
            return std::numeric_limits<double>::infinity();
        case 242:
            return -std::numeric_limits<double>::infinity();
        case 243:
            return -byte() * 2.5;
        case 244:
            return byte() * 0.1;
        case 245:
            return std::numeric_limits<double>::max();
        case 246:
            return std::numeric_limits<double>::denorm_min();
        case 247: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | byte();
            return std::bit_cast<double>(bits);
        }
        default:
            return b * 1000.0;
        }
    }

private:
    std::string_view rest_;
};

} // namespace ormelis::fuzz
