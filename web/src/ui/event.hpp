#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::ui {

// A box in viewport px, as getBoundingClientRect() gives it.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;
};

// What a handler can read of a DOM event. The page fills what the event has: `value` and
// `checked` come from the event's target when it is a form control.
struct Event {
    std::string type;
    std::optional<std::string> value;
    std::optional<bool> checked;
    double client_x = 0; // viewport px
    double client_y = 0;
    std::int64_t pointer_id = 0;
    int button = 0;  // the button that changed: 0 left, 2 right
    int buttons = 0; // the buttons held, one bit each (1 left): 0 on a hover move
    std::string key;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool meta = false;
    // The listening element's box: given by "resize" (see ListenerOptions).
    std::optional<Rect> rect;
};

// One key a keydown listener answers. `key` is the event's key exactly as the page gives it
// ("ArrowLeft", "Delete", "z", "Z"); the rule asks Control or Meta to be held when `held` says
// so, and otherwise matches whatever modifiers are held.
struct KeyRule {
    enum class Held : unsigned char { Any, ControlOrMeta };
    enum class Default : unsigned char { Keep, Prevent };

    std::string key{};
    Held held = Held::Any;
    // Prevent: the page's default action (scrolling on an arrow, say) does not happen.
    Default on_default = Default::Keep;

    bool operator==(const KeyRule&) const = default;
};

// What must happen synchronously in the page, while the event is being dispatched there, so it
// is declared when rendering rather than done by the handler, which runs later:
//
//   el("div").id("feuille")
//       .on("pointermove", deplacer)                 // coalesced, see below
//       .on("pointerup", relacher)
//       .on("resize", mesurer)                       // pseudo-event, see below
//   el("div").on("pointerdown", saisir, {.prevent_default = true, .stop_propagation = true,
//                                        .capture_pointer = "feuille", .focus = "canvas"})
//   el("div").id("canvas").attr("tabindex", "0")
//       .on("keydown", touche, {.key_rules = {{"ArrowLeft", KeyRule::Held::Any,
//                                              KeyRule::Default::Prevent},
//                                             {"Delete"}}})
//
// - Pointer moves: while a handler's "pointermove" is unanswered (no render pass has followed
//   it yet), the page keeps only the newest move for that handler and sends it once the
//   answer lands, so a slow handler sees fewer moves and always the last one. A held move is
//   sent before any later event, so a pointerup never overtakes it.
// - "resize" is not a DOM event: the page observes the element's size and sends "resize", with
//   `rect`, once when it starts observing and again on each change of size.
// - "lostpointercapture" is delivered like any event, when the capture ends (after pointerup).
struct ListenerOptions {
    bool prevent_default = false;
    bool stop_propagation = false;
    // When not empty, only keys matching one of these rules reach the handler, and only they
    // are prevented or stopped; other keys pass untouched. Tab is never prevented, so the
    // focus can always leave.
    std::vector<KeyRule> key_rules{};
    // The id of an element that captures the pointer, in the page, when this event fires with
    // the main button pressed: every later event of that pointer goes to that element, until
    // release, even outside it or the window. Doing it here rather than from the handler
    // matters: a capture asked for by the program lands after a quick release, when no button
    // is held any more, and the pointerup is then lost outside the element. A right press does
    // not capture: the page would send its "contextmenu" to the capturing element instead of
    // the one pressed.
    std::string capture_pointer{};
    // The id of an element the page focuses before the event is sent. A pointerdown whose
    // default is prevented does not move the focus by itself.
    std::string focus{};
    // The id of a field the page focuses, its text selected, once the program has answered this
    // event (the batch that acknowledges it is applied): a field that the answer brings takes the
    // keys that follow. Meanwhile the element the event came from gives the focus up, so that no
    // key meant for that field acts on it (a space would press the button again).
    std::string focus_when_answered{};
    // The id of an element the page focuses once the program has answered this event, only if
    // the answer took the focus away (the focused field went with the part of the page that held
    // it): the focus then lands there rather than on the page's body, where no key reaches the
    // program. A focus that stayed where it was is left there.
    std::string focus_if_lost{};

    bool operator==(const ListenerOptions&) const = default;
};

// The rule of `options` that this keydown event matches; null when the listener has rules and
// none matches (the event must pass untouched). Null as well when the listener has no rules.
const KeyRule* matching_key_rule(const ListenerOptions& options, const Event& event);

// Whether the listener hears this event at all: a keydown listener with rules hears only the
// keys its rules match.
bool hears(const ListenerOptions& options, const Event& event);

// Whether the page prevents this event's default action for this listener.
bool prevents_default(const ListenerOptions& options, const Event& event);

using Handler = std::function<void(const Event&)>;

struct Listener {
    std::string event;
    ListenerOptions options;
    Handler handler;
};

} // namespace ormelis::ui
