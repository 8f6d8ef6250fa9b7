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

    // A thread's life: the queued jobs one after the other, then a wait for more, until none
    // comes for a while or the pool closes.
    static void work(const std::shared_ptr<State>& state) {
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
    }
};

std::expected<void, std::error_code>
BlockingPool::start_detached_thread(std::move_only_function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return {};
    } catch (const std::system_error& e) {
        return std::unexpected(e.code());
    }
}

BlockingPool::BlockingPool(StartThread start)
    : state_(std::make_shared<State>()), start_(std::move(start)) {}

BlockingPool::~BlockingPool() {
    // Idle threads leave at once; busy ones finish their job and leave, holding the state alive.
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->wake.notify_all();
}

std::expected<void, std::error_code> BlockingPool::submit(std::move_only_function<void()> job) {
    std::unique_lock lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (state_->idle > state_->jobs.size() - 1) {
        state_->wake.notify_one();
        return {};
    }
    if (state_->threads >= max_threads) {
        return {}; // waits for the next thread that frees up
    }
    // Made under the lock, which the new thread takes first: it is counted once it exists, before
    // it can look at the queue.
    auto started = start_([state = state_] { State::work(state); });
    if (started) {
        ++state_->threads;
        return {};
    }
    if (state_->threads > 0) {
        return {}; // the threads there are take it as they free up
    }
    // No thread is left to take it (the last one leaves only on an empty queue): it would wait
    // for ever. Its captures die outside the lock.
    auto dropped = std::move(state_->jobs.back());
    state_->jobs.pop_back();
    lock.unlock();
    dropped = nullptr;
    return std::unexpected(started.error());
}

std::size_t BlockingPool::thread_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
}

} // namespace ormelis::ui
