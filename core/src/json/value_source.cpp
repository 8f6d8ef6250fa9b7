/*
 * Feeds a parsed value tree to readers through the Source pull interface. current_ points at the
 * one value the next read may consume; take hands it out and clears it, so each value is consumed
 * once. Opening an object or array pushes a Frame of container and iterator. next_key and
 * next_item aim current_ at the next member and pop the frame when the container runs out, so
 * nesting depth grows frames_ on the heap rather than the call stack.
 */
#include "json/value_source.hpp"

#include "try.hpp"

namespace ormelis::json {

namespace {

// Binary values count as arrays; null and discarded both fall through to Null below.
Token token_of(const Value& v) {
    switch (v.type()) {
    case Value::value_t::boolean:
        return Token::Bool;
    case Value::value_t::number_unsigned:
    case Value::value_t::number_integer:
    case Value::value_t::number_float:
        return Token::Number;
    case Value::value_t::string:
        return Token::String;
    case Value::value_t::array:
    case Value::value_t::binary:
        return Token::Array;
    case Value::value_t::object:
        return Token::Object;
    case Value::value_t::null:
    case Value::value_t::discarded:
        break;
    }
    return Token::Null;
}

} // namespace

// Fails on a second read of the same value, or on a read before next_key or next_item has
// positioned one.
Result<const Value*> ValueSource::take() {
    if (current_ == nullptr)
        return std::unexpected(custom_error("no value to read here"));
    const Value* v = current_;
    current_ = nullptr;
    return v;
}

Result<Token> ValueSource::peek() {
    if (current_ == nullptr)
        return std::unexpected(custom_error("no value to read here"));
    return token_of(*current_);
}

// The kind is checked before take, so on a mismatch current_ is still set and fail_invalid_type
// can consume and describe the value.
Result<void> ValueSource::begin_object() {
    if (TRY(peek()) != Token::Object)
        return std::unexpected(fail_invalid_type("a map"));
    const Value* v = TRY(take());
    frames_.push_back({v, v->begin()});
    return {};
}

// Needs an object frame on top of frames_. Keys come in the map's byte order; popping at the end
// leaves the enclosing container's frame on top again.
Result<std::optional<std::string>> ValueSource::next_key() {
    Frame& frame = frames_.back();
    if (frame.it == frame.container->end()) {
        frames_.pop_back();
        return std::nullopt;
    }
    std::string key = frame.it.key();
    current_ = &frame.it.value();
    ++frame.it;
    return key;
}

Result<void> ValueSource::begin_array() {
    if (TRY(peek()) != Token::Array)
        return std::unexpected(fail_invalid_type("a sequence"));
    const Value* v = TRY(take());
    frames_.push_back({v, v->begin()});
    return {};
}

Result<bool> ValueSource::next_item() {
    Frame& frame = frames_.back();
    if (frame.it == frame.container->end()) {
        frames_.pop_back();
        return false;
    }
    current_ = &*frame.it;
    ++frame.it;
    return true;
}

Result<std::string> ValueSource::read_string() {
    if (TRY(peek()) != Token::String)
        return std::unexpected(fail_invalid_type("a string"));
    return TRY(take())->get<std::string>();
}

// is_number_unsigned must be tested first: nlohmann's is_number_integer is also true for unsigned
// values, which would otherwise all come out Signed.
Result<Number> ValueSource::read_number() {
    if (TRY(peek()) != Token::Number)
        return std::unexpected(fail_invalid_type("a number"));
    const Value* v = TRY(take());
    Number n;
    if (v->is_number_unsigned()) {
        n.kind = Number::Kind::Unsigned;
        n.u = v->get<std::uint64_t>();
    } else if (v->is_number_integer()) {
        n.kind = Number::Kind::Signed;
        n.i = v->get<std::int64_t>();
    } else {
        n.kind = Number::Kind::Float;
        n.f = v->get<double>();
    }
    return n;
}

Result<bool> ValueSource::read_bool() {
    if (TRY(peek()) != Token::Bool)
        return std::unexpected(fail_invalid_type("a boolean"));
    return TRY(take())->get<bool>();
}

Result<void> ValueSource::read_null() {
    if (TRY(peek()) != Token::Null)
        return std::unexpected(fail_invalid_type("null"));
    TRY(take());
    return {};
}

// The tree already exists, so the whole subtree is copied out rather than walked.
Result<Value> ValueSource::read_value() {
    return *TRY(take());
}

Result<void> ValueSource::skip() {
    TRY(take());
    return {};
}

} // namespace ormelis::json
