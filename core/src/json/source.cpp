/*
 * Implements the parts of Source shared by every kind of source: number conversion, descriptions
 * of unexpected values for type errors, and reading a whole Value tree. All of it is built on the
 * token calls that each concrete source provides: peek, begin_array/next_item,
 * begin_object/next_key and the scalar reads. skip is built on read_value, and fail_invalid_type
 * consumes the offending value so the error can name what was found.
 */
#include "json/source.hpp"

#include "try.hpp"

#include "json/number_text.hpp"
#include <fmt/format.h>

namespace ormelis::json {

// Integers above 2^53 in magnitude may round when converted to double.
double Number::as_double() const {
    switch (kind) {
    case Kind::Unsigned:
        return static_cast<double>(u);
    case Kind::Signed:
        return static_cast<double>(i);
    case Kind::Float:
        break;
    }
    return f;
}

Value Number::to_value() const {
    switch (kind) {
    case Kind::Unsigned:
        return Value(u);
    case Kind::Signed:
        return Value(i);
    case Kind::Float:
        break;
    }
    return Value(f);
}

namespace {

// Escapes only the quote and the backslash, for use in error text; control characters stay raw.
// For example, a"b becomes "a\"b".
std::string quote_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

Unexpected describe_number(const Number& n) {
    switch (n.kind) {
    case Number::Kind::Unsigned:
        return {fmt::format("integer `{}`", n.u)};
    case Number::Kind::Signed:
        return {fmt::format("integer `{}`", n.i)};
    case Number::Kind::Float:
        break;
    }
    return {fmt::format("floating point `{}`", double_text(n.f))};
}

} // namespace

// Uses the same wording as consume_unexpected, but describes a tree value without reading
// anything. Binary counts as a sequence here, although TextWriter writes it as null.
Unexpected describe(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        return {"null"};
    case Value::value_t::boolean:
        return {value.get<bool>() ? "boolean `true`" : "boolean `false`"};
    case Value::value_t::number_unsigned:
        return describe_number({Number::Kind::Unsigned, value.get<std::uint64_t>(), 0, 0.0});
    case Value::value_t::number_integer:
        return describe_number({Number::Kind::Signed, 0, value.get<std::int64_t>(), 0.0});
    case Value::value_t::number_float:
        return describe_number({Number::Kind::Float, 0, 0, value.get<double>()});
    case Value::value_t::string:
        return {"string " + quote_text(value.get_ref<const std::string&>())};
    case Value::value_t::array:
    case Value::value_t::binary:
        return {"sequence"};
    case Value::value_t::object:
        return {"map"};
    }
    return {"null"};
}

// Reads past the value it describes. Containers are skipped whole and named only by kind, while
// scalars are named by their contents.
Result<Unexpected> Source::consume_unexpected() {
    Token token = TRY(peek());
    switch (token) {
    case Token::Null:
        TRY(read_null());
        return Unexpected{"null"};
    case Token::Bool:
        return Unexpected{TRY(read_bool()) ? "boolean `true`" : "boolean `false`"};
    case Token::Number:
        return describe_number(TRY(read_number()));
    case Token::String:
        return Unexpected{"string " + quote_text(TRY(read_string()))};
    case Token::Array:
        TRY(skip());
        return Unexpected{"sequence"};
    case Token::Object:
        TRY(skip());
        return Unexpected{"map"};
    }
    return Unexpected{"null"};
}

// The place is taken before consuming, so the error points at the start of the offending value. If
// consuming it fails, that failure is returned instead.
Error Source::fail_invalid_type(std::string_view expected) {
    const Place at = place();
    auto found = consume_unexpected();
    if (!found)
        return found.error();
    return locate_at(invalid_type(*found, expected), at);
}

// Walks the input with an explicit stack instead of recursion. Each pass stores one value in slot:
// a scalar is complete at once, while a container is stored empty and pushed. The inner loop then
// finds the next slot from the innermost container, popping finished ones and returning the root
// once the stack is empty. For [1,{"a":2}], the passes store the array, 1, the object and 2, then
// both containers pop.
Result<Value> Source::read_value() {
    Value root;
    // Open containers; a parent never grows while a child is open, so these pointers hold.
    std::vector<Value*> open;
    Value* slot = &root;
    for (;;) {
        switch (TRY(peek())) {
        case Token::Null:
            TRY(read_null());
            *slot = nullptr;
            break;
        case Token::Bool:
            *slot = TRY(read_bool());
            break;
        case Token::Number:
            *slot = TRY(read_number()).to_value();
            break;
        case Token::String:
            *slot = TRY(read_string());
            break;
        case Token::Array:
            TRY(begin_array());
            *slot = Value::array();
            open.push_back(slot);
            break;
        case Token::Object:
            TRY(begin_object());
            *slot = Value::object();
            open.push_back(slot);
            break;
        }
        for (;;) {
            if (open.empty())
                return root;
            Value& container = *open.back();
            if (container.is_object()) {
                auto key = TRY(next_key());
                if (!key) {
                    open.pop_back();
                    continue;
                }
                // A repeated key lands on the same member, so its later value replaces the earlier
                // one.
                slot = &container[*key];
            } else {
                if (!TRY(next_item())) {
                    open.pop_back();
                    continue;
                }
                // The placeholder null is overwritten on the next pass by the item read into it.
                container.push_back(nullptr);
                slot = &container.back();
            }
            break;
        }
    }
}

Result<void> Source::skip() {
    // Skipped members are rare and small: reading them whole keeps one walker to maintain.
    TRY(read_value());
    return {};
}

} // namespace ormelis::json
