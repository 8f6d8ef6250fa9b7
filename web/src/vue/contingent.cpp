#include "vue/contingent.hpp"

#include <algorithm>

namespace ormelis::vue {

void Contingent::attendre_place() {
    std::unique_lock verrou(mutex_);
    attend_ = true;
    place_.wait(verrou, [this] { return ferme_ || tenus_ < plafond_; });
    attend_ = false;
}

void Contingent::entrer() {
    std::lock_guard verrou(mutex_);
    ++tenus_;
    plus_haut_ = std::max(plus_haut_, tenus_);
}

void Contingent::sortir() {
    bool reveiller = false;
    {
        std::lock_guard verrou(mutex_);
        if (tenus_ > 0)
            --tenus_;
        // The reader is woken once half the room is free again, not at each message: a flood
        // then costs one wake-up per half a ceiling of messages.
        reveiller = attend_ && tenus_ <= plafond_ / 2;
    }
    if (reveiller)
        place_.notify_one();
}

void Contingent::fermer() {
    {
        std::lock_guard verrou(mutex_);
        ferme_ = true;
    }
    place_.notify_all();
}

std::size_t Contingent::tenus() const {
    std::lock_guard verrou(mutex_);
    return tenus_;
}

std::size_t Contingent::plus_haut() const {
    std::lock_guard verrou(mutex_);
    return plus_haut_;
}

} // namespace ormelis::vue
