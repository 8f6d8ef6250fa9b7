#pragma once

#include "json/source.hpp"
#include <vector>

namespace ormelis::json {

// Walks a value tree through the pull interface, so that records read from a tree go through the
// same descriptions as records read from text. Errors carry no position.
class ValueSource final : public Source {
public:
    explicit ValueSource(const Value& value) : current_(&value) {}

    Result<Token> peek() override;
    Result<void> begin_object() override;
    Result<std::optional<std::string>> next_key() override;
    Result<void> begin_array() override;
    Result<bool> next_item() override;
    Result<std::string> read_string() override;
    Result<Number> read_number() override;
    Result<bool> read_bool() override;
    Result<void> read_null() override;
    Result<Value> read_value() override;
    Result<void> skip() override;

private:
    struct Frame {
        const Value* container;
        Value::const_iterator it;
    };
    Result<const Value*> take();

    const Value* current_;
    std::vector<Frame> frames_;
};

} // namespace ormelis::json
