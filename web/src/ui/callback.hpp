#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace ormelis::ui {

// A function handed down as a prop. Callbacks compare by identity, so a component that receives
// the same handle again is not rendered again for it; `use_callback` keeps one handle per
// component and refreshes the function behind it at each render.
template <class... Args>
class Callback {
public:
    Callback() = default;
    explicit Callback(std::function<void(Args...)> f)
        : f_(std::make_shared<std::function<void(Args...)>>(std::move(f))) {}

    void operator()(Args... args) const {
        if (f_ && *f_) {
            (*f_)(std::forward<Args>(args)...);
        }
    }
    explicit operator bool() const { return f_ && *f_; }
    bool operator==(const Callback& other) const { return f_ == other.f_; }

    // Replaces the function behind this handle (and every copy of it).
    void replace(std::function<void(Args...)> f) const {
        if (f_) {
            *f_ = std::move(f);
        }
    }

private:
    std::shared_ptr<std::function<void(Args...)>> f_;
};

} // namespace ormelis::ui
