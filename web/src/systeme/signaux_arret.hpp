#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace ormelis::systeme {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread, through the system call itself: the
// program calls it before anything else has run, the C library's and the sanitizers' start-up
// included, so that every thread it ever starts inherits the block.
void bloquer_signaux_arret() noexcept;

// A write to a pipe or a socket whose reader is gone (a browser that died) fails with EPIPE
// instead of ending the program. Set once, at start-up, for every thread.
void ignorer_sigpipe();

// The signals that ask the program to stop (SIGTERM, SIGINT, SIGHUP), taken by a thread of ours
// instead of ending the process on the spot, so that the program can end as when its window is
// closed: browser stopped, its profile removed.
//
// Made before any other thread: it blocks these signals in the thread that makes it, and every
// thread started afterwards inherits the block, so only the waiting thread takes them. The
// children we start get a clean mask of their own (lancer_enfant, lancer_detache).
class SignauxArret {
public:
    SignauxArret();
    // Stops waiting (cesser). The signals stay blocked: the window is the program's last act, and
    // a signal that comes while it is torn down (a second Ctrl+C, say) must not end the process
    // with its own code now that the stop is under way: it goes, unheeded, with the process.
    ~SignauxArret();
    SignauxArret(const SignauxArret&) = delete;
    SignauxArret& operator=(const SignauxArret&) = delete;

    // From now on, the first of these signals calls `rappel` on the waiting thread; later ones
    // change nothing.
    void surveiller(std::function<void()> rappel);
    // No more calls of `rappel` once this returns; the signals stay blocked until the end.
    void cesser();

private:
    sigset_t signaux_{};
    std::atomic<bool> fin_{false};
    std::thread fil_;
};

} // namespace ormelis::systeme
