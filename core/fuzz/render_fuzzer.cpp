// libFuzzer entry point: arbitrary text through template and piece reading, render-data assembly
// and page rendering. Built and run by `make fuzz`.

#include "render_input.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ormelis::fuzz::render_input(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
