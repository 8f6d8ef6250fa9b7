// Mounting and diffing the tree. Children are matched by key (or, unkeyed, by order) and type;
// duplicate keys are told apart by their occurrence. Matched nodes keep their DOM node; only
// those outside a longest increasing run of old positions move, so swapping two neighbours is
// one move. Children are placed from last to first, each before the one that follows it, which
// is always already in place.

#include "ui/fiber.hpp"
#include "ui/renderer.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace ormelis::ui {

namespace {

using Kind = Node::Kind;

// Kinds must match first. An element then matches only an element with the same tag, which the
// fiber keeps in text. A component matches only when its component reports it as the same one.
// Text and fragment fibers match any node of their kind, whatever the content.
bool same_type(const Fiber& f, const Node& n) {
    if (f.kind != n.kind()) {
        return false;
    }
    switch (n.kind()) {
    case Kind::Element:
        return f.text == n.tag();
    case Kind::Component:
        return f.component->same_component(*n.component());
    case Kind::Text:
    case Kind::Fragment:
        return true;
    }
    return false;
}

// Gathers, in order, the top-level DOM ids a fiber stands for. An element or a text node is one
// id, its own children staying inside it. A fragment or component contributes its children's ids,
// flattened. insert_fiber and remove_fiber act on exactly these ids.
void collect_dom(const Fiber& f, std::vector<std::uint32_t>& out) {
    if (f.kind == Kind::Element || f.kind == Kind::Text) {
        out.push_back(f.dom);
        return;
    }
    for (const auto& c : f.children) {
        collect_dom(*c, out);
    }
}

// Gives the first DOM node a fiber places, used as an anchor to insert before. It is 0 when a
// fragment or component renders nothing, and callers then keep their previous anchor.
std::uint32_t first_dom(const Fiber& f) {
    if (f.kind == Kind::Element || f.kind == Kind::Text) {
        return f.dom;
    }
    for (const auto& c : f.children) {
        if (auto d = first_dom(*c)) {
            return d;
        }
    }
    return 0;
}

// Marks the positions of `seq` (entries < 0 ignored) that form one longest strictly increasing
// subsequence: those nodes stay, the others move.
std::vector<bool> longest_increasing(const std::vector<std::ptrdiff_t>& seq) {
    std::vector<bool> keep(seq.size(), false);
    std::vector<std::size_t> tails; // positions in seq
    std::vector<std::ptrdiff_t> prev(seq.size(), -1);
    // tails[k] holds the position whose value ends the smallest-valued increasing run of length k
    // + 1 found so far. tails stays sorted by value, so lower_bound finds the run that seq[i]
    // extends or improves.
    for (std::size_t i = 0; i < seq.size(); ++i) {
        if (seq[i] < 0) {
            continue;
        }
        // With a strict < comparison, an equal value replaces a tail instead of extending the run,
        // which keeps the run strictly increasing.
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](std::size_t p, std::ptrdiff_t v) { return seq[p] < v; });
        if (it != tails.begin()) {
            // prev links each entry to the end of the shorter run it extends, so the longest run
            // can be walked back from its last position.
            prev[i] = static_cast<std::ptrdiff_t>(*(it - 1));
        }
        if (it == tails.end()) {
            tails.push_back(i);
        } else {
            *it = i;
        }
    }
    if (!tails.empty()) {
        // Example: for seq = {2, 0, 1, -1, 3}, tails ends as positions {1, 2, 4}, with prev[4] = 2
        // and prev[2] = 1. Positions 1, 2 and 4 stay, position 0 moves, and position 3 (new) is
        // left unmarked.
        for (auto p = static_cast<std::ptrdiff_t>(tails.back()); p >= 0; p = prev[p]) {
            keep[p] = true;
        }
    }
    return keep;
}

std::string_view name_of(const Attr& a) {
    return a.name;
}

// nullptr means the name is absent. patch_element reads that as a newly added attribute when it
// searches the old list, and as a removed one when it searches the new list.
const Attr* find_attr(const std::vector<Attr>& attrs, std::string_view name) {
    // The last declaration wins, as it does in the page.
    for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

} // namespace

// Starts reading hooks from the first index again. The dirty flag and the renderer's dirty_ entry
// are cleared before rendering, so a mark set during the render call survives it. Tracking points
// at the scope's render observer only for the render call itself; the inner block ends it before
// the return.
Node Renderer::render_scope(Scope& s) {
    s.next_hook_ = 0;
    s.dirty_ = false;
    dirty_.erase(&s);
    ++s.render_observer_->epoch;
    ++render_count_;
    Node out;
    {
        Tracking tracking(s.render_observer_.get());
        out = s.fiber_->component->render(s);
    }
    return out;
}

// A property becomes SetProp. "value" carries its string, or an empty string for a bool. Any other
// property carries a flag: a string counts as true unless it is exactly "false", so
// checked="false" sends false and checked="" sends true. A plain attribute becomes SetAttr with
// its string, or an empty string for a bool.
void Renderer::emit_attr(const Fiber& f, const Attr& a) {
    Edit e;
    e.id = f.dom;
    e.name = a.name;
    if (is_property(a.name)) {
        e.op = Edit::Op::SetProp;
        if (a.name == "value") {
            e.value = std::holds_alternative<std::string>(a.value) ? std::get<std::string>(a.value)
                                                                   : std::string();
        } else {
            e.flag = std::holds_alternative<bool>(a.value)
                         ? std::get<bool>(a.value)
                         : std::get<std::string>(a.value) != "false";
        }
    } else {
        e.op = Edit::Op::SetAttr;
        e.value = std::holds_alternative<std::string>(a.value) ? std::get<std::string>(a.value)
                                                               : std::string();
    }
    edits_.push_back(std::move(e));
}

// A property is set back rather than removed: "value" becomes the empty string, and any other
// property becomes false.
void Renderer::emit_unset(const Fiber& f, const Attr& a) {
    if (is_property(a.name)) {
        Attr cleared{a.name, a.name == "value" ? Attr::Value(std::string()) : Attr::Value(false)};
        emit_attr(f, cleared);
        return;
    }
    Edit e;
    e.op = Edit::Op::RemoveAttr;
    e.id = f.dom;
    e.name = a.name;
    edits_.push_back(std::move(e));
}

void Renderer::listen(Fiber& f, Listener& l) {
    // Handler ids only grow, and handlers_ maps each one to the function and its fiber. The id
    // travels in the Listen edit and is kept in f.listeners for a later patch, dispose or replay.
    // The event name, options and handler are moved out of l.
    auto id = ++next_handler_;
    handlers_[id] = HandlerEntry{std::move(l.handler), &f};
    Edit e;
    e.op = Edit::Op::Listen;
    e.id = f.dom;
    e.name = l.event;
    e.handler = id;
    e.options = l.options;
    edits_.push_back(e);
    f.listeners.push_back(MountedListener{std::move(l.event), std::move(l.options), id});
}

// Records the element by DOM id in controlled_ when its current attrs include value or checked,
// and drops any earlier record otherwise, so the map follows each create and patch.
void Renderer::track_controlled(Fiber& f) {
    bool controlled = std::any_of(f.attrs.begin(), f.attrs.end(), [](const Attr& a) {
        return a.name == "value" || a.name == "checked";
    });
    if (controlled) {
        controlled_[f.dom] = &f;
    } else {
        controlled_.erase(f.dom);
    }
}

// Builds the fiber and emits the edits that make its DOM nodes, but leaves the insertion of its
// own top nodes to the caller through insert_fiber. Children of an element are appended into it,
// in order, with anchor 0. The node's attrs and listeners are moved out, so the node is spent
// afterwards.
std::unique_ptr<Fiber> Renderer::create(Node& node, Fiber* parent, Scope* owner) {
    auto f = std::make_unique<Fiber>();
    f->kind = node.kind();
    f->key = node.key();
    f->parent = parent;
    switch (node.kind()) {
    case Kind::Text: {
        f->dom = ++next_dom_;
        f->text = node.text();
        Edit e;
        e.op = Edit::Op::CreateText;
        e.id = f->dom;
        e.value = f->text;
        edits_.push_back(std::move(e));
        break;
    }
    case Kind::Element: {
        f->dom = ++next_dom_;
        f->text = node.tag();
        Edit e;
        e.op = Edit::Op::CreateElement;
        e.id = f->dom;
        e.name = f->text;
        edits_.push_back(std::move(e));
        f->attrs = std::move(node.attrs());
        for (const auto& a : f->attrs) {
            if (!is_property(a.name)) {
                emit_attr(*f, a);
            }
        }
        for (auto& l : node.listeners()) {
            listen(*f, l);
        }
        if (node.inner_html()) {
            f->html = node.inner_html();
            Edit h;
            h.op = Edit::Op::SetHtml;
            h.id = f->dom;
            h.value = *f->html;
            edits_.push_back(std::move(h));
        } else {
            auto& kids = node.children();
            f->children.reserve(kids.size());
            for (std::size_t i = 0; i < kids.size(); ++i) {
                // owner passes unchanged through elements and fragments; only a component's child
                // gets a new owner, the component's own scope.
                auto c = create(kids[i], f.get(), owner);
                c->index = i;
                insert_fiber(*c, f->dom, 0);
                f->children.push_back(std::move(c));
            }
        }
        // After the children: a select's value needs its options.
        for (const auto& a : f->attrs) {
            if (is_property(a.name)) {
                emit_attr(*f, a);
            }
        }
        track_controlled(*f);
        break;
    }
    // A fragment has no DOM node of its own. Its children are created but not inserted here;
    // collect_dom later hands their nodes to whoever inserts the fragment.
    case Kind::Fragment: {
        auto& kids = node.children();
        f->children.reserve(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            auto c = create(kids[i], f.get(), owner);
            c->index = i;
            f->children.push_back(std::move(c));
        }
        break;
    }
    case Kind::Component: {
        f->component = node.component();
        f->scope = std::make_unique<Scope>(*this, owner);
        // Set before rendering, since render_scope reaches the component through s.fiber_.
        f->scope->fiber_ = f.get();
        Node out = render_scope(*f->scope);
        auto c = create(out, f.get(), f->scope.get());
        // A component fiber always has one child, the tree its render returned, at index 0.
        c->index = 0;
        f->children.push_back(std::move(c));
        break;
    }
    }
    return f;
}

// Updates a fiber in place to match a node that diff_children has already found to be of the same
// type. dom_parent and anchor matter only for fragments and components, whose children sit
// directly in the surrounding element before anchor.
void Renderer::patch(Fiber& f, Node& n, std::uint32_t dom_parent, std::uint32_t anchor,
                     Scope* owner) {
    f.key = n.key();
    switch (n.kind()) {
    case Kind::Text:
        if (f.text != n.text()) {
            f.text = n.text();
            Edit e;
            e.op = Edit::Op::SetText;
            e.id = f.dom;
            e.value = f.text;
            edits_.push_back(std::move(e));
        }
        break;
    case Kind::Element:
        patch_element(f, n, owner);
        break;
    case Kind::Fragment:
        diff_children(f, n.children(), dom_parent, anchor, owner);
        break;
    case Kind::Component: {
        Scope& s = *f.scope;
        // A component renders again only when its scope is dirty or its props differ. Otherwise
        // its whole subtree is left untouched, and the new node's component is not kept.
        if (!s.dirty_ && f.component->same_props(*n.component())) {
            return;
        }
        f.component = n.component();
        // The output is wrapped as a one-child list so that diff_children can replace the child
        // when the root's key or type changes.
        std::vector<Node> one;
        one.push_back(render_scope(s));
        diff_children(f, one, dom_parent, anchor, &s);
        break;
    }
    }
}

void Renderer::patch_element(Fiber& f, Node& n, Scope* owner) {
    // f.attrs holds the previous render's attributes until the very end, so both attribute passes
    // compare against the old values. Comparison uses the whole value, so a switch between bool
    // and string also counts as a change.
    auto& next = n.attrs();
    // Attributes first, in declared order; properties after the children.
    for (const auto& a : next) {
        if (is_property(a.name)) {
            continue;
        }
        const Attr* old = find_attr(f.attrs, a.name);
        if (old == nullptr || old->value != a.value) {
            emit_attr(f, a);
        }
    }
    for (const auto& a : f.attrs) {
        if (!is_property(a.name) && find_attr(next, name_of(a)) == nullptr) {
            emit_unset(f, a);
        }
    }

    // Listeners: one per event name. The same event with the same options keeps its handler id
    // and only swaps the function, which costs no edit.
    auto& wanted = n.listeners();
    // kept gathers the surviving listeners in the new order. Whatever is still in f.listeners
    // after the loop is a listener the new node no longer has.
    std::vector<MountedListener> kept;
    kept.reserve(wanted.size());
    for (auto& l : wanted) {
        auto old = std::find_if(f.listeners.begin(), f.listeners.end(),
                                [&](const MountedListener& m) { return m.event == l.event; });
        if (old != f.listeners.end() && old->options == l.options) {
            handlers_[old->handler].fn = std::move(l.handler);
            kept.push_back(*old);
            f.listeners.erase(old);
            continue;
        }
        // Same event with different options: the old id leaves handlers_ and a fresh Listen edit
        // follows. No Unlisten is emitted for the old id here.
        if (old != f.listeners.end()) {
            handlers_.erase(old->handler);
            f.listeners.erase(old);
        }
        // listen() appends to f.listeners: move the result over to `kept`.
        listen(f, l);
        kept.push_back(f.listeners.back());
        f.listeners.pop_back();
    }
    // Each event the node dropped gets an Unlisten by name, and its id leaves handlers_.
    for (const auto& gone : f.listeners) {
        handlers_.erase(gone.handler);
        Edit e;
        e.op = Edit::Op::Unlisten;
        e.id = f.dom;
        e.name = gone.event;
        edits_.push_back(std::move(e));
    }
    f.listeners = std::move(kept);

    if (n.inner_html()) {
        // Child fibers give way to inner HTML: they are disposed, releasing handlers, controlled
        // entries and scopes, and no Remove edits are sent for them. Unchanged HTML emits no edit.
        for (auto& c : f.children) {
            dispose(*c);
        }
        f.children.clear();
        if (!same_html(f.html, n.inner_html())) {
            f.html = n.inner_html();
            Edit e;
            e.op = Edit::Op::SetHtml;
            e.id = f.dom;
            e.value = *f.html;
            edits_.push_back(std::move(e));
        }
    } else {
        // Leaving HTML mode: a SetHtml edit with no value set is emitted before the children are
        // diffed in.
        if (f.html) {
            f.html.reset();
            Edit e;
            e.op = Edit::Op::SetHtml;
            e.id = f.dom;
            edits_.push_back(std::move(e));
        }
        // An element's children go into the element itself, with anchor 0 meaning its end.
        diff_children(f, n.children(), f.dom, 0, owner);
    }

    for (const auto& a : next) {
        if (!is_property(a.name)) {
            continue;
        }
        const Attr* old = find_attr(f.attrs, a.name);
        if (old == nullptr || old->value != a.value) {
            emit_attr(f, a);
        }
    }
    for (const auto& a : f.attrs) {
        if (is_property(a.name) && find_attr(next, name_of(a)) == nullptr) {
            emit_unset(f, a);
        }
    }
    f.attrs = std::move(next);
    track_controlled(f);
}

void Renderer::diff_children(Fiber& parent, std::vector<Node>& nodes, std::uint32_t dom_parent,
                             std::uint32_t anchor, Scope* owner) {
    // The old children are taken out of parent first. Each one is then either reused or removed,
    // and the result is written back to parent.children by new index.
    auto old = std::move(parent.children);
    parent.children.clear();
    const std::size_t n = nodes.size();
    const std::size_t m = old.size();

    // The common case: same keys and types in the same places. Nothing moves.
    bool aligned = n == m;
    for (std::size_t i = 0; aligned && i < n; ++i) {
        aligned = old[i]->key == nodes[i].key() && same_type(*old[i], nodes[i]);
    }
    if (aligned) {
        std::uint32_t next_anchor = anchor;
        // Going from last to first, a child whose first_dom is 0 leaves the anchor unchanged for
        // the child before it.
        for (std::size_t i = n; i-- > 0;) {
            patch(*old[i], nodes[i], dom_parent, next_anchor, owner);
            if (auto d = first_dom(*old[i])) {
                next_anchor = d;
            }
        }
        parent.children = std::move(old);
        return;
    }

    // Old positions by key, in order, so that the k-th occurrence of a key matches the k-th.
    // Unkeyed children share one list and so match in order.
    struct Slots {
        std::vector<std::size_t> positions;
        std::size_t taken = 0;
    };
    std::unordered_map<std::string, Slots> by_key;
    by_key.reserve(m);
    // The prefix keeps keyed and unkeyed children apart: no key gives "u", while the key "u" gives
    // "ku", so no key can collide with the absence of one.
    auto key_text = [](const std::optional<std::string>& k) {
        return k ? "k" + *k : std::string("u");
    };
    for (std::size_t i = 0; i < m; ++i) {
        by_key[key_text(old[i]->key)].positions.push_back(i);
    }
    std::vector<std::ptrdiff_t> source(n, -1);
    std::vector<bool> used(m, false);
    for (std::size_t j = 0; j < n; ++j) {
        auto it = by_key.find(key_text(nodes[j].key()));
        // No old child is left under this key, so the node will be created fresh.
        if (it == by_key.end() || it->second.taken == it->second.positions.size()) {
            continue;
        }
        // The slot is used up even when the types differ: that old child is then removed, this
        // node is created, and the key's next occurrence moves on to the next slot.
        auto i = it->second.positions[it->second.taken++];
        if (same_type(*old[i], nodes[j])) {
            source[j] = static_cast<std::ptrdiff_t>(i);
            used[i] = true;
        }
    }

    // Unmatched old children are removed, with their Remove edits and disposal, before anything is
    // inserted.
    for (std::size_t i = 0; i < m; ++i) {
        if (!used[i]) {
            remove_fiber(std::move(old[i]));
        }
    }

    // Only matched children outside the longest increasing run of old positions get an Insert. For
    // old order A B C and new order B C A, source is {1, 2, 0}: B and C stay, and only A is
    // inserted, before the outer anchor.
    auto stays = longest_increasing(source);
    std::vector<std::unique_ptr<Fiber>> placed(n);
    std::uint32_t next_anchor = anchor;
    for (std::size_t j = n; j-- > 0;) {
        std::unique_ptr<Fiber> f;
        if (source[j] < 0) {
            f = create(nodes[j], &parent, owner);
            // A new child is inserted whole, since create leaves its top nodes uninserted.
            insert_fiber(*f, dom_parent, next_anchor);
        } else {
            f = std::move(old[static_cast<std::size_t>(source[j])]);
            if (!stays[j]) {
                // A moved child is inserted as a whole before next_anchor and then patched in its
                // new place.
                insert_fiber(*f, dom_parent, next_anchor);
            }
            patch(*f, nodes[j], dom_parent, next_anchor, owner);
        }
        // Reset for every child, kept ones included, because next_dom_after later walks parent and
        // index.
        f->parent = &parent;
        f->index = j;
        if (auto d = first_dom(*f)) {
            next_anchor = d;
        }
        placed[j] = std::move(f);
    }
    parent.children = std::move(placed);
}

void Renderer::insert_fiber(Fiber& f, std::uint32_t dom_parent, std::uint32_t before) {
    // Each top node is inserted before the same anchor, so the nodes end up in their order just
    // before it. diff_children also uses this to express a move of nodes already in the page.
    std::vector<std::uint32_t> nodes;
    collect_dom(f, nodes);
    for (auto id : nodes) {
        Edit e;
        e.op = Edit::Op::Insert;
        e.id = id;
        e.parent = dom_parent;
        e.before = before;
        edits_.push_back(std::move(e));
    }
}

void Renderer::remove_fiber(std::unique_ptr<Fiber> f) {
    // Only the top DOM nodes get Remove edits. dispose then walks the whole fiber subtree, and the
    // fiber is freed when f goes out of scope at return.
    std::vector<std::uint32_t> nodes;
    collect_dom(*f, nodes);
    for (auto id : nodes) {
        Edit e;
        e.op = Edit::Op::Remove;
        e.id = id;
        edits_.push_back(std::move(e));
    }
    dispose(*f);
}

void Renderer::dispose(Fiber& f) {
    // Depth-first, children before the fiber itself. A scope also leaves dirty_, so it is no
    // longer listed as dirty once disposed.
    for (auto& c : f.children) {
        dispose(*c);
    }
    for (const auto& l : f.listeners) {
        handlers_.erase(l.handler);
    }
    if (f.kind == Kind::Element) {
        controlled_.erase(f.dom);
    }
    if (f.scope) {
        dirty_.erase(f.scope.get());
        f.scope->dispose();
    }
}

void Renderer::rerender(Scope& s) {
    // Renders one component again by itself. Its place in the page is found by walking up: the
    // next DOM node after it becomes the anchor, and the nearest element ancestor becomes the
    // parent. The output is then diffed as its single child.
    Fiber& f = *s.fiber_;
    auto anchor = next_dom_after(f);
    auto dom_parent = dom_parent_of(f);
    std::vector<Node> one;
    one.push_back(render_scope(s));
    diff_children(f, one, dom_parent, anchor, &s);
}

std::uint32_t Renderer::next_dom_after(const Fiber& f) const {
    // Searches later siblings first, then climbs and searches the parent's later siblings. The
    // climb stops at an element parent, because anything after that element lies outside it. For a
    // component inside a fragment inside an element, the component's later siblings are searched,
    // then the fragment's, then the search ends. 0 means the end of the DOM parent.
    for (const Fiber* c = &f; c->parent != nullptr; c = c->parent) {
        const Fiber* p = c->parent;
        for (std::size_t i = c->index + 1; i < p->children.size(); ++i) {
            if (auto d = first_dom(*p->children[i])) {
                return d;
            }
        }
        if (p->kind == Kind::Element) {
            return 0;
        }
    }
    return 0;
}

std::uint32_t Renderer::dom_parent_of(const Fiber& f) const {
    // Returns 0 when no element lies above, at the root.
    for (const Fiber* p = f.parent; p != nullptr; p = p->parent) {
        if (p->kind == Kind::Element) {
            return p->dom;
        }
    }
    return 0;
}

void Renderer::replay(Fiber& f, std::uint32_t dom_parent) {
    // Emits the whole existing tree again from the fibers, reusing their DOM ids, handler ids,
    // text, attrs and HTML, without rendering or diffing anything. An element follows create's
    // order: attributes, listeners, HTML, children, then properties.
    switch (f.kind) {
    case Kind::Text: {
        Edit e;
        e.op = Edit::Op::CreateText;
        e.id = f.dom;
        e.value = f.text;
        edits_.push_back(std::move(e));
        insert_fiber(f, dom_parent, 0);
        break;
    }
    case Kind::Element: {
        Edit e;
        e.op = Edit::Op::CreateElement;
        e.id = f.dom;
        e.name = f.text;
        edits_.push_back(std::move(e));
        for (const auto& a : f.attrs) {
            if (!is_property(a.name)) {
                emit_attr(f, a);
            }
        }
        for (const auto& l : f.listeners) {
            Edit le;
            le.op = Edit::Op::Listen;
            le.id = f.dom;
            le.name = l.event;
            le.handler = l.handler;
            le.options = l.options;
            edits_.push_back(std::move(le));
        }
        if (f.html) {
            Edit h;
            h.op = Edit::Op::SetHtml;
            h.id = f.dom;
            h.value = *f.html;
            edits_.push_back(std::move(h));
        }
        for (auto& c : f.children) {
            replay(*c, f.dom);
        }
        for (const auto& a : f.attrs) {
            if (is_property(a.name)) {
                emit_attr(f, a);
            }
        }
        // The element is appended to its DOM parent with anchor 0 only after its children are
        // inside it.
        insert_fiber(f, dom_parent, 0);
        break;
    }
    case Kind::Fragment:
    // Fragments and components have no node of their own, so their children are appended straight
    // to the enclosing DOM parent.
    case Kind::Component:
        for (auto& c : f.children) {
            replay(*c, dom_parent);
        }
        break;
    }
}

} // namespace ormelis::ui
