/*
 * Keeps a tree of Elements keyed by node id and changes it only through edit batches given to
 * apply(); an edit it refuses leaves the tree as it was and adds a message to errors_. Tests send
 * events through dispatch() and its helpers (click, input, type, change, resize). An event bubbles
 * up the parent chain to the listeners, and each listener it reaches is sent the event through
 * send(), which numbers it with seq_. Both paths share the sequence numbers: apply() records each
 * batch's ack, and a written field value, a focus request or a coalesced pointer move goes once
 * its event's number is at or below that ack, and waits otherwise.
 */
#include "memory_document.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <functional>

namespace ormelis::ui {

// A linear scan in the order attributes were first set, giving the first match or null; the
// pointer lasts only until attrs changes.
const std::string* MemoryDocument::Element::attr(std::string_view name) const {
    for (const auto& [k, v] : attrs) {
        if (k == name) {
            return &v;
        }
    }
    return nullptr;
}

// The container is node 0 (its id stays at the default) with id "main"; Remove refuses it, so
// root_ stays valid for the document's life.
MemoryDocument::MemoryDocument() {
    auto root = std::make_unique<Element>();
    root->tag = "div";
    root->attrs.emplace_back("id", "main");
    root_ = root.get();
    nodes_[0] = std::move(root);
}

void MemoryDocument::error(std::string what) {
    errors_.push_back(std::move(what));
}

MemoryDocument::Element* MemoryDocument::node(std::uint32_t id) {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

void MemoryDocument::apply(EditBatch batch) {
    if (holding_) {
        held_.push_back(std::move(batch));
        return;
    }
    // The ack is recorded before anything else so that the pending values and focus requests below
    // are judged against this batch's answer.
    ack_ = batch.ack;
    for (const auto& e : batch.edits) {
        apply_one(e);
    }
    // The typing this batch answers lets the values held for it show.
    for (auto id : std::vector<std::uint32_t>(pending_.begin(), pending_.end())) {
        if (Element* n = node(id)) {
            show_pending_value(*n);
        } else {
            pending_.erase(id);
        }
    }
    // A request made for the event of sequence 5 fires on the first batch whose ack is 5 or more;
    // the id is looked up only now, so it can name an element that batch created.
    if (focus_when_answered_ && focus_when_answered_->first <= ack_) {
        Element* f = find_id(focus_when_answered_->second);
        focus_when_answered_.reset();
        if (f != nullptr) {
            focus(*f);
        }
    }
    // The request is used up either way, but it focuses only if nothing holds the focus after the
    // batch.
    if (focus_if_lost_ && focus_if_lost_->first <= ack_) {
        Element* f = focused_ == nullptr ? find_id(focus_if_lost_->second) : nullptr;
        focus_if_lost_.reset();
        if (f != nullptr) {
            focus(*f);
        }
    }
    batches_.push_back(std::move(batch));
    // As the page does when a batch lands: the moves it answers let the newest held ones go.
    send_held_moves(HeldMoves::Answered);
}

void MemoryDocument::release() {
    // held_ is taken out first and holding_ turned off so that each nested apply() applies instead
    // of queuing again; the former hold state then comes back, so later batches still wait if
    // hold(true) was set.
    auto held = std::move(held_);
    held_.clear();
    bool was = holding_;
    holding_ = false;
    for (auto& b : held) {
        apply(std::move(b));
    }
    holding_ = was;
}

void MemoryDocument::detach(Element& e) {
    if (e.parent != nullptr) {
        std::erase(e.parent->children, &e);
        e.parent = nullptr;
    }
}

// Erases the subtree depth first, children before their parent, and clears the focus and any
// pointer capture that pointed into it. The caller detaches first, or the parent would keep a
// pointer to a destroyed node.
void MemoryDocument::forget(Element& e) {
    for (auto* c : e.children) {
        forget(*c);
    }
    if (focused_ == &e) {
        focused_ = nullptr;
    }
    std::erase_if(captures_, [&](const auto& c) { return c.second == e.id; });
    nodes_.erase(e.id); // destroys e
}

void MemoryDocument::apply_one(const Edit& e) {
    if (e.op == Edit::Op::CreateElement || e.op == Edit::Op::CreateText) {
        // A duplicate id is refused and the existing node is kept; a new node belongs to no parent
        // until an Insert places it.
        if (nodes_.contains(e.id)) {
            error(fmt::format("node {} created twice", e.id));
            return;
        }
        auto n = std::make_unique<Element>();
        n->id = e.id;
        n->is_text = e.op == Edit::Op::CreateText;
        if (n->is_text) {
            n->text = e.value;
        } else {
            n->tag = e.name;
        }
        nodes_[e.id] = std::move(n);
        return;
    }
    Element* n = node(e.id);
    if (n == nullptr) {
        error(fmt::format("unknown node {} in «{}»", e.id, describe(e)));
        return;
    }
    switch (e.op) {
    // Already handled before the lookup; listed only so the switch covers every operation.
    case Edit::Op::CreateElement:
    case Edit::Op::CreateText:
        break;
    case Edit::Op::SetAttr: {
        // An existing attribute is updated where it stands, keeping the first-set order that
        // html_of prints.
        auto it = std::find_if(n->attrs.begin(), n->attrs.end(),
                               [&](const auto& a) { return a.first == e.name; });
        if (it == n->attrs.end()) {
            n->attrs.emplace_back(e.name, e.value);
        } else {
            it->second = e.value;
        }
        break;
    }
    case Edit::Op::RemoveAttr:
        std::erase_if(n->attrs, [&](const auto& a) { return a.first == e.name; });
        break;
    case Edit::Op::SetProp:
        // Only these four property names have any effect; any other SetProp is ignored.
        if (e.name == "value") {
            // Same rules as the page's applier: never overwrite typing that is still unanswered,
            // nor the field being typed into; the newest value waits until neither holds.
            n->pending_value = e.value;
            show_pending_value(*n);
        } else if (e.name == "checked") {
            n->checked = e.flag;
        } else if (e.name == "selected") {
            n->selected = e.flag;
        } else if (e.name == "disabled") {
            n->disabled = e.flag;
        }
        break;
    case Edit::Op::SetText:
        n->text = e.value;
        break;
    case Edit::Op::SetHtml:
        // Copies the child list because detach changes it; the children are destroyed and the
        // markup is kept only as a string, which html_of prints before any later children.
        for (auto* c : std::vector<Element*>(n->children)) {
            detach(*c);
            forget(*c);
        }
        n->html = e.value;
        break;
    case Edit::Op::Listen:
        n->listeners[e.name] = Element::Listening{e.handler, e.options};
        break;
    case Edit::Op::Unlisten:
        if (auto it = n->listeners.find(e.name); it != n->listeners.end()) {
            // Also drops the handler's coalescing state, so a move held for it is never sent.
            moves_.erase(it->second.handler);
            n->listeners.erase(it);
        }
        break;
    case Edit::Op::Insert: {
        Element* parent = node(e.parent);
        if (parent == nullptr || parent->is_text) {
            error(fmt::format("bad parent in «{}»", describe(e)));
            return;
        }
        Element* before = nullptr;
        // An anchor of 0 means appending at the end; otherwise the anchor must already be a child
        // of the parent and must not be the moved node.
        if (e.before != 0) {
            before = node(e.before);
            if (before == nullptr || before->parent != parent || before == n) {
                error(fmt::format("bad anchor in «{}»", describe(e)));
                return;
            }
        }
        // Walks up from the new parent; meeting the moved node means it would become its own
        // ancestor.
        for (Element* p = parent; p != nullptr; p = p->parent) {
            if (p == n) {
                error(fmt::format("cycle in «{}»", describe(e)));
                return;
            }
        }
        // Detaching before the position is looked up means moving a node within the same parent
        // cannot leave the anchor iterator stale.
        detach(*n);
        auto at = before == nullptr
                      ? parent->children.end()
                      : std::find(parent->children.begin(), parent->children.end(), before);
        parent->children.insert(at, n);
        n->parent = parent;
        break;
    }
    case Edit::Op::Remove:
        if (n == root_) {
            error("the container was removed");
            return;
        }
        detach(*n);
        forget(*n);
        break;
    }
}

namespace {
// Pre-order, so the find functions return matches in document order.
void walk(MemoryDocument::Element& e, const std::function<void(MemoryDocument::Element&)>& f) {
    f(e);
    for (auto* c : e.children) {
        walk(*c, f);
    }
}
} // namespace

MemoryDocument::Element* MemoryDocument::find_testid(std::string_view testid) {
    auto all = find_all_testid(testid);
    return all.empty() ? nullptr : all.front();
}

std::vector<MemoryDocument::Element*> MemoryDocument::find_all_testid(std::string_view testid) {
    std::vector<Element*> out;
    walk(*root_, [&](Element& e) {
        if (const auto* v = e.attr("data-testid"); v != nullptr && *v == testid) {
            out.push_back(&e);
        }
    });
    return out;
}

MemoryDocument::Element* MemoryDocument::find_tag(std::string_view tag) {
    auto all = find_all_tag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<MemoryDocument::Element*> MemoryDocument::find_all_tag(std::string_view tag) {
    std::vector<Element*> out;
    walk(*root_, [&](Element& e) {
        if (!e.is_text && e.tag == tag) {
            out.push_back(&e);
        }
    });
    return out;
}

std::string MemoryDocument::text_content(const Element& e) {
    if (e.is_text) {
        return e.text;
    }
    std::string out;
    for (const auto* c : e.children) {
        out += text_content(*c);
    }
    return out;
}

// Neither text nor attribute values are escaped; a div with id "a" holding the text "x" gives <div
// id="a">x</div>.
std::string MemoryDocument::html_of(const Element& e) {
    if (e.is_text) {
        return e.text;
    }
    std::string out = "<" + e.tag;
    for (const auto& [k, v] : e.attrs) {
        out += fmt::format(" {}=\"{}\"", k, v);
    }
    out += ">";
    out += e.html;
    for (const auto* c : e.children) {
        out += html_of(*c);
    }
    out += "</" + e.tag + ">";
    return out;
}

// The container's own tag is not part of the output, only its children.
std::string MemoryDocument::html() const {
    std::string out;
    for (const auto* c : root_->children) {
        out += html_of(*c);
    }
    return out;
}

MemoryDocument::Element* MemoryDocument::find_id(std::string_view id) {
    Element* found = nullptr;
    walk(*root_, [&](Element& e) {
        // Keeps the first match in document order, though the walk still visits the whole tree.
        if (const auto* v = e.attr("id"); found == nullptr && v != nullptr && *v == id) {
            found = &e;
        }
    });
    return found;
}

MemoryDocument::Element* MemoryDocument::capturing(std::int64_t pointer_id) {
    auto it = captures_.find(pointer_id);
    // A capture whose element has since been erased yields null.
    return it == captures_.end() ? nullptr : node(it->second);
}

// Answered sends only the moves whose last sent move is at or below the ack; All sends every held
// one. Each move sent gets a new number, so its handler waits again until a later batch answers
// it.
void MemoryDocument::send_held_moves(HeldMoves which) {
    for (auto& [handler, move] : moves_) {
        if (!move.held || (which == HeldMoves::Answered && move.sent > ack_)) {
            continue;
        }
        Event event = std::move(*move.held);
        move.held.reset();
        move.sent = ++seq_;
        deliver(handler, move.sent, event);
    }
}

void MemoryDocument::send(std::uint32_t handler, Element& target, const Event& event) {
    // A move sent as 3 while the ack is 2 makes the next move wait in held, and a newer move
    // replaces it; a batch with ack 3 then sends the newest.
    if (event.type == "pointermove") {
        auto& move = moves_[handler];
        if (move.sent > ack_) {
            move.held = event;
            return;
        }
        move.sent = ++seq_;
        deliver(handler, move.sent, event);
        return;
    }
    // A held move goes first: the program sees the pointer where it was before this event.
    send_held_moves(HeldMoves::All);
    const std::uint64_t seq = ++seq_;
    if (event.type == "input") {
        // Records the number so that a value the program writes before a batch answers this typing
        // stays pending.
        target.last_input = seq;
    }
    deliver(handler, seq, event);
}

MemoryDocument::Dispatched MemoryDocument::dispatch(Element& origin, Event event) {
    Dispatched result;
    Element* target = &origin;
    const bool pointer_event = event.type.starts_with("pointer");
    if (pointer_event) {
        if (Element* c = capturing(event.pointer_id)) {
            target = c;
        }
    }
    // The field's value (and for a checkbox or radio its checked state) fills in the event unless
    // the test set a value.
    if (!event.value && !target->is_text &&
        (target->tag == "input" || target->tag == "textarea" || target->tag == "select")) {
        event.value = target->value;
        if (const auto* type = target->attr("type");
            type != nullptr && (*type == "checkbox" || *type == "radio")) {
            event.checked = target->checked;
        }
    }
    if (event.type == "input") {
        target->editing = true;
    }
    // The path is fixed before any handler runs, as in the page.
    std::vector<std::uint32_t> ids;
    // Ids rather than pointers are kept, so that a node erased while the event travels is caught
    // by node(); the walk stops at the first one that is gone.
    for (Element* e = target; e != nullptr; e = e->parent) {
        ids.push_back(e->id);
    }
    for (auto id : ids) {
        Element* e = node(id);
        if (e == nullptr) {
            break;
        }
        auto it = e->listeners.find(event.type);
        if (it == e->listeners.end() || !hears(it->second.options, event)) {
            continue;
        }
        const auto opts = it->second.options;
        const auto handler = it->second.handler;
        // Capture starts only on a press of the primary button with some button held, and only if
        // the named element exists.
        if (!opts.capture_pointer.empty() && pointer_event && event.buttons != 0 &&
            event.button == 0) {
            if (Element* c = find_id(opts.capture_pointer)) {
                captures_[event.pointer_id] = c->id;
            }
        }
        if (!opts.focus.empty()) {
            if (Element* f = find_id(opts.focus)) {
                focus(*f);
            }
        }
        result.default_prevented = result.default_prevented || prevents_default(opts, event);
        ++result.handlers;
        send(handler, *target, event);
        // Recorded with seq_, the number send() just gave this event; if the listener's own
        // element has the focus it loses it now, which ends its editing.
        if (!opts.focus_when_answered.empty()) {
            if (focused_ == e) {
                blur();
            }
            focus_when_answered_.emplace(seq_, opts.focus_when_answered);
        }
        if (!opts.focus_if_lost.empty()) {
            focus_if_lost_.emplace(seq_, opts.focus_if_lost);
        }
        if (opts.stop_propagation) {
            break;
        }
    }
    // The capture ends with the press, after the event, and says so to the element that had it.
    if (event.type == "pointerup" || event.type == "pointercancel") {
        // The capture is erased before the recursive dispatch, so the lostpointercapture event,
        // which has no buttons, cannot start it again or loop.
        if (auto it = captures_.find(event.pointer_id); it != captures_.end()) {
            const auto holder = it->second;
            captures_.erase(it);
            if (Element* h = node(holder)) {
                Event lost = event;
                lost.type = "lostpointercapture";
                lost.buttons = 0;
                dispatch(*h, std::move(lost));
            }
        }
    }
    return result;
}
MemoryDocument::Dispatched MemoryDocument::click(Element& target) {
    // The checkbox toggles before dispatch, so the event carries the new checked state.
    if (const auto* type = target.attr("type");
        target.tag == "input" && type != nullptr && *type == "checkbox") {
        target.checked = !target.checked;
    }
    Event e;
    e.type = "click";
    return dispatch(target, std::move(e));
}

MemoryDocument::Dispatched MemoryDocument::input(Element& target, std::string value) {
    target.value = std::move(value);
    Event e;
    e.type = "input";
    return dispatch(target, std::move(e));
}

void MemoryDocument::type(Element& target, std::string_view chars) {
    // Each character adds to the field's current value, so a value shown between two characters is
    // the base for the next one.
    for (char c : chars) {
        input(target, target.value + c);
    }
}

MemoryDocument::Dispatched MemoryDocument::change(Element& target, std::string value) {
    target.value = std::move(value);
    Event e;
    e.type = "change";
    auto result = dispatch(target, std::move(e));
    // Editing ends after the handlers run; a pending value then shows if the batches have answered
    // the last input.
    end_editing(target);
    return result;
}

// Only the target's own listener hears it: nothing bubbles and no listener option is checked.
MemoryDocument::Dispatched MemoryDocument::resize(Element& target, Rect rect) {
    Dispatched result;
    auto it = target.listeners.find("resize");
    if (it == target.listeners.end()) {
        return result;
    }
    Event e;
    e.type = "resize";
    e.rect = rect;
    ++result.handlers;
    send(it->second.handler, target, e);
    return result;
}

Event MemoryDocument::pointer(std::string type, double x, double y, int buttons) {
    Event e;
    e.type = std::move(type);
    e.client_x = x;
    e.client_y = y;
    e.pointer_id = 1;
    e.buttons = buttons;
    return e;
}

Event MemoryDocument::keydown(std::string key, bool ctrl) {
    Event e;
    e.type = "keydown";
    e.key = std::move(key);
    e.ctrl = ctrl;
    return e;
}

void MemoryDocument::end_editing(Element& e) {
    e.editing = false;
    show_pending_value(e);
}

void MemoryDocument::show_pending_value(Element& e) {
    if (!e.pending_value) {
        return;
    }
    // A value waits while its latest input is unanswered or the field is focused and being typed
    // into; an input sent as 4 with ack 3 keeps it pending until a batch with ack 4 arrives.
    if (e.last_input > ack_ || (&e == focused_ && e.editing)) {
        pending_.insert(e.id);
        return;
    }
    e.value = std::move(*e.pending_value);
    e.pending_value.reset();
    pending_.erase(e.id);
}

void MemoryDocument::focus(Element& target) {
    // Focusing the element already focused keeps its editing state; any other target first blurs
    // the old one, ending that field's typing.
    if (focused_ == &target) {
        return;
    }
    blur();
    focused_ = &target;
}

void MemoryDocument::blur() {
    if (focused_ != nullptr) {
        Element* left = focused_;
        focused_ = nullptr;
        end_editing(*left);
    }
}

} // namespace ormelis::ui
