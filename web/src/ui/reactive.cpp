#include "ui/reactive.hpp"

#include <vector>

namespace ormelis::ui {

namespace {
thread_local Observer* current_observer = nullptr;
}

Tracking::Tracking(Observer* observer) : previous_(current_observer) {
    current_observer = observer;
}

Tracking::~Tracking() {
    current_observer = previous_;
}

Observer* Tracking::current() {
    return current_observer;
}

void Cell::track() {
    Observer* o = current_observer;
    if (o == nullptr || o->dead) {
        return;
    }
    auto& s = subscriptions_[o];
    if (s.epoch != o->epoch || s.observer.expired()) {
        s.observer = o->weak_from_this();
        s.epoch = o->epoch;
    }
}

void Cell::notify() {
    // Invalidation only marks and schedules, but copy first: an observer may read this cell again
    // (a memo recomputed on the spot) and so touch the map.
    std::vector<std::shared_ptr<Observer>> live;
    for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        auto o = it->second.observer.lock();
        if (!o || o->dead || o->epoch != it->second.epoch) {
            it = subscriptions_.erase(it);
        } else {
            live.push_back(std::move(o));
            ++it;
        }
    }
    for (auto& o : live) {
        o->invalidate();
    }
}

} // namespace ormelis::ui
