#pragma once

// The one way a test waits for something that happens elsewhere (another thread, another
// process, the browser): look, do something between two looks, give up at a limit. The limit
// only ends a test that would otherwise hang; no test checks how long anything took.

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace ormelis::essai {

using namespace std::chrono_literals;

// What a loaded machine can take to start a browser or a program, under the sanitizers too: the
// default limit. ORMELIS_ESSAI_LIMITE_S gives another, in seconds, for the runs that load one core
// with many copies of a test on purpose, to find what a slow machine reorders.
inline const std::chrono::milliseconds limite_par_defaut = [] {
    const char* texte = std::getenv("ORMELIS_ESSAI_LIMITE_S");
    int secondes = 0;
    if (texte != nullptr) {
        const std::string_view v(texte);
        auto [fin, e] = std::from_chars(v.data(), v.data() + v.size(), secondes);
        if (e != std::errc() || fin != v.data() + v.size() || secondes <= 0)
            secondes = 0;
    }
    return secondes > 0 ? std::chrono::milliseconds(std::chrono::seconds(secondes))
                        : std::chrono::milliseconds(60s);
}();

// A short sleep, between two looks at something no loop of ours drives.
inline void petite_pause() {
    std::this_thread::sleep_for(10ms);
}

// Looks at `condition` until it holds, running `entre_deux` between two looks (a turn of the
// test's loop, say), for at most `limite`; whether it held.
template <class Condition, class EntreDeux>
bool attendre_que(Condition&& condition, std::chrono::milliseconds limite, EntreDeux&& entre_deux) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= fin)
            return false;
        entre_deux();
    }
}

template <class Condition>
bool attendre_que(Condition&& condition, std::chrono::milliseconds limite = limite_par_defaut) {
    return attendre_que(std::forward<Condition>(condition), limite, petite_pause);
}

} // namespace ormelis::essai
