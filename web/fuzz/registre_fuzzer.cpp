// libFuzzer entry point: text read as the registry's store and as a key name. Built and run by
// `make fuzz`; the inputs it keeps are replayed by the ordinary tests.

#include "registre_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::crash_on(
        ormelis::fuzz::registre_input(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
