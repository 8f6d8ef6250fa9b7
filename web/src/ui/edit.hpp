#pragma once

#include "ui/event.hpp"

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ormelis::ui {

// One change to the page's DOM. Nodes are named by ids that the renderer hands out; id 0 is the
// container the tree is mounted in. The page applies a batch of these in order.
struct Edit {
    enum class Op : unsigned char {
        CreateElement, // id, name = tag
        CreateText,    // id, value = text
        SetAttr,       // id, name, value
        RemoveAttr,    // id, name
        SetProp,       // id, name, value (value) or flag (checked, selected, disabled)
        SetText,       // id, value
        SetHtml,       // id, value = inner HTML
        Listen,        // id, name = event, handler, options
        Unlisten,      // id, name = event
        Insert,        // id into parent before `before` (0: at the end); also moves a placed node
        Remove,        // id, with its subtree
    };

    Op op{};
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    std::uint32_t before = 0;
    std::uint32_t handler = 0;
    std::string name;
    std::string value;
    bool flag = false;
    ListenerOptions options;

    bool operator==(const Edit&) const = default;
};

// The edits of one render pass. `ack` is the sequence number of the last page event handled
// before the pass: the page uses it to tell whether typed input or a pointer move is still
// unanswered. A pass that follows a pointer move is sent even without edits, as the answer the
// page waits for before it sends the next move.
struct EditBatch {
    std::uint64_t ack = 0;
    std::vector<Edit> edits;
};

// A short readable form for tests and logs, e.g. "insert 4 into 1 before 7".
std::string describe(const Edit& edit);
std::vector<std::string> describe(const std::vector<Edit>& edits);

// The batch as the page's applier reads it: [ack, [[op, ...], ...]]. The second form takes the
// texts over instead of copying them: a batch of page previews carries megabytes of HTML.
nlohmann::json to_json(const EditBatch& batch);
nlohmann::json to_json(EditBatch&& batch);

// An event as the page sends it: {"h": handler, "s": sequence, "t": type, ...}.
struct PageEvent {
    std::uint32_t handler = 0;
    std::uint64_t seq = 0;
    Event event;
};
std::expected<PageEvent, std::string> event_from_json(const nlohmann::json& value);

} // namespace ormelis::ui
