#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ormelis::vue {

// A time limit, and what counts its time. `armer` starts the count and calls its second argument,
// from any thread, once the time has passed, unless the handle it gives back is dropped first;
// without it, a timer of the executor counts. Tests give their own, which runs out when they say.
struct Delai {
    using Armer = std::function<std::shared_ptr<void>(std::chrono::milliseconds duree,
                                                      std::function<void()> echue)>;
    std::chrono::milliseconds duree;
    Armer armer = {};
};

// Starts the count of `delai`: `echue` is called once it runs out (from any thread: by the
// executor's timer on its thread, by a test's count on the test's), unless the handle is dropped
// first.
[[nodiscard]] std::shared_ptr<void> armer_delai(const Delai& delai,
                                                const asio::any_io_executor& executeur,
                                                std::function<void()> echue);

// "60 s", or "250 ms" for a limit that is no whole number of seconds.
[[nodiscard]] std::string texte_duree(std::chrono::milliseconds duree);

} // namespace ormelis::vue
