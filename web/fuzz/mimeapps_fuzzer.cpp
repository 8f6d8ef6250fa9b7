// libFuzzer entry point: text read as a mimeapps.list, with a desktop id made the default of
// zorv:// links. Built and run by `make fuzz`; the inputs it keeps are replayed by the ordinary
// tests.

#include "mimeapps_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::crash_on(
        ormelis::fuzz::mimeapps_input(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
