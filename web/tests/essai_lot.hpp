/*
 * Turns a batch back into a ui::EditBatch in one pass: the outer array gives the acknowledgement
 * and the edit list, each edit's code picks its Edit::Op, and the op decides which positions fill
 * which fields. A wrong outer shape, a wrong edit head or an unknown code fails the whole batch
 * with a message naming the cause. A missing or mistyped field past the head only leaves an empty
 * string or 0.
 */
#pragma once

// The edit batch read back from the JSON the page's applier reads: the program only writes it,
// the tests read it to check what was written.
#include "ui/edit.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ormelis::essai {

// Fills a Listen edit's optional extras from the object at its position 5; anything but an object
// leaves the options unchanged.
inline void read_listener_extras(const nlohmann::json& more, ui::ListenerOptions& o) {
    using ui::KeyRule;
    if (!more.is_object()) {
        return;
    }
    if (auto k = more.find("k"); k != more.end() && k->is_array()) {
        for (const auto& r : *k) {
            // A key rule whose triple is malformed is skipped, not failed, so the other rules
            // still load.
            if (!r.is_array() || r.size() != 3 || !r[0].is_string()) {
                continue;
            }
            KeyRule rule;
            rule.key = r[0].get<std::string>();
            // Only the number 1 selects ControlOrMeta or Prevent; 0, any other number or null
            // keeps Any or Keep.
            rule.held = r[1] == 1 ? KeyRule::Held::ControlOrMeta : KeyRule::Held::Any;
            rule.on_default = r[2] == 1 ? KeyRule::Default::Prevent : KeyRule::Default::Keep;
            o.key_rules.push_back(std::move(rule));
        }
    }
    if (auto c = more.find("c"); c != more.end() && c->is_string()) {
        o.capture_pointer = c->get<std::string>();
    }
    if (auto f = more.find("f"); f != more.end() && f->is_string()) {
        o.focus = f->get<std::string>();
    }
    if (auto w = more.find("w"); w != more.end() && w->is_string()) {
        o.focus_when_answered = w->get<std::string>();
    }
}

inline std::expected<ui::EditBatch, std::string> batch_from_json(const nlohmann::json& value) {
    using ui::Edit;
    using Op = Edit::Op;
    // The page's applier's codes, in the order of Edit::Op.
    constexpr std::array<std::string_view, 11> codes{"e", "t", "a", "r", "p", "x",
                                                     "h", "l", "u", "i", "d"};
    auto fail = [](std::string_view why) {
        return std::unexpected(fmt::format("lot de modifications illisible : {}", why));
    };
    // The batch must be exactly [ack, [edits…]], with ack an unsigned number; [3, []] gives ack 3
    // and no edits.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() ||
        !value[1].is_array()) {
        return fail("forme");
    }
    ui::EditBatch batch;
    batch.ack = value[0].get<std::uint64_t>();
    for (const auto& item : value[1]) {
        if (!item.is_array() || item.size() < 2 || !item[0].is_string() ||
            !item[1].is_number_unsigned()) {
            return fail("modification");
        }
        auto code = item[0].get<std::string>();
        auto it = std::find(codes.begin(), codes.end(), code);
        if (it == codes.end()) {
            return fail(code);
        }
        Edit e;
        // The code's index in the table is cast to Op, so the table must keep the enum's order and
        // count.
        e.op = static_cast<Op>(it - codes.begin());
        auto str = [&](std::size_t i) -> std::string {
            return i < item.size() && item[i].is_string() ? item[i].get<std::string>()
                                                          : std::string();
        };
        auto num = [&](std::size_t i) -> std::uint32_t {
            return i < item.size() && item[i].is_number_unsigned() ? item[i].get<std::uint32_t>()
                                                                   : 0;
        };
        switch (e.op) {
        case Op::CreateElement:
        case Op::RemoveAttr:
        case Op::Unlisten:
            e.id = num(1);
            e.name = str(2);
            break;
        case Op::CreateText:
        case Op::SetText:
        case Op::SetHtml:
            e.id = num(1);
            e.value = str(2);
            break;
        case Op::SetAttr:
            e.id = num(1);
            e.name = str(2);
            e.value = str(3);
            break;
        case Op::SetProp:
            e.id = num(1);
            e.name = str(2);
            // A boolean at position 3 sets flag and leaves value empty; anything else there is
            // read as a string value.
            if (item.size() > 3 && item[3].is_boolean()) {
                e.flag = item[3].get<bool>();
            } else {
                e.value = str(3);
            }
            break;
        case Op::Listen: {
            e.id = num(1);
            e.name = str(2);
            e.handler = num(3);
            // Bit 1 asks for preventDefault and bit 2 for stopPropagation, so 3 sets both; other
            // bits are ignored.
            auto flags = num(4);
            e.options.prevent_default = (flags & 1U) != 0;
            e.options.stop_propagation = (flags & 2U) != 0;
            if (item.size() > 5) {
                read_listener_extras(item[5], e.options);
            }
            break;
        }
        // Insert is the only op whose first number is the parent: [code, parent, id, before].
        case Op::Insert:
            e.parent = num(1);
            e.id = num(2);
            e.before = num(3);
            break;
        case Op::Remove:
            e.id = num(1);
            break;
        }
        batch.edits.push_back(std::move(e));
    }
    return batch;
}

} // namespace ormelis::essai
