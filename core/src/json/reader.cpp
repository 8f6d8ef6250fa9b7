/*
 * A pull reader over JSON text. The caller asks peek for the kind of the next value, then calls
 * the matching read or begin method. Objects and arrays are walked with next_key and next_item
 * until these return no key or false. A stack of frames records, for each open container, whether
 * it is an object and whether its first member is still to come; this decides where a comma is
 * required and which end-of-text message fits. syntax and locate_at turn byte offsets into a line
 * and a column. parse reads one value and then allows only white space after it.
 */
#include "json/reader.hpp"

#include "text/unicode.hpp"
#include "try.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ormelis::json {

namespace {

// Only the four JSON white-space characters count. Other control characters and Unicode spaces
// stop the skip and are then reported as unexpected.
bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for any character that is not a hex digit. read_escape reports that as an invalid
// escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes one code point as 1 to 4 bytes of UTF-8. For example, 0xE9 gives the bytes 0xC3 0xA9.
// read_escape passes at most 0x10FFFF and never a lone surrogate, because it rejects those first.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

void TextReader::skip_white() {
    while (pos_ < text_.size() && is_white(text_[pos_]))
        ++pos_;
}

Error TextReader::syntax(ErrorKind kind, std::string_view message) const {
    return locate_at(Error{kind, std::string(message)}, pos_);
}

// The message follows the innermost open container, so text that ends inside "[{" reports an
// object.
Error TextReader::eof_error() const {
    if (!frames_.empty())
        return syntax(ErrorKind::Eof, frames_.back().object ? "EOF while parsing an object"
                                                            : "EOF while parsing a list");
    return syntax(ErrorKind::Eof, "EOF while parsing a value");
}

// Returns the offset of the next value's first character, past any white space. pos_ does not
// move, so the next read still starts where it did.
Source::Place TextReader::place() const {
    std::size_t p = pos_;
    while (p < text_.size() && is_white(text_[p]))
        ++p;
    return p;
}

Error TextReader::locate_at(Error error, Place at) const {
    // An error that already has a position is returned unchanged, so the first location given to
    // an error is the one that stays as it travels up through callers.
    if (error.has_position())
        return error;
    // At offset 7 in "ab\ncdef\n", before is "ab\ncdef". It holds one newline, so the line is 2;
    // line_start is 3, so the column is 7 - 3 + 1 = 5, the character just after "f".
    const std::string_view before = text_.substr(0, std::min(at, text_.size()));
    const std::size_t line_start = before.rfind('\n') + 1; // npos + 1 == 0: the first line
    error.line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
    error.column = before.size() - line_start + 1;
    return error;
}

// Skips white space and classifies the value by its first character alone, without consuming it.
// 't' and 'f' mean Bool even if no full word follows; expect_ident checks the word later.
Result<Token> TextReader::peek() {
    skip_white();
    if (pos_ >= text_.size())
        return std::unexpected(eof_error());
    char c = text_[pos_];
    switch (c) {
    case '{':
        return Token::Object;
    case '[':
        return Token::Array;
    case '"':
        return Token::String;
    case 't':
    case 'f':
        return Token::Bool;
    case 'n':
        return Token::Null;
    default:
        if (c == '-' || is_digit(c))
            return Token::Number;
        return std::unexpected(syntax(ErrorKind::Syntax, "expected value"));
    }
}

// The depth check comes before the push: with 128 frames open, the 129th bracket fails with Depth
// at its own position. pos_ moves past the bracket only on success. first starts true, so the
// first member needs no comma.
Result<void> TextReader::push_frame(bool object) {
    if (frames_.size() >= max_depth)
        return std::unexpected(syntax(ErrorKind::Depth, "recursion limit exceeded"));
    frames_.push_back({object, true});
    ++pos_;
    return {};
}

Result<void> TextReader::begin_object() {
    if (TRY(peek()) != Token::Object)
        return std::unexpected(fail_invalid_type("a map"));
    return push_frame(true);
}

Result<void> TextReader::begin_array() {
    if (TRY(peek()) != Token::Array)
        return std::unexpected(fail_invalid_type("a sequence"));
    return push_frame(false);
}

// Requires an open object frame from begin_object. At '}' it pops the frame and returns no key.
// Otherwise it demands a comma after the first member, reads the quoted key and consumes the
// colon, which leaves the member's value for the caller. A leading comma, as in "{,", fails with
// "key must be a string" because no comma is looked for before the first key.
Result<std::optional<std::string>> TextReader::next_key() {
    Frame& frame = frames_.back();
    skip_white();
    if (pos_ >= text_.size())
        return std::unexpected(eof_error());
    if (text_[pos_] == '}') {
        ++pos_;
        frames_.pop_back();
        return std::nullopt;
    }
    if (!frame.first) {
        if (text_[pos_] != ',')
            return std::unexpected(syntax(ErrorKind::Syntax, "expected `,` or `}`"));
        ++pos_;
        skip_white();
        if (pos_ >= text_.size())
            return std::unexpected(eof_error());
        if (text_[pos_] == '}')
            return std::unexpected(syntax(ErrorKind::Syntax, "trailing comma"));
    }
    if (text_[pos_] != '"')
        return std::unexpected(syntax(ErrorKind::Syntax, "key must be a string"));
    // first is cleared only once a key has started, so an error before any key still expects no
    // comma.
    frame.first = false;
    std::string key;
    TRY(read_string_into(key));
    skip_white();
    if (pos_ >= text_.size())
        return std::unexpected(eof_error());
    if (text_[pos_] != ':')
        return std::unexpected(syntax(ErrorKind::Syntax, "expected `:`"));
    ++pos_;
    return key;
}

// Works like next_key for arrays. A true result leaves the reader at the item, and the caller must
// read or skip that item before calling again.
Result<bool> TextReader::next_item() {
    Frame& frame = frames_.back();
    skip_white();
    if (pos_ >= text_.size())
        return std::unexpected(eof_error());
    if (text_[pos_] == ']') {
        ++pos_;
        frames_.pop_back();
        return false;
    }
    if (!frame.first) {
        if (text_[pos_] != ',')
            return std::unexpected(syntax(ErrorKind::Syntax, "expected `,` or `]`"));
        ++pos_;
        skip_white();
        if (pos_ >= text_.size())
            return std::unexpected(eof_error());
        if (text_[pos_] == ']')
            return std::unexpected(syntax(ErrorKind::Syntax, "trailing comma"));
    }
    frame.first = false;
    return true;
}

Result<std::string> TextReader::read_string() {
    if (TRY(peek()) != Token::String)
        return std::unexpected(fail_invalid_type("a string"));
    std::string out;
    TRY(read_string_into(out));
    return out;
}

// Expects pos_ at the opening quote. Runs of printable ASCII are copied with one append each. A
// run stops at a quote, a backslash, a control byte or any byte of 0x80 and above. Such a byte
// must begin a sequence to which text::utf8_sequence gives a non-zero length, and the whole
// sequence is copied as it stands.
Result<void> TextReader::read_string_into(std::string& out) {
    ++pos_; // the opening quotation mark
    for (;;) {
        std::size_t start = pos_;
        while (pos_ < text_.size()) {
            auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++pos_;
        }
        out.append(text_.substr(start, pos_ - start));
        // A string that is still open at the end of the text is reported at the end, with kind
        // Eof.
        if (pos_ >= text_.size())
            return std::unexpected(syntax(ErrorKind::Eof, "EOF while parsing a string"));
        auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return {};
        }
        if (c == '\\') {
            TRY(read_escape(out));
        } else if (c < 0x20) {
            return std::unexpected(
                syntax(ErrorKind::Syntax,
                       "control character (\\u0000-\\u001F) found while parsing a string"));
        } else {
            std::size_t length = text::utf8_sequence(text_, pos_);
            if (length == 0)
                return std::unexpected(syntax(ErrorKind::Syntax, "invalid unicode code point"));
            out.append(text_.substr(pos_, length));
            pos_ += length;
        }
    }
}

Result<void> TextReader::read_escape(std::string& out) {
    ++pos_; // the backslash
    if (pos_ >= text_.size())
        return std::unexpected(syntax(ErrorKind::Eof, "EOF while parsing a string"));
    char c = text_[pos_++];
    switch (c) {
    case '"':
        out += '"';
        return {};
    case '\\':
        out += '\\';
        return {};
    case '/':
        out += '/';
        return {};
    case 'b':
        out += '\b';
        return {};
    case 'f':
        out += '\f';
        return {};
    case 'n':
        out += '\n';
        return {};
    case 'r':
        out += '\r';
        return {};
    case 't':
        out += '\t';
        return {};
    case 'u':
        break;
    default:
        // Steps back so that the error points at the letter after the backslash, not past it.
        --pos_;
        return std::unexpected(syntax(ErrorKind::Syntax, "invalid escape"));
    }
    // A surrogate that is not part of a pair is named at the backslash of its escape.
    const std::size_t escape = pos_ - 2;
    // Reads exactly four hex digits of either case and advances pos_ past each one.
    auto hex4 = [this]() -> Result<std::uint32_t> {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            // The text may end within the four digits; a character that is not a digit is a
            // fault of its own, wherever the text ends.
            if (pos_ >= text_.size())
                return std::unexpected(syntax(ErrorKind::Eof, "EOF while parsing a string"));
            int h = hex_value(text_[pos_]);
            if (h < 0)
                return std::unexpected(syntax(ErrorKind::Syntax, "invalid escape"));
            v = v * 16 + static_cast<std::uint32_t>(h);
            ++pos_;
        }
        return v;
    };
    const auto lone = [&](std::string_view message) {
        return std::unexpected(locate_at(Error{ErrorKind::Syntax, std::string(message)}, escape));
    };
    std::uint32_t cp = TRY(hex4());
    // A trailing surrogate that comes first has no leading half, so it is rejected at once.
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        return lone("invalid unicode code point");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (text_.substr(pos_, 2) != "\\u")
            return lone("lone leading surrogate in hex escape");
        pos_ += 2;
        std::uint32_t low = TRY(hex4());
        if (low < 0xDC00 || low > 0xDFFF)
            return lone("lone leading surrogate in hex escape");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return {};
}

// Checks the JSON number grammar by hand and adds up the integer part in a uint64. A number with a
// fraction, an exponent or an integer part too large for uint64 becomes a Float. The Float is
// parsed by from_chars over the whole span, sign included.
Result<Number> TextReader::read_number() {
    if (TRY(peek()) != Token::Number)
        return std::unexpected(fail_invalid_type("a number"));
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative)
        ++pos_;
    auto invalid = [this] { return std::unexpected(syntax(ErrorKind::Syntax, "invalid number")); };
    if (pos_ >= text_.size())
        return std::unexpected(syntax(ErrorKind::Eof, "EOF while parsing a value"));
    if (!is_digit(text_[pos_]))
        return invalid();

    std::uint64_t magnitude = 0;
    bool overflow = false;
    // A leading zero must stand alone: "01" is invalid, while "0" and "0.5" are accepted.
    if (text_[pos_] == '0') {
        ++pos_;
        if (pos_ < text_.size() && is_digit(text_[pos_]))
            return invalid();
    } else {
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            // Detects that magnitude * 10 + digit would pass the uint64 maximum.
            // "18446744073709551615" still fits; "18446744073709551616" sets overflow, and the
            // number is then read as a Float.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;
            ++pos_;
        }
    }
    bool is_float = overflow;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        if (pos_ >= text_.size() || !is_digit(text_[pos_]))
            return invalid();
        while (pos_ < text_.size() && is_digit(text_[pos_]))
            ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (pos_ >= text_.size() || !is_digit(text_[pos_]))
            return invalid();
        while (pos_ < text_.size() && is_digit(text_[pos_]))
            ++pos_;
    }

    Number n;
    if (!is_float) {
        if (!negative) {
            n.kind = Number::Kind::Unsigned;
            n.u = magnitude;
            return n;
        }
        // -0 has no integer form that keeps its sign: it is the double -0.0.
        if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
            n.kind = Number::Kind::Signed;
            // The magnitude 2^63 cannot be negated as an int64, so it maps straight to the
            // minimum. "-9223372036854775809" is past that and becomes a double.
            n.i = magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                        : -static_cast<std::int64_t>(magnitude);
            return n;
        }
    }
    n.kind = Number::Kind::Float;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    auto [ptr, ec] = std::from_chars(first, last, n.f);
    // from_chars gives this error both for a value too small and for one too large. The code tells
    // them apart by the decimal order of the first significant digit plus the exponent.
    // "0.00012e-400" has order -4 - 400 < 0, so it becomes a signed zero. "12e400" has order 1 +
    // 400, so it is an error at the number's start.
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large has no double.
        bool tiny = false;
        std::string_view t(first, static_cast<std::size_t>(last - first));
        auto e = t.find_first_of("eE");
        std::string_view mantissa = t.substr(0, e);
        long long exponent = 0;
        if (e != std::string_view::npos) {
            std::string_view ex = t.substr(e + 1);
            bool ex_negative = !ex.empty() && ex[0] == '-';
            if (!ex.empty() && (ex[0] == '-' || ex[0] == '+'))
                ex.remove_prefix(1);
            for (char c : ex) {
                exponent = exponent * 10 + (c - '0');
                // Accumulation stops past 100000, far beyond any double's exponent range, so the
                // long long cannot overflow on a very long exponent.
                if (exponent > 100000)
                    break;
            }
            if (ex_negative)
                exponent = -exponent;
        }
        // The position of the first significant digit relative to the point.
        auto first_digit = mantissa.find_first_of("123456789");
        auto point = mantissa.find('.');
        if (point == std::string_view::npos)
            point = mantissa.size();
        long long magnitude10 = first_digit == std::string_view::npos
                                    ? 0
                                    : static_cast<long long>(point) -
                                          static_cast<long long>(first_digit) -
                                          (first_digit < point ? 1 : 0);
        tiny = magnitude10 + exponent < 0;
        if (!tiny)
            return std::unexpected(
                locate_at(Error{ErrorKind::Syntax, "number out of range"}, start));
        n.f = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != last) {
        return invalid();
    }
    return n;
}

// Text that ends partway through a prefix of the word, such as "tru", is an Eof error at the end
// of the text. Any other mismatch, such as "trux", is a syntax error at the start of the word. A
// match such as "truex" passes, and the character after it is left for the caller.
Result<void> TextReader::expect_ident(std::string_view ident) {
    if (text_.substr(pos_, ident.size()) != ident) {
        if (pos_ + ident.size() > text_.size() &&
            ident.substr(0, text_.size() - pos_) == text_.substr(pos_)) {
            pos_ = text_.size();
            return std::unexpected(syntax(ErrorKind::Eof, "EOF while parsing a value"));
        }
        return std::unexpected(syntax(ErrorKind::Syntax, "expected ident"));
    }
    pos_ += ident.size();
    return {};
}

Result<bool> TextReader::read_bool() {
    if (TRY(peek()) != Token::Bool)
        return std::unexpected(fail_invalid_type("a boolean"));
    // The first letter, already checked by peek, decides which word must follow.
    if (text_[pos_] == 't') {
        TRY(expect_ident("true"));
        return true;
    }
    TRY(expect_ident("false"));
    return false;
}

Result<void> TextReader::read_null() {
    if (TRY(peek()) != Token::Null)
        return std::unexpected(fail_invalid_type("null"));
    return expect_ident("null");
}

// Call once, after the top-level value. Anything other than white space after it is a Trailing
// error at its first character.
Result<void> TextReader::finish() {
    skip_white();
    if (pos_ < text_.size())
        return std::unexpected(syntax(ErrorKind::Trailing, "trailing characters"));
    return {};
}

Result<Value> parse(std::string_view text) {
    TextReader reader(text);
    Value value = TRY(reader.read_value());
    TRY(reader.finish());
    return value;
}

} // namespace ormelis::json
