/*
 * Turns edit batches into the compact JSON arrays the page applies and into short readable lines,
 * and reads page events back from JSON. Each edit becomes an array whose first item is its
 * operation's one-letter code, followed only by the fields that operation uses. Listener options
 * add a flag bitmask and, when any are declared, an object of extras. An incoming event needs a
 * handler, a sequence and a type, every other field is optional, and any number out of range
 * rejects the whole event.
 */
#include "ui/edit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <optional>
#include <string_view>

namespace ormelis::ui {

namespace {

using Op = Edit::Op;

// One letter per operation keeps the batches small: a list of a thousand rows is a few
// thousand edits.
constexpr std::array<std::string_view, 11> op_codes{"e", "t", "a", "r", "p", "x",
                                                    "h", "l", "u", "i", "d"};

// A page's number as an integer of type T, truncated; nothing when it is not finite or T cannot
// hold it, whose conversion would be undefined. [min, -min) is exact in doubles for a signed T.
template <class T>
std::optional<T> to_integer(double d) {
    static_assert(std::numeric_limits<T>::is_signed);
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    if (!(d >= low && d < -low)) // false for NaN too
        return std::nullopt;
    // The cast truncates toward zero, so 2.9 gives 2 and -1.7 gives -1; for int, 3e9 already fails
    // the bound check, since -low is 2147483648.
    return static_cast<T>(d);
}

// Bit 1 is prevent_default and bit 2 stop_propagation, so a listener with both sends 3 and one
// with neither sends 0.
unsigned listener_flags(const ListenerOptions& o) {
    return (o.prevent_default ? 1U : 0U) | (o.stop_propagation ? 2U : 0U);
}

// What few listeners declare, as an object that only holds what is declared: key rules as
// [key, Control or Meta held, prevent], the capturing element's id, the id to focus, the id to
// focus once the event is answered, the id to focus once it is answered if the focus was lost.
nlohmann::json listener_extras(const ListenerOptions& o) {
    auto more = nlohmann::json::object();
    if (!o.key_rules.empty()) {
        auto rules = nlohmann::json::array();
        for (const auto& r : o.key_rules) {
            // Each rule becomes a three-item array, e.g. ["ArrowLeft", 0, 1] for a key matched
            // with any modifiers whose default is prevented.
            rules.push_back({r.key, r.held == KeyRule::Held::ControlOrMeta ? 1 : 0,
                             r.on_default == KeyRule::Default::Prevent ? 1 : 0});
        }
        more["k"] = std::move(rules);
    }
    if (!o.capture_pointer.empty()) {
        more["c"] = o.capture_pointer;
    }
    if (!o.focus.empty()) {
        more["f"] = o.focus;
    }
    if (!o.focus_when_answered.empty()) {
        more["w"] = o.focus_when_answered;
    }
    if (!o.focus_if_lost.empty()) {
        more["r"] = o.focus_if_lost;
    }
    return more;
}

} // namespace

std::string describe(const Edit& e) {
    switch (e.op) {
    case Op::CreateElement:
        return fmt::format("create {} <{}>", e.id, e.name);
    case Op::CreateText:
        return fmt::format("create {} \"{}\"", e.id, e.value);
    case Op::SetAttr:
        return fmt::format("attr {} {}=\"{}\"", e.id, e.name, e.value);
    case Op::RemoveAttr:
        return fmt::format("unattr {} {}", e.id, e.name);
    case Op::SetProp:
        if (e.name == "value") {
            return fmt::format("prop {} value=\"{}\"", e.id, e.value);
        }
        // Only the value property carries text; every other property prints its flag, which fmt
        // shows as true or false.
        return fmt::format("prop {} {}={}", e.id, e.name, e.flag);
    case Op::SetText:
        return fmt::format("text {} \"{}\"", e.id, e.value);
    case Op::SetHtml:
        return fmt::format("html {} \"{}\"", e.id, e.value);
    case Op::Listen:
        return fmt::format("listen {} {} #{}", e.id, e.name, e.handler);
    case Op::Unlisten:
        return fmt::format("unlisten {} {}", e.id, e.name);
    case Op::Insert:
        // A before of 0 means appending at the end, so the anchor is left out.
        if (e.before == 0) {
            return fmt::format("insert {} into {}", e.id, e.parent);
        }
        return fmt::format("insert {} into {} before {}", e.id, e.parent, e.before);
    case Op::Remove:
        return fmt::format("remove {}", e.id);
    }
    return "?";
}

std::vector<std::string> describe(const std::vector<Edit>& edits) {
    std::vector<std::string> out;
    out.reserve(edits.size());
    for (const auto& e : edits) {
        out.push_back(describe(e));
    }
    return out;
}

// Copies the batch once and hands the copy to the moving overload, so both forms give the same
// JSON.
nlohmann::json to_json(const EditBatch& batch) {
    return to_json(EditBatch(batch));
}

nlohmann::json to_json(EditBatch&& batch) {
    auto edits = nlohmann::json::array();
    edits.get_ref<nlohmann::json::array_t&>().reserve(batch.edits.size());
    for (auto& e : batch.edits) {
        // The code is looked up by the enumerator's ordinal, so op_codes must list the codes in
        // the order Op declares its operations: Insert, the tenth, maps to "i".
        auto code = std::string(op_codes[static_cast<std::size_t>(e.op)]);
        switch (e.op) {
        case Op::CreateElement:
        case Op::RemoveAttr:
        case Op::Unlisten:
            edits.push_back({code, e.id, std::move(e.name)});
            break;
        case Op::CreateText:
        case Op::SetText:
        case Op::SetHtml:
            edits.push_back({code, e.id, std::move(e.value)});
            break;
        case Op::SetAttr:
            edits.push_back({code, e.id, std::move(e.name), std::move(e.value)});
            break;
        case Op::SetProp:
            // The value property sends its text; every other property sends its boolean flag in
            // the same position.
            if (e.name == "value") {
                edits.push_back({code, e.id, std::move(e.name), std::move(e.value)});
            } else {
                edits.push_back({code, e.id, std::move(e.name), e.flag});
            }
            break;
        case Op::Listen: {
            auto item = nlohmann::json::array(
                {code, e.id, std::move(e.name), e.handler, listener_flags(e.options)});
            if (auto more = listener_extras(e.options); !more.empty()) {
                item.push_back(std::move(more));
            }
            edits.push_back(std::move(item));
            break;
        }
        case Op::Insert:
            // Insert puts the parent before the node: ["i", parent, id, before], with before 0 for
            // the end.
            edits.push_back({code, e.parent, e.id, e.before});
            break;
        case Op::Remove:
            edits.push_back({code, e.id});
            break;
        }
    }
    // An empty batch still yields [ack, []].
    return nlohmann::json::array({batch.ack, std::move(edits)});
}

std::expected<PageEvent, std::string> event_from_json(const nlohmann::json& v) {
    if (!v.is_object()) {
        return std::unexpected(std::string("événement illisible"));
    }
    auto h = v.find("h");
    auto s = v.find("s");
    auto t = v.find("t");
    // The handler must be an unsigned integer no larger than 2^32-1 so the 32-bit get below cannot
    // wrap; the sequence must be unsigned and the type a string, or nothing else is read.
    if (h == v.end() || !h->is_number_unsigned() ||
        h->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max() || s == v.end() ||
        !s->is_number_unsigned() || t == v.end() || !t->is_string()) {
        return std::unexpected(std::string("événement illisible"));
    }
    PageEvent pe;
    pe.handler = h->get<std::uint32_t>();
    pe.seq = s->get<std::uint64_t>();
    pe.event.type = t->get<std::string>();
    // Optional fields keep their defaults when absent or of another JSON type; this lambda never
    // fails the event.
    auto text = [&](const char* k, std::string& out) {
        if (auto it = v.find(k); it != v.end() && it->is_string()) {
            out = it->get<std::string>();
        }
    };
    // A number that is not finite, or that its integer field cannot hold, makes the whole event
    // unreadable: no handler gets a value the page never meant.
    bool in_range = true;
    // A non-finite number is still stored, but it clears in_range, so the event is rejected at the
    // end.
    auto number = [&](const char* k, double& out) {
        if (auto it = v.find(k); it != v.end() && it->is_number()) {
            out = it->get<double>();
            in_range = in_range && std::isfinite(out);
        }
    };
    // An absent or non-numeric key leaves d at 0, so the field becomes 0. A present number is
    // truncated, or rejects the event when its type cannot hold it. T is deduced from the field,
    // so pointer_id is bounded as int64 and button as int.
    auto integer = [&]<class T>(const char* k, T& out) {
        double d = 0;
        number(k, d);
        if (const auto n = to_integer<T>(d))
            out = *n;
        else
            in_range = false;
    };
    auto flag = [&](const char* k, bool& out) {
        if (auto it = v.find(k); it != v.end() && it->is_boolean()) {
            out = it->get<bool>();
        }
    };
    if (auto it = v.find("value"); it != v.end() && it->is_string()) {
        pe.event.value = it->get<std::string>();
    }
    if (auto it = v.find("checked"); it != v.end() && it->is_boolean()) {
        pe.event.checked = it->get<bool>();
    }
    number("x", pe.event.client_x);
    number("y", pe.event.client_y);
    integer("pointerId", pe.event.pointer_id);
    integer("button", pe.event.button);
    integer("buttons", pe.event.buttons);
    // The rect is set only when all four sides are numbers; the chain stops at the first missing
    // side and leaves rect empty, while a non-finite side still rejects the event.
    if (auto it = v.find("rect"); it != v.end() && it->is_object()) {
        Rect r;
        auto side = [&](const char* k, double& out) {
            auto found = it->find(k);
            if (found == it->end() || !found->is_number()) {
                return false;
            }
            out = found->get<double>();
            in_range = in_range && std::isfinite(out);
            return true;
        };
        if (side("x", r.x) && side("y", r.y) && side("width", r.width) &&
            side("height", r.height)) {
            pe.event.rect = r;
        }
    }
    text("key", pe.event.key);
    flag("alt", pe.event.alt);
    flag("ctrl", pe.event.ctrl);
    flag("shift", pe.event.shift);
    flag("meta", pe.event.meta);
    // Checked only after every field is read, so one bad number anywhere rejects the whole event
    // rather than passing part of it.
    if (!in_range) {
        return std::unexpected(std::string("événement illisible : nombre hors limites"));
    }
    return pe;
}

} // namespace ormelis::ui
