#include "demarrage/journal.hpp"

#include "systeme/environnement.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace ormelis::demarrage {

namespace {

// spdlog drops a whole level string longer than this; the HTTP directive must never go with it.
constexpr std::size_t longueur_max_spdlog = 512;

} // namespace

std::string directives_journal(const std::optional<std::string>& valeur) {
    // spdlog's own default first, so that every install starts from the same levels; the value's
    // directives come after it and win, then the HTTP hold wins over them.
    std::string directives = "info,";
    const std::string http = std::string(nom_journal_http).append("=warn");
    if (valeur && !valeur->empty() &&
        directives.size() + valeur->size() + 1 + http.size() <= longueur_max_spdlog)
        directives.append(*valeur).append(",");
    return directives.append(http);
}

void installer_journal() {
    // Standard output is not ours to fill: everything logged goes to standard error.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(
        "", std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
    const char* valeur = systeme::variable_environnement(std::string(variable_journal).c_str());
    spdlog::cfg::helpers::load_levels(
        directives_journal(valeur ? std::optional<std::string>(valeur) : std::nullopt));
}

std::shared_ptr<spdlog::logger> journal(const std::string& nom) {
    if (auto existant = spdlog::get(nom))
        return existant;
    // Two threads may ask at once: the registry refuses the second name, which then reads the
    // first one's logger.
    try {
        return spdlog::stderr_color_mt(nom);
    } catch (const spdlog::spdlog_ex&) {
        return spdlog::get(nom);
    }
}

} // namespace ormelis::demarrage
