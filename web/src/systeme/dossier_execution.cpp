/*
 * Locates a private runtime folder for the user, checking each candidate with lstat so that a
 * symbolic link never counts.
 */
#include "systeme/dossier_execution.hpp"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ormelis::systeme {

bool dossier_prive(const std::filesystem::path& dossier) {
    struct stat s {};
    // The 077 mask covers the group and other bits: mode 0700 passes, 0750 fails.
    return ::lstat(dossier.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == ::geteuid() &&
           (s.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> dossier_execution() {
    if (const char* variable = std::getenv("XDG_RUNTIME_DIR");
        variable != nullptr && variable[0] == '/' && dossier_prive(variable))
        return std::filesystem::path(variable);
    // Tried when the variable is unset, relative or not private.
    std::filesystem::path session = "/run/user/" + std::to_string(::geteuid());
    if (dossier_prive(session))
        return session;
    return std::nullopt;
}

} // namespace ormelis::systeme
