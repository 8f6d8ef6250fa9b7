/*
 * Implements the two writers behind Sink. TextWriter appends JSON text to a string the caller owns
 * and keeps one Level per open container, so that before_value can decide on commas and
 * indentation. ValueBuilder assembles a Value tree: it keeps pointers to the open containers and
 * stores each value in the slot the innermost one offers. Both writers expect well-formed call
 * order, with a key before each object member and begin/end calls in matching pairs. write_compact
 * and write_pretty replay an existing tree through a TextWriter.
 */
#include "json/sink.hpp"

#include "json/number_text.hpp"
#include <cmath>

namespace ormelis::json {

void append_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case '\b':
            escape = "\\b";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\f':
            escape = "\\f";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            // Skipping the flush lets the current run keep growing, so only a byte that needs an
            // escape reaches the append below.
            if (c >= 0x20)
                continue;
        }
        // Flush the pending run before the escape; the next run starts just after this byte.
        out.append(text, start, i - start);
        start = i + 1;
        if (escape) {
            out += escape;
        } else {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    // The tail after the last escaped byte, which is the whole text when nothing needed escaping.
    out.append(text, start);
    out += '"';
}

// A value that follows a key takes no separator, since key already wrote one, and a top-level
// value takes none either. Inside a container the level's count decides the comma. Indented layout
// puts each entry on its own line at two spaces per open level, so a member of an object inside an
// array gets four spaces.
void TextWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty())
        return;
    // The count rises once per key or array item, not for a key's value, because that value
    // returns early above.
    if (levels_.back().entries++ > 0)
        out_ += ',';
    if (layout_ == Layout::Indented) {
        out_ += '\n';
        out_.append(levels_.size() * 2, ' ');
    }
}

void TextWriter::close(char bracket) {
    Level level = levels_.back();
    levels_.pop_back();
    // An empty container closes on the same line as "{}" or "[]". Indentation uses the depth after
    // the pop, so the bracket lines up with the line of its opener.
    if (layout_ == Layout::Indented && level.entries > 0) {
        out_ += '\n';
        out_.append(levels_.size() * 2, ' ');
    }
    out_ += bracket;
}

void TextWriter::begin_object() {
    before_value();
    out_ += '{';
    levels_.push_back({});
}

void TextWriter::key(std::string_view name) {
    before_value();
    append_string(out_, name);
    out_ += layout_ == Layout::Indented ? ": " : ":";
    // Lets the following value skip the comma and newline that before_value would otherwise write.
    after_key_ = true;
}

void TextWriter::end_object() {
    close('}');
}

void TextWriter::begin_array() {
    before_value();
    out_ += '[';
    levels_.push_back({});
}

void TextWriter::end_array() {
    close(']');
}

void TextWriter::string(std::string_view text) {
    before_value();
    append_string(out_, text);
}

void TextWriter::number(double value) {
    before_value();
    append_double(out_, value);
}

void TextWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void TextWriter::null() {
    before_value();
    out_ += "null";
}

// Integers are printed through to_string, so they keep their exact digits instead of passing
// through double. Discarded and binary values are written as null, and object members come out in
// the tree's own iteration order.
void TextWriter::value(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
        null();
        return;
    case Value::value_t::boolean:
        boolean(v.get<bool>());
        return;
    case Value::value_t::number_unsigned:
        before_value();
        out_ += std::to_string(v.get<std::uint64_t>());
        return;
    case Value::value_t::number_integer:
        before_value();
        out_ += std::to_string(v.get<std::int64_t>());
        return;
    case Value::value_t::number_float:
        number(v.get<double>());
        return;
    case Value::value_t::string:
        string(v.get_ref<const std::string&>());
        return;
    case Value::value_t::array:
        begin_array();
        for (const Value& item : v)
            value(item);
        end_array();
        return;
    case Value::value_t::object:
        begin_object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        end_object();
        return;
    }
}

// The slot is the root when nothing is open, the member named by the last key in an object
// (replacing any earlier entry under that key), or a fresh null appended to an array. The pointers
// in open_ stay valid only because a container is grown just while it is the innermost open one.
Value& ValueBuilder::slot() {
    if (open_.empty())
        return root_;
    Value& container = *open_.back();
    if (container.is_object())
        return container[key_];
    container.push_back(nullptr);
    return container.back();
}

void ValueBuilder::place(Value v) {
    slot() = std::move(v);
}

void ValueBuilder::begin_object() {
    Value& s = slot();
    s = Value::object();
    open_.push_back(&s);
}

void ValueBuilder::key(std::string_view name) {
    key_.assign(name);
}

void ValueBuilder::end_object() {
    open_.pop_back();
}

void ValueBuilder::begin_array() {
    Value& s = slot();
    s = Value::array();
    open_.push_back(&s);
}

void ValueBuilder::end_array() {
    open_.pop_back();
}

void ValueBuilder::string(std::string_view text) {
    place(Value(std::string(text)));
}

void ValueBuilder::number(double value) {
    // JSON text has no infinities or NaN, so a non-finite number is stored as null.
    place(std::isfinite(value) ? Value(value) : Value(nullptr));
}

void ValueBuilder::boolean(bool value) {
    place(Value(value));
}

void ValueBuilder::null() {
    place(Value(nullptr));
}

void ValueBuilder::value(const Value& v) {
    place(v);
}

// Resetting root_ and open_ makes the builder reusable; taking it while containers are still open
// drops them.
Value ValueBuilder::take() {
    Value out = std::move(root_);
    root_ = Value();
    open_.clear();
    return out;
}

std::string write_compact(const Value& value) {
    std::string out;
    TextWriter writer(out, Layout::Compact);
    writer.value(value);
    return out;
}

std::string write_pretty(const Value& value) {
    std::string out;
    TextWriter writer(out, Layout::Indented);
    writer.value(value);
    return out;
}

} // namespace ormelis::json
