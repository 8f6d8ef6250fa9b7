#pragma once

#include "ui/blocking_pool.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/system_error.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace ormelis::ui {

namespace detail {

// Held by a blocking job's posted completion, and let go once it has run or been dropped: it takes
// the wait's lock, which the poster holds for the whole post. The loop the completion lands on may
// end, and its io_context be destroyed, as soon as it has the completion, while the job's thread
// would otherwise still be inside the post, waking that loop. (A class of its own, not one local
// to the lambda that posts: clang leaves such a local class's destructor undefined.)
class PostedWait {
public:
    explicit PostedWait(std::shared_ptr<std::mutex> mutex) : mutex_(std::move(mutex)) {}
    PostedWait(PostedWait&&) noexcept = default;
    PostedWait(const PostedWait&) = delete;
    PostedWait& operator=(const PostedWait&) = delete;
    PostedWait& operator=(PostedWait&&) = delete;
    ~PostedWait() {
        if (mutex_) {
            std::lock_guard lock(*mutex_);
        }
    }

private:
    std::shared_ptr<std::mutex> mutex_;
};

} // namespace detail

// The process's asynchronous runtime: the main thread runs the UI and the web view's messages
// on one io_context; a pool of workers (one per logical processor) carries I/O and timers that
// need not touch the UI; a blocking pool takes the rare job that blocks.
class Runtime {
public:
    // workers 0: one per logical processor. `start_thread` makes the blocking pool's threads.
    explicit Runtime(std::size_t workers = 0,
                     BlockingPool::StartThread start_thread = BlockingPool::start_detached_thread);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& main_context() { return main_; }
    asio::any_io_executor main_executor() { return main_.get_executor(); }
    asio::any_io_executor worker_executor() { return workers_.get_executor(); }
    std::size_t worker_count() const { return worker_count_; }

    // Runs the main loop on the calling thread until stop().
    void run();
    void stop();

    // Runs `job` on the blocking pool and resumes the awaiting coroutine on its own executor with
    // the result (or the job's exception, or a std::system_error when no thread could run it).
    // Cancelling the awaiting task resumes it at once with operation_aborted; the job itself runs
    // on to its end and its result is dropped. Name the job before the co_await: g++ 12 destroys a
    // lambda temporary twice when it is an argument inside a co_await expression (`auto job = [..]
    // {..}; co_await spawn_blocking(job)`).
    template <class F>
    auto spawn_blocking(F job) -> asio::awaitable<std::invoke_result_t<F&>>;

private:
    // Shared with the jobs in flight: a job finishing after the runtime is gone must not touch
    // the main io_context. Nor may it end a handler that waits for it: a handler's end posts to
    // its executor, which may be one of ours. So each job in flight leaves here what drops its
    // handler, and a runtime that goes drops them while its executors still exist.
    struct Link {
        std::mutex mutex;
        bool open = true;
        std::uint64_t next = 0;
        std::map<std::uint64_t, std::function<void()>> in_flight;
    };

    asio::io_context main_;
    std::size_t worker_count_;
    asio::thread_pool workers_;
    BlockingPool blocking_;
    std::shared_ptr<Link> link_;
};

template <class F>
auto Runtime::spawn_blocking(F job) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    auto init = [this, &job](auto handler) {
        using Completion = decltype(handler);
        // Whoever takes the handler first completes it: the job's end or a cancellation.
        struct Wait {
            std::mutex mutex;
            std::optional<Completion> handler;
            asio::any_io_executor executor;
        };
        auto wait = std::make_shared<Wait>();
        wait->executor = asio::get_associated_executor(handler, main_executor());
        auto slot = asio::get_associated_cancellation_slot(handler);
        wait->handler.emplace(std::move(handler));
        std::uint64_t id = 0;
        {
            std::lock_guard lock(link_->mutex);
            id = link_->next++;
            link_->in_flight.emplace(id, [wait] {
                std::lock_guard held(wait->mutex);
                wait->handler.reset();
            });
        }
        auto finish = [](const std::shared_ptr<Wait>& w, std::exception_ptr e,
                         std::optional<Value> v) {
            std::lock_guard lock(w->mutex);
            if (!w->handler) {
                return;
            }
            Completion h = std::move(*w->handler);
            w->handler.reset();
            // The completion holds the wait's lock, which shares the wait's ownership.
            asio::post(w->executor, [h = std::move(h), e = std::move(e), v = std::move(v),
                                     posted = detail::PostedWait(
                                         std::shared_ptr<std::mutex>(w, &w->mutex))]() mutable {
                std::move(h)(e, std::move(v));
            });
        };
        if (slot.is_connected()) {
            slot.assign([wait, finish](asio::cancellation_type) {
                finish(wait,
                       std::make_exception_ptr(asio::system_error(asio::error::operation_aborted)),
                       std::nullopt);
            });
        }
        auto submitted =
            blocking_.submit([wait, finish, id, link = link_, job = std::move(job)]() mutable {
                std::exception_ptr e;
                std::optional<Value> v;
                try {
                    if constexpr (std::is_void_v<R>) {
                        job();
                        v.emplace();
                    } else {
                        v.emplace(job());
                    }
                } catch (...) {
                    e = std::current_exception();
                }
                // The exception goes with the result: a copy kept here would make this thread drop
                // the last reference after the loop has read it.
                std::lock_guard lock(link->mutex);
                if (link->open) {
                    finish(wait, std::move(e), std::move(v));
                    link->in_flight.erase(id);
                }
            });
        // No thread could take the job: the awaiting task hears it as the job's own failure.
        if (!submitted) {
            {
                std::lock_guard lock(link_->mutex);
                link_->in_flight.erase(id);
            }
            finish(wait,
                   std::make_exception_ptr(std::system_error(
                       submitted.error(), "aucun fil d'exécution pour la tâche bloquante")),
                   std::nullopt);
        }
    };

    std::optional<Value> result =
        co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                      void(std::exception_ptr, std::optional<Value>)>(
            std::move(init), asio::use_awaitable);
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*result);
    }
}

} // namespace ormelis::ui
