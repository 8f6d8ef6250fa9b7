#pragma once

#include "ui/backend.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ormelis::ui {

// A back end without a browser: applies edit batches to a small document in memory and
// dispatches events through it, bubbling from the target as the page does. Screens and their
// state machines are tested on it. An edit that a real page could not apply (an unknown node, an
// anchor that is not a child of the parent) is recorded in `errors()`.
//
// It follows the page's rules for what listeners declare (ListenerOptions): key rules, pointer
// capture (later events of the pointer go to the capturing element; pointerup or pointercancel
// ends it with "lostpointercapture"), focus (at once, or once the event is answered, or then only
// if the answer removed the focused element), and
// coalesced pointer moves (a move of a handler
// whose last move is unanswered waits, only the newest kept, until a batch acknowledges it). A
// value the program writes into the focused field while the user is typing there waits until
// change or blur, as in the page. There is no layout: a test sends "resize" with resize().
class MemoryDocument : public Backend {
public:
    struct Element {
        std::uint32_t id = 0;
        bool is_text = false;
        std::string tag;                                        // empty for text
        std::string text;                                       // text nodes
        std::vector<std::pair<std::string, std::string>> attrs; // in the order first set
        std::string value;
        bool checked = false;
        bool selected = false;
        bool disabled = false;
        std::string html;
        struct Listening {
            std::uint32_t handler = 0;
            ListenerOptions options;
        };
        std::map<std::string, Listening> listeners;
        Element* parent = nullptr;
        std::vector<Element*> children;
        // The last input event sent from this element, against the batches' ack: a value written
        // while newer typing is unanswered waits.
        std::uint64_t last_input = 0;
        // Typed into since it was last changed or left: a value written meanwhile waits.
        bool editing = false;
        // The newest value the program wrote that waits; it shows once neither holds.
        std::optional<std::string> pending_value;
        // A mark a test can set to see whether the node survives an update.
        std::string mark;

        const std::string* attr(std::string_view name) const;
    };

    MemoryDocument();

    void apply(EditBatch batch) override;

    // When held, batches wait in a queue until release(): the page is slower than the events.
    void hold(bool on) { holding_ = on; }
    void release();

    Element& root() { return *root_; }
    Element* node(std::uint32_t id);
    Element* find_testid(std::string_view testid);
    std::vector<Element*> find_all_testid(std::string_view testid);
    Element* find_tag(std::string_view tag); // first in document order
    std::vector<Element*> find_all_tag(std::string_view tag);
    static std::string text_content(const Element& e);
    // A compact HTML form (attributes in order, properties not shown), for golden comparisons.
    static std::string html_of(const Element& e);
    std::string html() const;

    // Events, as the page would send them. `handlers` counts the listeners that heard the
    // event, a held pointer move included.
    struct Dispatched {
        bool default_prevented = false;
        std::size_t handlers = 0;
    };
    Dispatched dispatch(Element& target, Event event);
    Dispatched click(Element& target); // toggles a checkbox first, as a click does
    // Replaces the value as an input event does, then sends "input".
    Dispatched input(Element& target, std::string value);
    // Types one character at a time, each an input event.
    void type(Element& target, std::string_view chars);
    // Replaces the value and sends "change"; the field's typing is then over.
    Dispatched change(Element& target, std::string value);
    // The element's "resize" listener hears its new box.
    Dispatched resize(Element& target, Rect rect);

    // A pointer event of the mouse (pointer 1) at (x, y) with these buttons held (1: left).
    static Event pointer(std::string type, double x, double y, int buttons);
    // A keydown of this key, with Control held or not.
    static Event keydown(std::string key, bool ctrl = false);

    // The focus: focus() moves it (the field left ends its typing), blur() drops it.
    void focus(Element& target);
    void blur();
    Element* focused() { return focused_; }
    // The element capturing this pointer, if any.
    Element* capturing(std::int64_t pointer_id);

    const std::vector<EditBatch>& batches() const { return batches_; }
    void clear_batches() { batches_.clear(); }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    struct Move {
        std::uint64_t sent = 0;
        std::optional<Event> held;
    };

    void apply_one(const Edit& e);
    void detach(Element& e);
    void forget(Element& e);
    void error(std::string what);
    Element* find_id(std::string_view id);
    void send(std::uint32_t handler, Element& target, const Event& event);
    // Which held moves go: those whose last sent move the page has answered, or all of them.
    enum class HeldMoves : std::uint8_t { Answered, All };
    void send_held_moves(HeldMoves which);
    void end_editing(Element& e);
    void show_pending_value(Element& e);

    std::unordered_map<std::uint32_t, std::unique_ptr<Element>> nodes_;
    Element* root_;
    std::vector<EditBatch> batches_;
    std::vector<EditBatch> held_;
    std::vector<std::string> errors_;
    std::uint64_t seq_ = 0;
    std::uint64_t ack_ = 0;
    bool holding_ = false;
    Element* focused_ = nullptr;
    std::map<std::int64_t, std::uint32_t> captures_; // pointer id -> element id
    // The field to focus once the event of that sequence number is answered.
    std::optional<std::pair<std::uint64_t, std::string>> focus_when_answered_;
    // The element to focus once the event of that sequence number is answered, if the answer
    // left nothing focused.
    std::optional<std::pair<std::uint64_t, std::string>> focus_if_lost_;
    std::map<std::uint32_t, Move> moves_; // by handler
    std::set<std::uint32_t> pending_;     // fields whose written value waits
};

} // namespace ormelis::ui
