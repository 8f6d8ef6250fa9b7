#pragma once

#include "vue/transport.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ormelis::vue {

// The document every browser starts on; the Navigateur waits for it, then lays its shell over it.
inline constexpr std::string_view page_de_depart = "data:text/html,";

// The browser as a process: started, with the transport to talk to it, and stopped; started again
// after it was stopped when the browser has to be restarted.
class ProcessusNavigateur {
public:
    virtual ~ProcessusNavigateur() = default;

    // Starts the browser. The error is a French sentence.
    [[nodiscard]] virtual std::expected<std::unique_ptr<Transport>, std::string> lancer() = 0;
    // Ends the browser, after the transport has been closed; waits for it.
    virtual void arreter() = 0;
    // The process group that the browser and its helpers run in, while it runs; nothing when
    // they share ours or the browser is not a process of this machine.
    [[nodiscard]] virtual std::optional<pid_t> groupe() const { return std::nullopt; }
    // Once stopped: the exit code of a browser that exited, nothing for one that was killed or
    // crashed, or that is no process of this machine.
    [[nodiscard]] virtual std::optional<int> code_de_sortie() const { return std::nullopt; }
    // Once stopped: the signal that ended a browser killed by one, nothing for one that exited.
    [[nodiscard]] virtual std::optional<int> signal_de_fin() const { return std::nullopt; }
};

} // namespace ormelis::vue
