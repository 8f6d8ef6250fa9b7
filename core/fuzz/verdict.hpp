#pragma once

// What one fuzz input showed: nothing, or the first property it broke, in words. The fuzzers
// turn a broken property into a crash, so that libFuzzer keeps the input; the tests that replay
// the kept inputs report it as a failure.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace ormelis::fuzz {

using Verdict = std::optional<std::string>;

inline void crash_on(const Verdict& verdict) {
    if (!verdict)
        return;
    std::fprintf(stderr, "broken property: %s\n", verdict->c_str());
    std::abort();
}

} // namespace ormelis::fuzz
