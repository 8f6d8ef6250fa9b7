/*
 * Starts the count of a Delai, with its own armer when one is given or a timer on the executor
 * otherwise, and writes durations the way messages show them.
 */
#include "vue/delai.hpp"

#include <asio/steady_timer.hpp>
#include <string>

namespace ormelis::vue {

std::shared_ptr<void> armer_delai(const Delai& delai, const asio::any_io_executor& executeur,
                                  std::function<void()> echue) {
    if (delai.armer)
        return delai.armer(delai.duree, std::move(echue));
    // The timer dropped, its wait ends aborted and nothing is called.
    auto minuterie = std::make_shared<asio::steady_timer>(executeur, delai.duree);
    minuterie->async_wait([echue = std::move(echue)](const std::error_code& erreur) {
        if (!erreur)
            echue();
    });
    // The handle is the timer itself: once its last copy is dropped the timer is destroyed, the
    // wait ends aborted and echue is not called.
    return minuterie;
}

std::string texte_duree(std::chrono::milliseconds duree) {
    // A whole number of seconds reads in seconds: 60000 ms gives "60 s", 250 ms gives "250 ms",
    // and 0 gives "0 s".
    if (duree.count() % 1000 == 0)
        return std::to_string(duree.count() / 1000) + " s";
    return std::to_string(duree.count()) + " ms";
}

} // namespace ormelis::vue
