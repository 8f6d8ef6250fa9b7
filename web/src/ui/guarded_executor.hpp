#pragma once

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>
#include <asio/prefer.hpp>
#include <asio/query.hpp>
#include <asio/require.hpp>
#include <memory>
#include <type_traits>
#include <utility>

namespace ormelis::ui {

// Whether the owner of a set of tasks (a mounted component) still exists.
struct Lifetime {
    bool alive = true;
};

// An executor that runs work only while its owner lives. Every resumption of a coroutine goes
// through its executor, so a task of an unmounted component is never resumed: the dropped
// handler destroys the coroutine frames instead. Cancellation alone cannot promise that, since an
// operation may complete normally after the cancellation was emitted.
template <class Inner>
class GuardedExecutor {
public:
    GuardedExecutor(Inner inner, std::shared_ptr<const Lifetime> lifetime)
        : inner_(std::move(inner)), lifetime_(std::move(lifetime)) {}

    template <class F>
    void execute(F&& f) const {
        asio::execution::execute(inner_, [f = std::forward<F>(f), lifetime = lifetime_]() mutable {
            if (lifetime->alive) {
                std::move(f)();
            }
        });
    }

    asio::execution_context& query(asio::execution::context_t) const noexcept {
        return asio::query(inner_, asio::execution::context);
    }

    template <class P>
    auto query(const P& p) const -> decltype(asio::query(std::declval<const Inner&>(), p)) {
        return asio::query(inner_, p);
    }

    template <class P>
    auto require(const P& p) const
        -> GuardedExecutor<std::decay_t<decltype(asio::require(std::declval<const Inner&>(), p))>> {
        return {asio::require(inner_, p), lifetime_};
    }

    template <class P>
    auto prefer(const P& p) const
        -> GuardedExecutor<std::decay_t<decltype(asio::prefer(std::declval<const Inner&>(), p))>> {
        return {asio::prefer(inner_, p), lifetime_};
    }

    bool operator==(const GuardedExecutor& other) const noexcept {
        return inner_ == other.inner_ && lifetime_ == other.lifetime_;
    }
    bool operator!=(const GuardedExecutor& other) const noexcept { return !(*this == other); }

private:
    template <class>
    friend class GuardedExecutor;

    Inner inner_;
    std::shared_ptr<const Lifetime> lifetime_;
};

} // namespace ormelis::ui
