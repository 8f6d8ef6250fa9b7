#pragma once

#include <memory>
#include <optional>
#include <spdlog/logger.h>
#include <string>
#include <string_view>

// The logging facade: spdlog, levels from ORMELIS_LOG in spdlog's SPDLOG_LEVEL syntax
// ("debug", "off,http=info", "warn,navigateur=debug"), with the HTTP layer's logger always held
// at warn so that no request detail (a bearer token least of all) reaches a log. The program's
// own tagged diagnostics do not go through it: they are written straight to standard error.
namespace ormelis::demarrage {

inline constexpr std::string_view variable_journal = "ORMELIS_LOG";
inline constexpr std::string_view nom_journal_http = "http";

// The level directives applied for this value of ORMELIS_LOG: "info", the value, then
// "http=warn", each winning over what comes before it.
[[nodiscard]] std::string directives_journal(const std::optional<std::string>& valeur);

// Applies directives_journal(ORMELIS_LOG) to every logger, present and to come. Called once at
// start, before the window opens.
void installer_journal();

// The named logger (on standard error), created on first use with the installed levels.
[[nodiscard]] std::shared_ptr<spdlog::logger> journal(const std::string& nom);

} // namespace ormelis::demarrage
