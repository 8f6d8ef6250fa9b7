#pragma once

#include "json/source.hpp"
#include <vector>

namespace ormelis::json {

// Walks a value tree through the pull interface, so that records read from a tree go through the
// same descriptions as records read from text. Errors carry no position.
class ValueSource final : public Source {
public:
    explicit ValueSource(const Value& value) : current_(&value) {}

    [[nodiscard]] Result<Token> peek() override;
    [[nodiscard]] Result<void> begin_object() override;
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] Result<void> begin_array() override;
    [[nodiscard]] Result<bool> next_item() override;
    [[nodiscard]] Result<std::string> read_string() override;
    [[nodiscard]] Result<Number> read_number() override;
    [[nodiscard]] Result<bool> read_bool() override;
    [[nodiscard]] Result<void> read_null() override;
    [[nodiscard]] Result<Value> read_value() override;
    [[nodiscard]] Result<void> skip() override;

private:
    struct Frame {
        const Value* container;
        Value::const_iterator it;
    };
    [[nodiscard]] Result<const Value*> take();

    const Value* current_;
    std::vector<Frame> frames_;
};

} // namespace ormelis::json
