#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace ormelis::vue {

// How many of the browser's messages may wait for the main thread at once: enough for any burst
// of a working page, a bound for a browser that floods its pipe.
inline constexpr std::size_t messages_retenus_au_plus = 256;

// How many of the browser's messages the pipe's reader has handed to the main thread that the
// main thread has not handled yet. The reader waits while they reach the ceiling: a browser that
// writes faster than the program reads (a flood of messages) is read no faster than it is
// handled, what the program holds of it stays within the ceiling, and the main thread's other
// work (a stop, the limit of the first answers) comes between two batches of it.
//
// Threads: the reader calls attendre_place and entrer, the main thread sortir; fermer and the
// counts from any thread.
class Contingent {
public:
    explicit Contingent(std::size_t plafond) : plafond_(plafond) {}

    // Returns once fewer messages than the ceiling are held, or the count is closed.
    void attendre_place();
    // One more message handed over.
    void entrer();
    // One message handled, or dropped.
    void sortir();
    // Nothing waits any more, now or later: the reader is let go (the pipe is being closed).
    void fermer();

    // The messages held now, and the most held at once.
    [[nodiscard]] std::size_t tenus() const;
    [[nodiscard]] std::size_t plus_haut() const;

private:
    std::size_t plafond_;
    mutable std::mutex mutex_;
    std::condition_variable place_;
    std::size_t tenus_ = 0;
    std::size_t plus_haut_ = 0;
    bool attend_ = false;
    bool ferme_ = false;
};

} // namespace ormelis::vue
