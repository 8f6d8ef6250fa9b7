// Replays every input the core's fuzzers kept, one folder per target: each input once crashed,
// hung, broke a property or reached code that no other kept input reaches. Passing means none of
// them crashes, hangs, trips a sanitizer or breaks its target's properties.

#include "paginate_input.hpp"
#include "render_input.hpp"
#include "template_input.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::fuzz {
namespace {

void replay(std::string_view target, Verdict (*input)(std::string_view)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ORMELIS_FUZZ_CORPUS) / target))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << target;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const Verdict verdict = input(text.str());
        EXPECT_FALSE(verdict.has_value())
            << file.filename().string() << ": " << verdict.value_or("");
    }
}

TEST(FuzzCorpus, EveryKeptInputRenders) {
    replay("render", [](std::string_view text) -> Verdict {
        render_input(text);
        return std::nullopt;
    });
}

TEST(FuzzCorpus, TemplatesAndPiecesReadAlikeBothWaysAndWriteBackStably) {
    replay("template", template_input);
}

TEST(FuzzCorpus, CutKeepsEveryLineOnceWithinItsLimits) {
    replay("paginate", paginate_input);
}

} // namespace
} // namespace ormelis::fuzz
