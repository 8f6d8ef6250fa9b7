/*
 * Checks how the level directives for spdlog are built and applied. directives_journal puts any
 * user setting between a leading "info" and a trailing "http=warn", so the later "http=warn" wins
 * over what the user asked for that logger. installer_journal reads ORMELIS_LOG and holds http at
 * warn, while other loggers follow the setting.
 */
#include "demarrage/journal.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace ormelis {
namespace {

TEST(Journal, Directives) {
    using demarrage::directives_journal;
    EXPECT_EQ(directives_journal(std::nullopt), "info,http=warn");
    EXPECT_EQ(directives_journal(""), "info,http=warn");
    EXPECT_EQ(directives_journal("debug"), "info,debug,http=warn");
    EXPECT_EQ(directives_journal("off,navigateur=debug"), "info,off,navigateur=debug,http=warn");
    // Longer than spdlog takes: it would drop the whole text, the HTTP hold with it.
    EXPECT_EQ(directives_journal(std::string(600, 'x')), "info,http=warn");
}

TEST(Journal, HttpToujoursAuNiveauWarn) {
    // Taken before installer_journal runs, so the check on this same handle shows that installing
    // reaches loggers made earlier, not only new ones.
    const auto http = demarrage::journal("http");
    ::setenv("ORMELIS_LOG", "trace,http=trace,navigateur=debug", 1);
    demarrage::installer_journal();
    EXPECT_EQ(http->level(), spdlog::level::warn);
    EXPECT_EQ(demarrage::journal("http")->level(), spdlog::level::warn);
    EXPECT_EQ(demarrage::journal("navigateur")->level(), spdlog::level::debug);
    EXPECT_EQ(demarrage::journal("autre")->level(), spdlog::level::trace);
    EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::trace);

    ::unsetenv("ORMELIS_LOG");
    demarrage::installer_journal();
    EXPECT_EQ(demarrage::journal("http")->level(), spdlog::level::warn);
    // With ORMELIS_LOG unset, the default "info" applies to a logger first asked for afterwards.
    EXPECT_EQ(demarrage::journal("neuf")->level(), spdlog::level::info);
}

} // namespace
} // namespace ormelis
