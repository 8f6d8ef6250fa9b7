#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ormelis::ui {

// Something that runs again when a cell it read has changed: a component's render, a memo or an
// effect. Each run bumps `epoch`; a subscription made in an older run is stale and is dropped
// the next time the cell notifies, so an observer follows exactly what its last run read.
class Observer : public std::enable_shared_from_this<Observer> {
public:
    virtual ~Observer() = default;
    // Called on the main thread when a cell read in the last run was written.
    virtual void invalidate() = 0;

    std::uint64_t epoch = 0;
    bool dead = false;
};

// A reactive cell: remembers who read it and tells them when it is written.
class Cell {
public:
    // Subscribes the observer that is running now, if any (renders, memos, effects).
    void track();
    void notify();

    // Set when the owning component is dropped: writes then change nothing.
    bool inert = false;

private:
    struct Subscription {
        std::weak_ptr<Observer> observer;
        std::uint64_t epoch = 0;
    };
    std::unordered_map<Observer*, Subscription> subscriptions_;
};

// The observer whose reads subscribe, for the duration of one run. Handlers and tasks run with
// none, so that their reads do not subscribe.
class Tracking {
public:
    explicit Tracking(Observer* observer);
    ~Tracking();
    Tracking(const Tracking&) = delete;
    Tracking& operator=(const Tracking&) = delete;

    static Observer* current();

private:
    Observer* previous_;
};

} // namespace ormelis::ui
