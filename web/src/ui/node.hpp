#pragma once

#include "ui/event.hpp"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace ormelis::ui {

class Scope;
class Node;

// An attribute as declared, in order. `value`, `checked`, `selected` and `disabled` are set as
// DOM properties, since the attribute only gives the initial state; for other names a boolean
// means present (empty value) or absent.
// A field declaring `value` shows what the program holds, sent again after each of its events;
// but while the user types in it (it has the focus and an input came since its last change),
// what the program declares waits and is written at change or blur. So a number field can be
// emptied or typed through a clamped value, and shows the model's value once left.
struct Attr {
    using Value = std::variant<std::string, bool>;
    std::string name;
    Value value;

    bool operator==(const Attr&) const = default;
};

bool is_property(std::string_view name);

// A component's function and props, type-erased. Two boxes match when they hold the same
// function; their props are then compared with ==.
class ComponentBox {
public:
    virtual ~ComponentBox() = default;
    virtual bool same_component(const ComponentBox& other) const = 0;
    virtual bool same_props(const ComponentBox& other) const = 0;
    virtual Node render(Scope& scope) const = 0;
};

// The virtual DOM: an element, a text, a component or a fragment (a list without a node of its
// own; the empty node is an empty fragment). Built with the functions below and chained setters.
class Node {
public:
    enum class Kind : unsigned char { Fragment, Element, Text, Component };

    Node() = default;

    Kind kind() const { return kind_; }
    const std::optional<std::string>& key() const { return key_; }
    const std::string& tag() const { return text_; }  // element
    const std::string& text() const { return text_; } // text
    const std::vector<Attr>& attrs() const { return attrs_; }
    std::vector<Attr>& attrs() { return attrs_; }
    const std::vector<Listener>& listeners() const { return listeners_; }
    std::vector<Listener>& listeners() { return listeners_; }
    // Shared, not copied: the node, the mounted tree and whoever made the text (a cache of page
    // previews) hold one text of megabytes between them.
    const std::shared_ptr<const std::string>& inner_html() const { return inner_html_; }
    const std::vector<Node>& children() const { return children_; }
    std::vector<Node>& children() { return children_; }
    const std::shared_ptr<const ComponentBox>& component() const { return component_; }

    Node key(std::string k) && {
        key_ = std::move(k);
        return std::move(*this);
    }
    Node attr(std::string name, std::string value) &&;
    Node attr(std::string name, const char* value) && {
        return std::move(*this).attr(std::move(name), std::string(value));
    }
    Node attr(std::string name, bool value) &&;
    Node cls(std::string value) && { return std::move(*this).attr("class", std::move(value)); }
    Node id(std::string value) && { return std::move(*this).attr("id", std::move(value)); }
    Node testid(std::string value) && {
        return std::move(*this).attr("data-testid", std::move(value));
    }
    Node style(std::string value) && { return std::move(*this).attr("style", std::move(value)); }
    Node on(std::string event, Handler handler, ListenerOptions options = {}) &&;
    // Raw HTML put in as the element's content (page previews): set again only when it changes.
    // Children are ignored on an element that has it.
    Node inner_html(std::string html) && {
        inner_html_ = std::make_shared<const std::string>(std::move(html));
        return std::move(*this);
    }
    Node inner_html(std::shared_ptr<const std::string> html) && {
        inner_html_ = std::move(html);
        return std::move(*this);
    }
    Node child(Node n) &&;
    template <class... N>
    Node children(N&&... n) && {
        (children_.push_back(std::forward<N>(n)), ...);
        return std::move(*this);
    }
    Node children(std::vector<Node> list) &&;
    Node text(std::string t) &&;

    // Deep comparison for children passed in props. Listeners cannot be compared, so nodes that
    // hold any compare unequal and the component receiving them renders again.
    bool operator==(const Node& other) const;

private:
    friend Node el(std::string tag);
    friend Node text(std::string t);
    friend Node fragment(std::vector<Node> children);
    template <class P>
    friend Node component(Node (*fn)(Scope&, const P&), P props);
    friend Node component(Node (*fn)(Scope&));

    Kind kind_ = Kind::Fragment;
    std::optional<std::string> key_;
    std::string text_;
    std::vector<Attr> attrs_;
    std::vector<Listener> listeners_;
    std::shared_ptr<const std::string> inner_html_;
    std::vector<Node> children_;
    std::shared_ptr<const ComponentBox> component_;
};

// Two raw HTML contents are the same when both are absent, or both hold the same text.
bool same_html(const std::shared_ptr<const std::string>& a,
               const std::shared_ptr<const std::string>& b);

Node el(std::string tag);
Node text(std::string t);
Node fragment(std::vector<Node> children);

template <class P>
class ComponentOf final : public ComponentBox {
public:
    using Fn = Node (*)(Scope&, const P&);
    ComponentOf(Fn fn, P props) : fn_(fn), props_(std::move(props)) {}

    bool same_component(const ComponentBox& other) const override {
        auto* o = dynamic_cast<const ComponentOf*>(&other);
        return o != nullptr && o->fn_ == fn_;
    }
    bool same_props(const ComponentBox& other) const override {
        auto* o = dynamic_cast<const ComponentOf*>(&other);
        return o != nullptr && o->props_ == props_;
    }
    Node render(Scope& scope) const override { return fn_(scope, props_); }

private:
    Fn fn_;
    P props_;
};

class PlainComponent final : public ComponentBox {
public:
    using Fn = Node (*)(Scope&);
    explicit PlainComponent(Fn fn) : fn_(fn) {}

    bool same_component(const ComponentBox& other) const override {
        auto* o = dynamic_cast<const PlainComponent*>(&other);
        return o != nullptr && o->fn_ == fn_;
    }
    bool same_props(const ComponentBox& other) const override { return same_component(other); }
    Node render(Scope& scope) const override;

private:
    Fn fn_;
};

// A component node: `fn` renders it with the props. A component whose props compare equal to
// the last ones is not rendered again unless its own state changed.
template <class P>
Node component(Node (*fn)(Scope&, const P&), P props) {
    Node n;
    n.kind_ = Node::Kind::Component;
    n.component_ = std::make_shared<const ComponentOf<P>>(fn, std::move(props));
    return n;
}

Node component(Node (*fn)(Scope&));

} // namespace ormelis::ui
