/*
 * Keeps the page's DOM as a tree of elements in memory, built by applying edit batches, and
 * records each malformed edit as an error string instead of failing. While holding, batches queue
 * until release applies them in arrival order. A dispatch carries an event from its target up
 * through the ancestors to the listeners for its type, all with one sequence number. An input
 * event stamps that number on its target, so value writes from older acknowledgements are skipped.
 */
#include "ui/memory_document.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <functional>

namespace ormelis::ui {

// Returns a pointer into attrs that stays valid only until the attribute list changes; null when
// no attribute has that name.
const std::string* MemoryDocument::Element::attr(std::string_view name) const {
    for (const auto& [k, v] : attrs) {
        if (k == name) {
            return &v;
        }
    }
    return nullptr;
}

// The container is stored under id 0, the id edits use for the mount point, and carries the
// attribute id="main".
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
    for (const auto& e : batch.edits) {
        apply_one(e, batch.ack);
    }
    batches_.push_back(std::move(batch));
}

void MemoryDocument::release() {
    // Held batches are moved out first so apply sees an empty queue. holding_ is cleared only for
    // the replay, so they are applied rather than queued again, and the earlier holding state then
    // returns.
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

// Erases children before the element itself, since erasing it destroys it along with its children
// list; callers detach first so the parent keeps no dangling pointer.
void MemoryDocument::forget(Element& e) {
    for (auto* c : e.children) {
        forget(*c);
    }
    nodes_.erase(e.id); // destroys e
}

void MemoryDocument::apply_one(const Edit& e, std::uint64_t ack) {
    using Op = Edit::Op;
    // A duplicate id is reported and the first node kept.
    if (e.op == Op::CreateElement || e.op == Op::CreateText) {
        if (nodes_.contains(e.id)) {
            error(fmt::format("node {} created twice", e.id));
            return;
        }
        auto n = std::make_unique<Element>();
        n->id = e.id;
        n->is_text = e.op == Op::CreateText;
        if (n->is_text) {
            n->text = e.value;
        } else {
            n->tag = e.name;
        }
        nodes_[e.id] = std::move(n);
        return;
    }
    // Every other operation needs its node to exist; an unknown id is reported with the edit's
    // description and the edit is skipped.
    Element* n = node(e.id);
    if (n == nullptr) {
        error(fmt::format("unknown node {} in «{}»", e.id, describe(e)));
        return;
    }
    switch (e.op) {
    case Op::CreateElement:
    case Op::CreateText:
        break;
    case Op::SetAttr: {
        auto it = std::find_if(n->attrs.begin(), n->attrs.end(),
                               [&](const auto& a) { return a.first == e.name; });
        if (it == n->attrs.end()) {
            n->attrs.emplace_back(e.name, e.value);
        } else {
            it->second = e.value;
        }
        break;
    }
    case Op::RemoveAttr:
        std::erase_if(n->attrs, [&](const auto& a) { return a.first == e.name; });
        break;
    case Op::SetProp:
        if (e.name == "value") {
            // Same rule as the page's applier: never overwrite typing that is still unanswered.
            if (n->last_input <= ack && n->value != e.value) {
                n->value = e.value;
            }
        } else if (e.name == "checked") {
            n->checked = e.flag;
        } else if (e.name == "selected") {
            n->selected = e.flag;
        } else if (e.name == "disabled") {
            n->disabled = e.flag;
        }
        break;
    case Op::SetText:
        n->text = e.value;
        break;
    case Op::SetHtml:
        // Iterates a copy, because detach erases each child from n->children.
        for (auto* c : std::vector<Element*>(n->children)) {
            detach(*c);
            forget(*c);
        }
        n->html = e.value;
        break;
    case Op::Listen:
        n->listeners[e.name] = Element::Listening{e.handler, e.options};
        break;
    case Op::Unlisten:
        n->listeners.erase(e.name);
        break;
    case Op::Insert: {
        Element* parent = node(e.parent);
        if (parent == nullptr || parent->is_text) {
            error(fmt::format("bad parent in «{}»", describe(e)));
            return;
        }
        Element* before = nullptr;
        if (e.before != 0) {
            before = node(e.before);
            // The anchor must already be a child of the parent and must not be the node itself.
            if (before == nullptr || before->parent != parent || before == n) {
                error(fmt::format("bad anchor in «{}»", describe(e)));
                return;
            }
        }
        // Walking up from the parent meets the node when the parent is the node or lies inside it,
        // which would turn the tree into a loop.
        for (Element* p = parent; p != nullptr; p = p->parent) {
            if (p == n) {
                error(fmt::format("cycle in «{}»", describe(e)));
                return;
            }
        }
        // Detaching before looking up the anchor keeps the iterator valid when the node moves
        // within the same parent.
        detach(*n);
        auto at = before == nullptr
                      ? parent->children.end()
                      : std::find(parent->children.begin(), parent->children.end(), before);
        parent->children.insert(at, n);
        n->parent = parent;
        break;
    }
    case Op::Remove:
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
// Pre-order: an element comes before its children, and children keep their order, so the first
// match is the first in document order.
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

// Concatenates the subtree's text nodes; html set by SetHtml is not included.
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

// Values are written as stored, without escaping, and the inner html comes before any child
// element.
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

std::string MemoryDocument::html() const {
    std::string out;
    for (const auto* c : root_->children) {
        out += html_of(*c);
    }
    return out;
}

MemoryDocument::Dispatched MemoryDocument::dispatch(Element& target, Event event) {
    Dispatched result;
    const std::uint64_t seq = ++seq_;
    // Form controls without a given value report their current one, and checkboxes and radios also
    // report their checked state.
    if (!event.value && !target.is_text &&
        (target.tag == "input" || target.tag == "textarea" || target.tag == "select")) {
        event.value = target.value;
        if (const auto* type = target.attr("type");
            type != nullptr && (*type == "checkbox" || *type == "radio")) {
            event.checked = target.checked;
        }
    }
    if (event.type == "input") {
        target.last_input = seq;
    }
    // The path is fixed before any handler runs, as in the page.
    std::vector<Element*> path;
    for (Element* e = &target; e != nullptr; e = e->parent) {
        path.push_back(e);
    }
    // Each element is looked up again by id as it is reached, and propagation stops at the first
    // one no longer in the document.
    std::vector<std::uint32_t> ids;
    for (auto* e : path) {
        ids.push_back(e->id);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Element* e = node(ids[i]);
        if (e == nullptr) {
            break;
        }
        auto it = e->listeners.find(event.type);
        if (it == e->listeners.end()) {
            continue;
        }
        const auto& opts = it->second.options;
        if (!opts.keys.empty() &&
            std::find(opts.keys.begin(), opts.keys.end(), event.key) == opts.keys.end()) {
            continue;
        }
        // A prevent_default anywhere along the path marks the whole dispatch as prevented;
        // handlers counts only the listeners actually reached.
        result.default_prevented = result.default_prevented || opts.prevent_default;
        ++result.handlers;
        deliver(it->second.handler, seq, event);
        if (opts.stop_propagation) {
            break;
        }
    }
    return result;
}

// The checkbox is toggled before dispatch, so its click event reports the new checked state.
MemoryDocument::Dispatched MemoryDocument::click(Element& target) {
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

// One input event per character, each carrying the value so far: "ab" typed into an empty field
// gives inputs "a", then "ab".
void MemoryDocument::type(Element& target, std::string_view chars) {
    for (char c : chars) {
        input(target, target.value + c);
    }
}

MemoryDocument::Dispatched MemoryDocument::change(Element& target, std::string value) {
    target.value = std::move(value);
    Event e;
    e.type = "change";
    return dispatch(target, std::move(e));
}

} // namespace ormelis::ui
