// libFuzzer entry point: text read as a desktop entry and as the scheme's open command. Built and
// run by `make fuzz`; the inputs it keeps are replayed by the ordinary tests.

#include "bureau_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::crash_on(
        ormelis::fuzz::bureau_input(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
