// Replays every input the renderer's fuzzer kept: each once crashed, hung or reached code that no
// other kept input reaches. Passing means none of them crashes, hangs or trips a sanitizer.

#include "render_input.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::fuzz {
namespace {

TEST(FuzzCorpus, EveryKeptInputRenders) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORMELIS_FUZZ_CORPUS))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        render_input(text.str());
    }
}

} // namespace
} // namespace ormelis::fuzz
