#pragma once

#include "json/value.hpp"
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::json {

// Where records are written: JSON text (compact or indented) or a value tree. The same field
// descriptions drive both, so a record's key order is written down once.
class Sink {
public:
    virtual ~Sink() = default;

    virtual void begin_object() = 0;
    virtual void key(std::string_view name) = 0;
    virtual void end_object() = 0;
    virtual void begin_array() = 0;
    virtual void end_array() = 0;
    virtual void string(std::string_view text) = 0;
    // A typed number: always a double; one that is not finite is written null.
    virtual void number(double value) = 0;
    virtual void boolean(bool value) = 0;
    virtual void null() = 0;
    // A value as read: integers stay integers, objects come out in key order.
    virtual void value(const Value& value) = 0;
};

enum class Layout : unsigned char { Compact, Indented };

// Streams JSON text into a string. A key written twice in one object is written twice: the text
// form keeps every entry, a reader keeps the last one.
class TextWriter final : public Sink {
public:
    TextWriter(std::string& out, Layout layout) : out_(out), layout_(layout) {}

    void begin_object() override;
    void key(std::string_view name) override;
    void end_object() override;
    void begin_array() override;
    void end_array() override;
    void string(std::string_view text) override;
    void number(double value) override;
    void boolean(bool value) override;
    void null() override;
    void value(const Value& value) override;

private:
    void before_value();
    void close(char bracket);

    struct Level {
        std::size_t entries = 0;
    };
    std::string& out_;
    Layout layout_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// Builds a value tree. An entry written under a key the object already holds replaces it.
class ValueBuilder final : public Sink {
public:
    void begin_object() override;
    void key(std::string_view name) override;
    void end_object() override;
    void begin_array() override;
    void end_array() override;
    void string(std::string_view text) override;
    void number(double value) override;
    void boolean(bool value) override;
    void null() override;
    void value(const Value& value) override;

    // The value written; the builder is empty afterwards.
    Value take();

private:
    Value& slot();
    void place(Value v);

    Value root_;
    std::vector<Value*> open_;
    std::string key_;
};

void append_string(std::string& out, std::string_view text);

std::string write_compact(const Value& value);
std::string write_pretty(const Value& value);

} // namespace ormelis::json
