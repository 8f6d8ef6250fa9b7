// UTF-8 decoding and the White_Space property, as every layer reads text.
#include "text/unicode.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace ormelis::text {
namespace {

using namespace std::string_literals;

TEST(Utf8, InvalidSequencesReplacedFaultByFault) {
    struct Case {
        std::string bytes;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", "", true},
        {"Zoé 😀", "Zoé 😀", true},
        {"\xFF", "\uFFFD", false},
        // A cut sequence is one fault, then what follows is read again.
        {"a\xE2\x82z", "a\uFFFDz", false},
        // Overlong forms, surrogates and code points above U+10FFFF are never valid.
        {"\xC0\xAF", "\uFFFD\uFFFD", false},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", false},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\x00"s, "\x00"s, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_with_replacement(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(is_utf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(Utf8, CodePointAndLength) {
    const std::string text = "aé€😀";
    std::vector<std::pair<char32_t, std::size_t>> read;
    for (std::size_t i = 0; i < text.size();) {
        const auto p = code_point_at(text, i);
        read.emplace_back(p.value, p.length);
        i += p.length;
    }
    const std::vector<std::pair<char32_t, std::size_t>> expected = {
        {U'a', 1}, {U'é', 2}, {U'€', 3}, {U'😀', 4}};
    EXPECT_EQ(read, expected);
}

// Whatever the bytes, stepping from character to character reads each broken sequence as one
// U+FFFD, as long as the lossy decoding's fault, and stops at the end: the text is copied to a
// buffer of its exact size, so a read past it shows under the address sanitizer.
TEST(Utf8, CodePointOfInvalidBytes) {
    using Read = std::vector<std::pair<char32_t, std::size_t>>;
    constexpr char32_t R = U'\uFFFD';
    struct Case {
        std::string bytes;
        Read read;
    };
    const Case cases[] = {
        // Cut short, at the end or before another character.
        {"\xC3", {{R, 1}}},
        {"\xE2\x82", {{R, 2}}},
        {"\xF0\x9F\x98", {{R, 3}}},
        {"\xC3(", {{R, 1}, {U'(', 1}}},
        {"\xE2\x82z", {{R, 2}, {U'z', 1}}},
        // Overlong forms: each byte a fault.
        {"\xC0\xAF", {{R, 1}, {R, 1}}},
        {"\xE0\x80\xAF", {{R, 1}, {R, 1}, {R, 1}}},
        {"\xF0\x8F\xBF\xBF", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        // Surrogates, and code points above U+10FFFF.
        {"\xED\xA0\x80", {{R, 1}, {R, 1}, {R, 1}}},
        {"\xF4\x90\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        {"\xF5\x80\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        // Stray bytes: a continuation byte is not the Latin-1 character of its value.
        {"\x85\xA0", {{R, 1}, {R, 1}}},
        {"\xFF", {{R, 1}}},
        // The valid sequences at the edges of those ranges.
        {"\xC2\x80", {{U'\u0080', 2}}},
        {"\xE0\xA0\x80", {{U'\u0800', 3}}},
        {"\xED\x9F\xBF", {{U'\uD7FF', 3}}},
        {"\xEE\x80\x80", {{U'\uE000', 3}}},
        {"\xF0\x90\x80\x80", {{U'\U00010000', 4}}},
        {"\xF4\x8F\xBF\xBF", {{U'\U0010FFFF', 4}}},
    };
    for (const auto& c : cases) {
        const std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        const std::string_view text(buffer.data(), buffer.size());
        Read read;
        std::string replaced;
        for (std::size_t i = 0; i < text.size();) {
            const auto p = code_point_at(text, i);
            read.emplace_back(p.value, p.length);
            replaced += p.value == R ? "\uFFFD" : std::string(text.substr(i, p.length));
            i += p.length;
        }
        EXPECT_EQ(read, c.read) << c.bytes;
        EXPECT_EQ(replaced, utf8_with_replacement(c.bytes)) << c.bytes;
    }
}

TEST(WhiteSpace, UnicodeAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
        std::string_view end_trimmed;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t\n", "", ""},
        {"\u00A0\u3000 Poste de Zoé\u2009\u2028", "Poste de Zoé", "\u00A0\u3000 Poste de Zoé"},
        // A zero-width space is not white space.
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
        EXPECT_EQ(trim_white_space_end(c.text), c.end_trimmed) << c.text;
    }
    EXPECT_TRUE(is_white_space(U'\u0085'));
    EXPECT_FALSE(is_white_space(U'\u200B'));
}

} // namespace
} // namespace ormelis::text
