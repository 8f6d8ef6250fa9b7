#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace ormelis::ui {

// Threads for the rare job that blocks (a loopback listener waiting minutes for a browser).
// Threads are made on demand up to a cap, linger a while when idle, and are detached: nothing
// joins them at exit, so a job still blocked then does not hold the process open.
class BlockingPool {
public:
    static constexpr std::size_t max_threads = 512;

    BlockingPool();
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Queues the job; it starts at once when a thread is idle or the cap is not reached.
    void submit(std::move_only_function<void()> job);

    std::size_t thread_count() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace ormelis::ui
