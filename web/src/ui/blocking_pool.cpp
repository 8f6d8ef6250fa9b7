#include "ui/blocking_pool.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ormelis::ui {

namespace {
constexpr auto idle_keep_alive = std::chrono::seconds(10);
}

struct BlockingPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::move_only_function<void()>> jobs;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool closing = false;
};

BlockingPool::BlockingPool() : state_(std::make_shared<State>()) {}

BlockingPool::~BlockingPool() {
    // Idle threads leave at once; busy ones finish their job and leave, holding the state alive.
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->wake.notify_all();
}

void BlockingPool::submit(std::move_only_function<void()> job) {
    std::unique_lock lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (state_->idle > state_->jobs.size() - 1) {
        state_->wake.notify_one();
        return;
    }
    if (state_->threads >= max_threads) {
        return; // waits for the next thread that frees up
    }
    ++state_->threads;
    lock.unlock();
    std::thread([state = state_] {
        std::unique_lock held(state->mutex);
        for (;;) {
            if (state->jobs.empty()) {
                ++state->idle;
                bool got = state->wake.wait_for(
                    held, idle_keep_alive, [&] { return !state->jobs.empty() || state->closing; });
                --state->idle;
                if (!got || state->jobs.empty()) {
                    break;
                }
            }
            auto next = std::move(state->jobs.front());
            state->jobs.pop_front();
            held.unlock();
            next();
            next = nullptr; // the job's captures die outside the lock
            held.lock();
        }
        --state->threads;
    }).detach();
}

std::size_t BlockingPool::thread_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
}

} // namespace ormelis::ui
