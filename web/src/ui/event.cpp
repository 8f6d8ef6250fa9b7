/*
 * Decides from a listener's key rules whether it hears an event and whether the page prevents that
 * event's default action.
 */
#include "ui/event.hpp"

namespace ormelis::ui {

// Rules are tried in order, and the first one matching the key wins, provided Control or Meta is
// held when that rule asks for it.
const KeyRule* matching_key_rule(const ListenerOptions& options, const Event& event) {
    for (const auto& rule : options.key_rules) {
        if (rule.key != event.key) {
            continue;
        }
        if (rule.held == KeyRule::Held::ControlOrMeta && !event.ctrl && !event.meta) {
            continue;
        }
        return &rule;
    }
    return nullptr;
}

bool hears(const ListenerOptions& options, const Event& event) {
    return options.key_rules.empty() || matching_key_rule(options, event) != nullptr;
}

bool prevents_default(const ListenerOptions& options, const Event& event) {
    // An event the listener does not hear is never prevented, and a Tab keydown is exempt even
    // from prevent_default.
    if (!hears(options, event) || (event.type == "keydown" && event.key == "Tab")) {
        return false;
    }
    if (options.prevent_default) {
        return true;
    }
    const KeyRule* rule = matching_key_rule(options, event);
    return rule != nullptr && rule->on_default == KeyRule::Default::Prevent;
}

} // namespace ormelis::ui
