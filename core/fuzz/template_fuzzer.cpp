// libFuzzer entry point: arbitrary text read as a template, its pages, its theme, its elements,
// the designer's template and a piece, from text and from a value tree, each written back and
// read again. Built and run by `make fuzz`; the inputs it keeps are replayed by the ordinary
// tests.

#include "template_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::crash_on(
        ormelis::fuzz::template_input(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
