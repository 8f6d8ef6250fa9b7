// libFuzzer entry point: bytes read as a cut's configuration, one pass's measurements and the
// lines, cut into chunks that must hold every line once and keep within their limits. Built and
// run by `make fuzz`; the inputs it keeps are replayed by the ordinary tests.

#include "paginate_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::crash_on(
        ormelis::fuzz::paginate_input(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
