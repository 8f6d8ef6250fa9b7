#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::ui {

// What a handler can read of a DOM event. The page fills what the event has: `value` and
// `checked` come from the event's target when it is a form control.
struct Event {
    std::string type;
    std::optional<std::string> value;
    std::optional<bool> checked;
    double client_x = 0; // viewport px
    double client_y = 0;
    std::int64_t pointer_id = 0;
    int button = 0;
    std::string key;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool meta = false;
};

// What must happen synchronously in the page, so it is declared when rendering.
struct ListenerOptions {
    bool prevent_default = false;
    bool stop_propagation = false;
    // When not empty, only these `key` values reach the handler (and are prevented/stopped).
    std::vector<std::string> keys;

    bool operator==(const ListenerOptions&) const = default;
};

using Handler = std::function<void(const Event&)>;

struct Listener {
    std::string event;
    ListenerOptions options;
    Handler handler;
};

} // namespace ormelis::ui
