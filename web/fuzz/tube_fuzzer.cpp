// libFuzzer entry point: bytes read from the browser's pipe, cut into reads of chosen lengths.
// Built and run by `make fuzz`; the inputs it keeps are replayed by the ordinary tests.

#include "tube_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::crash_on(
        ormelis::fuzz::tube_input(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
