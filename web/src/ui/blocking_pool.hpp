#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <system_error>

namespace ormelis::ui {

// Threads for the rare job that blocks (a loopback listener waiting minutes for a browser).
// Threads are made on demand up to a cap, linger a while when idle, and are detached: nothing
// joins them at exit, so a job still blocked then does not hold the process open.
class BlockingPool {
public:
    static constexpr std::size_t max_threads = 512;

    // Starts a detached thread that runs `body`; the system's error when it cannot make one.
    using StartThread =
        std::function<std::expected<void, std::error_code>(std::move_only_function<void()> body)>;
    static std::expected<void, std::error_code>
    start_detached_thread(std::move_only_function<void()> body);

    // `start` makes the threads: tests give one that fails.
    explicit BlockingPool(StartThread start = start_detached_thread);
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Queues the job; it starts at once when a thread is idle or the cap is not reached, else when
    // a thread frees up. A thread that cannot be made leaves the job to the pool's other threads;
    // when there are none, the job is dropped and the system's error given back.
    [[nodiscard]] std::expected<void, std::error_code> submit(std::move_only_function<void()> job);

    // The threads that exist, busy or idle.
    std::size_t thread_count() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    StartThread start_;
};

} // namespace ormelis::ui
