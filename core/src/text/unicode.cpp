#include "text/unicode.hpp"

#include <cstdint>

namespace ormelis::text {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 with `fault` set to the bytes that make up the
// broken sequence (at least 1), following the "maximal subpart" rule of lossy decoders.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& fault) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    fault = 1;
    if (b0 < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;
        else if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size())
            return fault = k, 0;
        const std::uint8_t b = byte(i + k);
        const std::uint8_t min = k == 1 ? low : 0x80;
        const std::uint8_t max = k == 1 ? high : 0xBF;
        if (b < min || b > max)
            return fault = k, 0;
    }
    return length;
}

// The code point of a valid sequence.
char32_t decode(std::string_view s, std::size_t i, std::size_t length) {
    const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<std::uint8_t>(s[i + k]));
    };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

} // namespace

std::size_t utf8_sequence(std::string_view text, std::size_t i) {
    std::size_t fault = 0;
    return valid_sequence(text, i, fault);
}

CodePoint code_point_at(std::string_view text, std::size_t i) {
    std::size_t fault = 0;
    if (const auto n = valid_sequence(text, i, fault); n != 0)
        return {decode(text, i, n), n};
    return {U'\uFFFD', fault};
}

std::string utf8_with_replacement(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t fault = 0;
        if (const auto n = valid_sequence(bytes, i, fault); n != 0) {
            text.append(bytes.substr(i, n));
            i += n;
        } else {
            text.append("\xEF\xBF\xBD");
            i += fault;
        }
    }
    return text;
}

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto n = utf8_sequence(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    // Whole code points from each end. A character counts from the end only when its sequence
    // ends exactly there, so a broken sequence is never taken for white space.
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, n] = code_point_at(text, begin);
        if (!is_white_space(c))
            break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t d = end - 1;
        while (d > begin && (static_cast<std::uint8_t>(text[d]) & 0xC0) == 0x80)
            --d;
        const auto [c, n] = code_point_at(text, d);
        if (n != end - d || !is_white_space(c))
            break;
        end = d;
    }
    return text.substr(begin, end - begin);
}

std::string_view trim_white_space_end(std::string_view text) {
    const auto inner = trim_white_space(text);
    if (inner.empty())
        return {};
    return text.substr(0, static_cast<std::size_t>(inner.data() - text.data()) + inner.size());
}

} // namespace ormelis::text
