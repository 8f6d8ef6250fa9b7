#pragma once

#include "ui/reactive.hpp"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ormelis::ui {

class Renderer;

// A handle on a reactive value. Reading it with get() inside a render, a memo or an effect
// subscribes that run; peek() never subscribes. Every write notifies, equal value or not, and
// the renders it causes happen together in the next pass. Handles are cheap to copy and compare
// by identity; a handle whose component was dropped still reads its last value, but its writes
// are ignored.
template <class T>
class Signal {
public:
    Signal() = default;
    explicit Signal(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

    const T& get() const {
        state_->track();
        return state_->value;
    }
    const T& operator()() const { return get(); }
    const T& peek() const { return state_->value; }

    void set(T value) const {
        if (state_->inert) {
            return;
        }
        state_->value = std::move(value);
        state_->notify();
    }

    // Changes the value in place (for large values), then notifies.
    template <class F>
    void update(F&& change) const {
        if (state_->inert) {
            return;
        }
        std::forward<F>(change)(state_->value);
        state_->notify();
    }

    bool inert() const { return state_->inert; }
    bool operator==(const Signal& other) const { return state_ == other.state_; }

    // The cell, for the owning scope to make it inert when it is dropped.
    std::shared_ptr<Cell> cell() const { return state_; }

private:
    struct State : Cell {
        explicit State(T v) : value(std::move(v)) {}
        T value;
    };
    std::shared_ptr<State> state_;
};

// A process-wide reactive cell, such as a counter several screens watch. It lives for the whole
// run and is only ever touched on the main thread.
template <class T>
class GlobalSignal {
public:
    explicit GlobalSignal(T initial) : signal_(std::move(initial)) {}

    const T& get() const { return signal_.get(); }
    const T& operator()() const { return signal_.get(); }
    const T& peek() const { return signal_.peek(); }
    void set(T value) const { signal_.set(std::move(value)); }
    template <class F>
    void update(F&& change) const {
        signal_.update(std::forward<F>(change));
    }
    Signal<T> handle() const { return signal_; }

private:
    Signal<T> signal_;
};

// A derived value: recomputed when what it read changes, and notifying its own readers only when
// the result differs (==).
class MemoBase : public Cell, public Observer {
public:
    void invalidate() override;
    // Recomputes when stale; notifies readers when the value changed.
    void refresh();

    bool stale = true;
    std::uint64_t order = 0;
    Renderer* renderer = nullptr;

protected:
    virtual bool recompute() = 0; // true when the value changed
};

template <class T>
class Memo {
public:
    Memo() = default;

    const T& get() const {
        state_->refresh();
        state_->track();
        return *state_->value;
    }
    const T& operator()() const { return get(); }
    const T& peek() const {
        state_->refresh();
        return *state_->value;
    }
    bool operator==(const Memo& other) const { return state_ == other.state_; }

    template <class F>
    static Memo make(Renderer* renderer, std::uint64_t order, F compute) {
        Memo m;
        m.state_ = std::make_shared<State>(std::function<T()>(std::move(compute)));
        m.state_->renderer = renderer;
        m.state_->order = order;
        m.state_->refresh();
        return m;
    }

    std::shared_ptr<MemoBase> base() const { return state_; }

private:
    struct State : MemoBase {
        explicit State(std::function<T()> f) : compute(std::move(f)) {}
        bool recompute() override {
            ++epoch;
            Tracking tracking(this);
            T next = compute();
            if (value && *value == next) {
                return false;
            }
            value.emplace(std::move(next));
            return true;
        }
        std::function<T()> compute;
        std::optional<T> value;
    };
    std::shared_ptr<State> state_;
};

} // namespace ormelis::ui
