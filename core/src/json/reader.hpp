#pragma once

#include "json/source.hpp"
#include <cstddef>
#include <string_view>
#include <vector>

namespace ormelis::json {

// Nesting deeper than this fails with an error instead of exhausting the stack of whoever walks the
// result.
inline constexpr std::size_t max_depth = 128;

// A streaming pull reader over JSON text. Strings are checked to be UTF-8; numbers keep their kind;
// errors carry the line and column (both from 1, the column in bytes) of the offending character,
// or of the start of the offending value; the end of the text is the column after its last
// character.
class TextReader final : public Source {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    [[nodiscard]] Result<Token> peek() override;
    [[nodiscard]] Result<void> begin_object() override;
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] Result<void> begin_array() override;
    [[nodiscard]] Result<bool> next_item() override;
    [[nodiscard]] Result<std::string> read_string() override;
    [[nodiscard]] Result<Number> read_number() override;
    [[nodiscard]] Result<bool> read_bool() override;
    [[nodiscard]] Result<void> read_null() override;
    Place place() const override;
    Error locate_at(Error error, Place at) const override;

    // Only white space may follow the value.
    [[nodiscard]] Result<void> finish();

    std::size_t offset() const { return pos_; }

private:
    struct Frame {
        bool object;
        bool first;
    };

    void skip_white();
    // An error about the character at the position (or about the end of the text, there).
    Error syntax(ErrorKind kind, std::string_view message) const;
    Error eof_error() const;
    [[nodiscard]] Result<void> expect_ident(std::string_view ident);
    [[nodiscard]] Result<void> push_frame(bool object);
    [[nodiscard]] Result<void> read_string_into(std::string& out);
    [[nodiscard]] Result<void> read_escape(std::string& out);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Frame> frames_;
};

// Reads a whole JSON text into a value tree: only white space may follow the value.
[[nodiscard]] Result<Value> parse(std::string_view text);

} // namespace ormelis::json
