#pragma once

#include "json/record.hpp"
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

// The session pass: the device's only credential. It lives in one protected file and is never
// kept in memory between uses: each reader reads the file again. Deleting the file forgets the
// device.
namespace ormelis::plateforme {

struct LaissezPasser {
    std::string jeton; // sent as "Bearer " + jeton
    std::string foyer; // the household that granted it

    static const json::RecordDesc& json_record();
    bool operator==(const LaissezPasser&) const = default;
};

// The data folder, "session", "laissez-passer". Creates "session" (0700, with its parents) at
// every call; nothing when there is no data folder or "session" cannot be made.
[[nodiscard]] std::optional<std::filesystem::path> fichier_laissez_passer();

// The stored pass; nothing, silently, on any failure: no file, bytes that this user did not
// protect (a plain JSON file, a file copied from another account) or that were altered, JSON that
// is not a pass.
[[nodiscard]] std::optional<LaissezPasser> lire_laissez_passer();

// Deletes the pass file. A failure other than the file being absent is told on standard error,
// "[appairage] laissez-passer non supprimé (<path>) : <system's text>", and returned as the
// sentence the library shows: the pass is still there, and the device is not forgotten.
[[nodiscard]] std::expected<void, std::string> oublier_laissez_passer();

// Stores the pass (compact JSON, protected, written 0600 to a temporary file renamed over the
// pass), replacing any earlier one. The failures are pairing's sentences: "aucun dossier de
// données sur cette machine", "chiffrement du laissez-passer impossible", or the system's text.
[[nodiscard]] std::expected<void, std::string>
enregistrer_laissez_passer(const LaissezPasser& passe);

// The compact JSON text of the pass, keys `jeton` then `foyer`.
[[nodiscard]] std::string texte_laissez_passer(const LaissezPasser& passe);

} // namespace ormelis::plateforme
