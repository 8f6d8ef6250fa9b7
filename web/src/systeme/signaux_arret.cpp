#include "systeme/signaux_arret.hpp"

#include <cerrno>
#include <cstdint>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ormelis::systeme {

void bloquer_signaux_arret() noexcept {
    // The kernel's own signal set: one bit per signal, signal n at bit n - 1.
    const std::uint64_t masque =
        (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1)) | (1ULL << (SIGHUP - 1));
    (void)::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &masque, nullptr, sizeof masque);
}

void ignorer_sigpipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

SignauxArret::SignauxArret() {
    sigemptyset(&signaux_);
    sigaddset(&signaux_, SIGTERM);
    sigaddset(&signaux_, SIGINT);
    sigaddset(&signaux_, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &signaux_, nullptr);
}

SignauxArret::~SignauxArret() {
    cesser();
}

void SignauxArret::cesser() {
    if (!fil_.joinable())
        return;
    fin_ = true;
    // Wakes the waiting thread with a signal of the set, sent to it alone; a thread that has
    // already taken a real one has returned, and this one is dropped with it. The signal ends no
    // thread: every thread blocks it, and sigwait takes it.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    ::pthread_kill(fil_.native_handle(), SIGTERM);
    fil_.join();
}

void SignauxArret::surveiller(std::function<void()> rappel) {
    fil_ = std::thread([this, rappel = std::move(rappel)] {
        int signal = 0;
        while (::sigwait(&signaux_, &signal) != 0) {
        }
        if (!fin_)
            rappel();
    });
}

} // namespace ormelis::systeme
