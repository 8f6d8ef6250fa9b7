#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::ui {

struct MountedListener {
    std::string event;
    ListenerOptions options;
    std::uint32_t handler = 0;
};

// One mounted node of the tree: what was last rendered there, and the DOM node that shows it.
// Fragments and components own no DOM node; their children's nodes sit in the nearest element.
struct Fiber {
    Node::Kind kind = Node::Kind::Fragment;
    std::optional<std::string> key;
    Fiber* parent = nullptr;
    std::size_t index = 0; // among the parent's children

    std::string text; // the tag of an element, the text of a text node
    std::uint32_t dom = 0;
    std::vector<Attr> attrs;
    std::vector<MountedListener> listeners;
    std::shared_ptr<const std::string> html;

    std::shared_ptr<const ComponentBox> component;
    std::unique_ptr<Scope> scope;

    std::vector<std::unique_ptr<Fiber>> children;
};

} // namespace ormelis::ui
