/*
 * Builds virtual DOM nodes and compares them. Factory functions make a node of a given kind, and
 * each rvalue setter appends to that node and moves it back out, so calls chain on a temporary.
 * Equality is deep, but a node holding listeners never compares equal. Component nodes match when
 * both boxes report the same function and equal props.
 */
#include "ui/node.hpp"

#include <algorithm>
#include <array>

namespace ormelis::ui {

bool is_property(std::string_view name) {
    // These names keep a boolean as a bool value; any other name treats a boolean as present or
    // absent.
    static constexpr std::array<std::string_view, 4> properties{"value", "checked", "selected",
                                                                "disabled"};
    return std::find(properties.begin(), properties.end(), name) != properties.end();
}

Node Node::attr(std::string name, std::string value) && {
    attrs_.push_back(Attr{std::move(name), std::move(value)});
    return std::move(*this);
}

Node Node::attr(std::string name, bool value) && {
    if (is_property(name)) {
        attrs_.push_back(Attr{std::move(name), value});
    } else if (value) {
        attrs_.push_back(Attr{std::move(name), std::string()});
    }
    return std::move(*this);
}

Node Node::on(std::string event, Handler handler, ListenerOptions options) && {
    listeners_.push_back(Listener{std::move(event), std::move(options), std::move(handler)});
    return std::move(*this);
}

Node Node::child(Node n) && {
    children_.push_back(std::move(n));
    return std::move(*this);
}

Node Node::children(std::vector<Node> list) && {
    // An empty list is taken whole instead of being moved element by element.
    if (children_.empty()) {
        children_ = std::move(list);
    } else {
        for (auto& n : list) {
            children_.push_back(std::move(n));
        }
    }
    return std::move(*this);
}

Node Node::text(std::string t) && {
    children_.push_back(ui::text(std::move(t)));
    return std::move(*this);
}

bool same_html(const std::shared_ptr<const std::string>& a,
               const std::shared_ptr<const std::string>& b) {
    // Equal when both pointers are the same (both null included), or both are non-null with equal
    // text; null and an empty string differ.
    return a == b || (a && b && *a == *b);
}

bool Node::operator==(const Node& other) const {
    if (kind_ != other.kind_ || key_ != other.key_ || text_ != other.text_ ||
        attrs_ != other.attrs_ || !same_html(inner_html_, other.inner_html_) ||
        children_ != other.children_) {
        return false;
    }
    // This holds even when a node is compared with itself.
    if (!listeners_.empty() || !other.listeners_.empty()) {
        return false;
    }
    // Non-component nodes have null boxes on both sides, so they match here.
    if (component_ == other.component_) {
        return true;
    }
    return component_ && other.component_ && component_->same_component(*other.component_) &&
           component_->same_props(*other.component_);
}

Node el(std::string tag) {
    Node n;
    n.kind_ = Node::Kind::Element;
    n.text_ = std::move(tag);
    return n;
}

Node text(std::string t) {
    Node n;
    n.kind_ = Node::Kind::Text;
    n.text_ = std::move(t);
    return n;
}

Node fragment(std::vector<Node> children) {
    // The kind stays at the default, Fragment.
    Node n;
    n.children_ = std::move(children);
    return n;
}

Node component(Node (*fn)(Scope&)) {
    Node n;
    n.kind_ = Node::Kind::Component;
    n.component_ = std::make_shared<const PlainComponent>(fn);
    return n;
}

Node PlainComponent::render(Scope& scope) const {
    return fn_(scope);
}

} // namespace ormelis::ui
