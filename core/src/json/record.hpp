#pragma once

#include "json/sink.hpp"
#include "json/source.hpp"
#include "json/value_source.hpp"
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The declarative field mapping: each record says once, in a table of fields, which JSON key maps
// to which member, whether it is required, optional or defaulted, whether the record also reads
// from an array of its fields in order, and where its retained members go. One generic reader
// (compiled once, below the thin typed layer) reads a record from text or from a value tree through
// `Source`, and one generic writer writes it to text or to a tree through `Sink`.
namespace ormelis::json {

enum class Presence : std::uint8_t {
    Required, // absent fails with "missing field"
    Optional, // a std::optional member: absent or null leaves it unset; unset is not written
    Nullable, // read as Optional; unset is written null
    Default,  // absent keeps the member's default; null is refused like any other wrong kind
    Flatten,  // a nested record whose fields are read and written at this record's level
};

enum class ArrayForm : std::uint8_t { No, Yes };

struct RecordDesc;

struct FieldDesc {
    std::string_view key;
    Presence presence = Presence::Required;
    Result<void> (*read)(Source&, void* record) = nullptr;
    void (*write)(Sink&, const void* record) = nullptr;
    bool (*present)(const void* record) = nullptr;
    // For a flattened record: its description and where it sits inside this record.
    const RecordDesc& (*flattened)() = nullptr;
    void* (*inner)(void* record) = nullptr;
    const void* (*inner_const)(const void* record) = nullptr;
};

struct RecordDesc {
    std::string_view name; // as errors name it: "TitleStyle" gives "struct TitleStyle"
    std::span<const FieldDesc> fields;
    ArrayForm array_form = ArrayForm::No;
    // The record's retained members, when it keeps what it does not name.
    Extra* (*extra)(void* record) = nullptr;
    const Extra* (*extra_const)(const void* record) = nullptr;
};

// The generic core.
[[nodiscard]] Result<void> read_record(Source& source, const RecordDesc& desc, void* out);
// Reads the fields of an array form whose first `consumed` items the caller has already taken (a
// tag, say): the remaining items are the fields in order.
[[nodiscard]] Result<void> read_record_items(Source& source, const RecordDesc& desc, void* out,
                                             std::size_t consumed);
// Reads the members of an already-read object map into a record whose fields are all optional or
// defaulted (a kind's settings, read from the members an element was read with).
[[nodiscard]] Result<void> read_record_members(const Extra& members, const RecordDesc& desc,
                                               void* out);
void write_record(Sink& sink, const RecordDesc& desc, const void* record);
// Writes the present fields (and retained members) as entries of an object the caller has opened.
void write_record_fields(Sink& sink, const RecordDesc& desc, const void* record);
// The entry write_record_fields leaves under `key` in a value tree, read without writing the
// other fields: the same presence rules, and a later entry of that key replacing an earlier one as
// it does there. Nothing when no entry of that key is written.
[[nodiscard]] std::optional<Value> record_member(const RecordDesc& desc, const void* record,
                                                 std::string_view key);

// Small entry writers for objects the caller has opened, shared by the element and render-data
// writers. "type" and the tag of a tagged record:
void write_type_tag(Sink& sink, std::string_view name);
// A typed number, always a double; null when it is not finite.
void write_map_entry(Sink& sink, std::string_view key, double number);
// Retained members, in byte order, each value as read. Into a value tree they replace the typed
// entries of the same name written before; text keeps both, and a reader keeps the later.
void write_extra_fields(Sink& sink, const Extra& extra);

// ---- Codecs: how one member type is read and written. ----

template <class T>
concept Described = requires {
    { T::json_record() } -> std::same_as<const RecordDesc&>;
};

template <class T>
struct Codec;

template <>
struct Codec<std::string> {
    [[nodiscard]] static Result<void> read(Source& s, std::string& out) {
        auto r = s.read_string();
        if (!r)
            return std::unexpected(std::move(r).error());
        out = std::move(*r);
        return {};
    }
    static void write(Sink& sink, const std::string& v) { sink.string(v); }
};

template <>
struct Codec<double> {
    [[nodiscard]] static Result<void> read(Source& s, double& out);
    static void write(Sink& sink, double v) { sink.number(v); }
};

template <>
struct Codec<bool> {
    [[nodiscard]] static Result<void> read(Source& s, bool& out);
    static void write(Sink& sink, bool v) { sink.boolean(v); }
};

template <>
struct Codec<Value> {
    [[nodiscard]] static Result<void> read(Source& s, Value& out) {
        auto r = s.read_value();
        if (!r)
            return std::unexpected(std::move(r).error());
        out = std::move(*r);
        return {};
    }
    static void write(Sink& sink, const Value& v) { sink.value(v); }
};

// Whole numbers are strict: a fraction is the wrong kind, a value outside the type's range is
// refused, as is a negative one for an unsigned type.
[[nodiscard]] Result<std::uint64_t> read_unsigned(Source& s, std::uint64_t max,
                                                  std::string_view expected);
[[nodiscard]] Result<std::int64_t> read_signed(Source& s, std::int64_t min, std::int64_t max,
                                               std::string_view expected);

template <class I>
requires(std::integral<I> && !std::same_as<I, bool>) struct Codec<I> {
    static constexpr std::string_view name() {
        constexpr bool u = std::is_unsigned_v<I>;
        switch (sizeof(I)) {
        case 1:
            return u ? "u8" : "i8";
        case 2:
            return u ? "u16" : "i16";
        case 4:
            return u ? "u32" : "i32";
        default:
            return u ? "u64" : "i64";
        }
    }
    [[nodiscard]] static Result<void> read(Source& s, I& out) {
        if constexpr (std::is_unsigned_v<I>) {
            auto r = read_unsigned(s, std::numeric_limits<I>::max(), name());
            if (!r)
                return std::unexpected(std::move(r).error());
            out = static_cast<I>(*r);
        } else {
            auto r = read_signed(s, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(),
                                 name());
            if (!r)
                return std::unexpected(std::move(r).error());
            out = static_cast<I>(*r);
        }
        return {};
    }
    static void write(Sink& sink, I v) {
        if constexpr (std::is_unsigned_v<I>)
            sink.value(Value(static_cast<std::uint64_t>(v)));
        else
            sink.value(Value(static_cast<std::int64_t>(v)));
    }
};

template <class T>
struct Codec<std::optional<T>> {
    [[nodiscard]] static Result<void> read(Source& s, std::optional<T>& out) {
        auto token = s.peek();
        if (!token)
            return std::unexpected(std::move(token).error());
        if (*token == Token::Null) {
            out.reset();
            return s.read_null();
        }
        T value{};
        auto r = Codec<T>::read(s, value);
        if (!r)
            return r;
        out = std::move(value);
        return {};
    }
    static void write(Sink& sink, const std::optional<T>& v) {
        if (v)
            Codec<T>::write(sink, *v);
        else
            sink.null();
    }
};

template <class T>
struct Codec<std::vector<T>> {
    [[nodiscard]] static Result<void> read(Source& s, std::vector<T>& out) {
        if (auto r = s.begin_array(); !r)
            return r;
        out.clear();
        for (;;) {
            auto more = s.next_item();
            if (!more)
                return std::unexpected(std::move(more).error());
            if (!*more)
                return {};
            T item{};
            if (auto r = Codec<T>::read(s, item); !r)
                return r;
            out.push_back(std::move(item));
        }
    }
    static void write(Sink& sink, const std::vector<T>& v) {
        sink.begin_array();
        for (const T& item : v)
            Codec<T>::write(sink, item);
        sink.end_array();
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    [[nodiscard]] static Result<void> read(Source& s, std::map<std::string, T>& out) {
        if (auto r = s.begin_object(); !r)
            return r;
        out.clear();
        for (;;) {
            auto key = s.next_key();
            if (!key)
                return std::unexpected(std::move(key).error());
            if (!*key)
                return {};
            T item{};
            if (auto r = Codec<T>::read(s, item); !r)
                return r;
            out.insert_or_assign(std::move(**key), std::move(item));
        }
    }
    static void write(Sink& sink, const std::map<std::string, T>& v) {
        sink.begin_object();
        for (const auto& [k, item] : v) {
            sink.key(k);
            Codec<T>::write(sink, item);
        }
        sink.end_object();
    }
};

template <Described T>
struct Codec<T> {
    [[nodiscard]] static Result<void> read(Source& s, T& out) {
        return read_record(s, T::json_record(), &out);
    }
    static void write(Sink& sink, const T& v) { write_record(sink, T::json_record(), &v); }
};

// ---- Field descriptions from member pointers. ----

namespace detail {

template <class>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
    using Record = C;
    using Type = M;
};

template <class>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <auto Member>
[[nodiscard]] Result<void> read_member(Source& s, void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    return Codec<typename Tr::Type>::read(s, static_cast<typename Tr::Record*>(record)->*Member);
}

template <auto Member>
void write_member(Sink& sink, const void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    const auto& v = static_cast<const typename Tr::Record*>(record)->*Member;
    if constexpr (is_optional<typename Tr::Type>)
        Codec<typename Tr::Type::value_type>::write(sink, *v);
    else
        Codec<typename Tr::Type>::write(sink, v);
}

template <auto Member>
bool member_present(const void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    if constexpr (is_optional<typename Tr::Type>)
        return (static_cast<const typename Tr::Record*>(record)->*Member).has_value();
    else
        return true;
}

template <auto Member>
void* inner(void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    return &(static_cast<typename Tr::Record*>(record)->*Member);
}

template <auto Member>
const void* inner_const(const void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    return &(static_cast<const typename Tr::Record*>(record)->*Member);
}

template <auto Member>
const RecordDesc& flattened_desc() {
    using Tr = MemberTraits<decltype(Member)>;
    return Tr::Type::json_record();
}

template <auto Member>
Extra* extra_of(void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    return &(static_cast<typename Tr::Record*>(record)->*Member);
}

template <auto Member>
const Extra* extra_of_const(const void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    return &(static_cast<const typename Tr::Record*>(record)->*Member);
}

} // namespace detail

// A required field, or an optional one when the member is a std::optional.
template <auto Member>
constexpr FieldDesc field(std::string_view key) {
    using Type = typename detail::MemberTraits<decltype(Member)>::Type;
    return {key, detail::is_optional<Type> ? Presence::Optional : Presence::Required,
            &detail::read_member<Member>, &detail::write_member<Member>,
            &detail::member_present<Member>};
}

// A field that keeps the member's default value when absent, and refuses null.
template <auto Member>
constexpr FieldDesc field_or_default(std::string_view key) {
    FieldDesc f = field<Member>(key);
    f.presence = Presence::Default;
    return f;
}

// An optional member read like field(), but written null when it is unset.
template <auto Member>
constexpr FieldDesc nullable(std::string_view key) {
    FieldDesc f = field<Member>(key);
    f.presence = Presence::Nullable;
    return f;
}

namespace detail {
template <auto Member>
bool member_not_empty(const void* record) {
    using Tr = MemberTraits<decltype(Member)>;
    return !(static_cast<const typename Tr::Record*>(record)->*Member).empty();
}
} // namespace detail

// A container member that keeps its default (empty) when absent and is left out when empty.
template <auto Member>
constexpr FieldDesc field_unless_empty(std::string_view key) {
    FieldDesc f = field_or_default<Member>(key);
    f.present = &detail::member_not_empty<Member>;
    return f;
}

// A nested record read and written as members of this record's own object.
template <auto Member>
constexpr FieldDesc flatten() {
    FieldDesc f;
    f.presence = Presence::Flatten;
    f.flattened = &detail::flattened_desc<Member>;
    f.inner = &detail::inner<Member>;
    f.inner_const = &detail::inner_const<Member>;
    return f;
}

template <auto Member>
constexpr RecordDesc record_with_extra(std::string_view name, std::span<const FieldDesc> fields) {
    return {name, fields, ArrayForm::No, &detail::extra_of<Member>,
            &detail::extra_of_const<Member>};
}

// ---- Typed entry points. ----

template <class T>
[[nodiscard]] Result<T> read(Source& source) {
    T out{};
    if (auto r = Codec<T>::read(source, out); !r)
        return std::unexpected(std::move(r).error());
    return out;
}

template <class T>
[[nodiscard]] Result<T> from_value(const Value& value) {
    ValueSource source(value);
    return read<T>(source);
}

// Reads a whole text: only white space may follow the value.
template <class T>
[[nodiscard]] Result<T> from_text(std::string_view text);

template <class T>
Value to_value(const T& v) {
    ValueBuilder builder;
    Codec<T>::write(builder, v);
    return builder.take();
}

template <class T>
std::string to_text(const T& v, Layout layout) {
    std::string text;
    TextWriter writer(text, layout);
    Codec<T>::write(writer, v);
    return text;
}

} // namespace ormelis::json

#include "json/reader.hpp"

template <class T>
ormelis::json::Result<T> ormelis::json::from_text(std::string_view text) {
    TextReader reader(text);
    auto r = read<T>(reader);
    if (!r)
        return r;
    if (auto end = reader.finish(); !end)
        return std::unexpected(std::move(end).error());
    return r;
}
