#pragma once

#include "ui/callback.hpp"
#include "ui/guarded_executor.hpp"
#include "ui/reactive.hpp"
#include "ui/renderer.hpp"
#include "ui/signal.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ormelis::ui {

// A mounted component: its hook state, its context values, its effects and its tasks. Hooks are
// slots taken in call order, so a component calls the same hooks in the same order at every
// render.
class Scope {
public:
    Scope(Renderer& renderer, Scope* parent);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    Renderer& renderer() const { return *renderer_; }
    Scope* parent() const { return parent_; }
    bool alive() const { return life_->alive; }

    // The next hook slot, made by `init` at the first render.
    template <class T, class Init>
    T& hook(Init&& init);

    // Runs the task on the main thread, bound to this component: when the component is dropped
    // the task is cancelled and is never resumed again.
    void spawn(asio::awaitable<void> task);
    // The main executor, guarded by this component's lifetime.
    asio::any_io_executor executor() const;

    template <class T>
    void set_context(T value) {
        contexts_[std::type_index(typeid(T))] = std::make_shared<T>(std::move(value));
    }
    template <class T>
    const T* find_context() const {
        for (const Scope* s = this; s != nullptr; s = s->parent_) {
            auto it = s->contexts_.find(std::type_index(typeid(T)));
            if (it != s->contexts_.end()) {
                return static_cast<const T*>(it->second.get());
            }
        }
        return nullptr;
    }

    // What is made inert or dead when the component is dropped.
    void own(std::shared_ptr<Cell> cell) { cells_.push_back(std::move(cell)); }
    void own(std::shared_ptr<Observer> observer) { observers_.push_back(std::move(observer)); }
    // What runs when the component is dropped (use_unmount).
    void on_drop(std::shared_ptr<std::function<void()>> fn) { drops_.push_back(std::move(fn)); }

private:
    friend class Renderer;

    struct HookSlot {
        virtual ~HookSlot() = default;
    };
    template <class T>
    struct HookValue : HookSlot {
        explicit HookValue(T v) : value(std::move(v)) {}
        T value;
    };
    struct Task {
        asio::cancellation_signal cancel;
    };
    class RenderObserver : public Observer {
    public:
        explicit RenderObserver(Scope* s) : scope(s) {}
        void invalidate() override;
        Scope* scope;
    };

    void dispose();

    Renderer* renderer_;
    Scope* parent_;
    Fiber* fiber_ = nullptr;
    unsigned depth_ = 0;
    bool dirty_ = false;
    std::size_t next_hook_ = 0;
    std::vector<std::unique_ptr<HookSlot>> hooks_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> contexts_;
    std::shared_ptr<RenderObserver> render_observer_;
    std::vector<std::shared_ptr<Cell>> cells_;
    std::vector<std::shared_ptr<Observer>> observers_;
    std::shared_ptr<Lifetime> life_;
    std::vector<std::shared_ptr<Task>> tasks_;
    std::vector<std::shared_ptr<std::function<void()>>> drops_;
};

template <class T, class Init>
T& Scope::hook(Init&& init) {
    std::size_t i = next_hook_++;
    if (i < hooks_.size()) {
        auto* slot = dynamic_cast<HookValue<T>*>(hooks_[i].get());
        if (slot == nullptr) {
            // A programming error that would otherwise hand one hook's state to another.
            std::fputs("ui: hooks called in a different order than at the first render\n", stderr);
            std::abort();
        }
        return slot->value;
    }
    hooks_.push_back(std::make_unique<HookValue<T>>(std::forward<Init>(init)()));
    return static_cast<HookValue<T>*>(hooks_.back().get())->value;
}

// A signal owned by the component, made at its first render.
template <class T>
Signal<T> use_signal(Scope& scope, T initial) {
    return scope.hook<Signal<T>>([&] {
        Signal<T> s(std::move(initial));
        scope.own(s.cell());
        return s;
    });
}

template <class F>
requires std::invocable<F&>
auto use_signal(Scope& scope, F make) -> Signal<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    return scope.hook<Signal<T>>([&] {
        Signal<T> s(make());
        scope.own(s.cell());
        return s;
    });
}

// A value derived from signals, recomputed when they change.
template <class F>
auto use_memo(Scope& scope, F compute) -> Memo<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    return scope.hook<Memo<T>>([&] {
        auto m =
            Memo<T>::make(&scope.renderer(), scope.renderer().next_order(), std::move(compute));
        scope.own(std::static_pointer_cast<Observer>(m.base()));
        return m;
    });
}

// An effect registered at the first render; later renders do not replace its function.
void use_effect(Scope& scope, std::function<void()> fn);

// Runs `fn` once, when the component is dropped: when its parent stops rendering it, when the
// tree is unmounted, and when the window closes (the renderer goes, every component with it).
// The function given at the latest render is the one that runs. It runs synchronously, after
// the component's signals went inert and before its tasks are cancelled, children before
// parents; a task spawned then never runs, so work that must not be lost (a pending write to a
// file, say) is done right there.
void use_unmount(Scope& scope, std::function<void()> fn);

// A callback handle that stays the same across renders while the function behind it is the one
// given at the latest render.
template <class... Args>
Callback<Args...> use_callback(Scope& scope, std::function<void(Args...)> fn) {
    auto& cb = scope.hook<Callback<Args...>>([] { return Callback<Args...>(nullptr); });
    cb.replace(std::move(fn));
    return cb;
}

// Provides a value to this component's descendants (and itself), set at the first render.
template <class T>
T provide_context(Scope& scope, T value) {
    return scope.hook<T>([&] {
        scope.set_context<T>(value);
        return std::move(value);
    });
}

template <class T>
std::optional<T> try_use_context(Scope& scope) {
    const T* found = scope.find_context<T>();
    return found != nullptr ? std::optional<T>(*found) : std::nullopt;
}

template <class T>
T use_context(Scope& scope) {
    const T* found = scope.find_context<T>();
    if (found == nullptr) {
        std::fputs("ui: use_context without a provider above\n", stderr);
        std::abort();
    }
    return *found;
}

inline void spawn(Scope& scope, asio::awaitable<void> task) {
    scope.spawn(std::move(task));
}

} // namespace ormelis::ui
