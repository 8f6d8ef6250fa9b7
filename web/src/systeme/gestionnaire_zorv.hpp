#pragma once

#include "systeme/registre.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop's side of the zorv:// scheme: a desktop entry for x-scheme-handler/zorv and the
// user's default in mimeapps.list, so that a zorv:// link opened anywhere on the desktop starts
// the program that the registry names. The registry keeps the command in the Windows form
// ("program" "%1"); the desktop entry keeps it in its Exec form.
namespace ormelis::systeme {

inline constexpr std::string_view type_mime_zorv = "x-scheme-handler/zorv";
inline constexpr std::string_view entree_zorv = "zorvane-zorv.desktop";

// A command line split as Windows splits one: blanks separate, double quotes group, backslashes
// are literal except before a double quote, where each pair gives one and an odd one escapes it.
[[nodiscard]] std::vector<std::string> decouper_ligne_windows(std::string_view ligne);

// The inverse: each argument in double quotes, escaped so that decouper_ligne_windows gives it
// back. {"/opt/x", "%1"} gives "/opt/x" "%1" with its quotes.
[[nodiscard]] std::string joindre_ligne_windows(const std::vector<std::string>& arguments);

// An Exec value of a desktop entry for these arguments: "%1" becomes the URL's field code, every
// other argument is quoted and escaped, so that no argument can add another.
[[nodiscard]] std::string ligne_exec(const std::vector<std::string>& arguments);

// The arguments of an Exec value (once the entry file's own string escapes are undone), with the
// URL and file field codes turned into "%1" and the other field codes dropped. Nothing when the
// quotes do not close.
[[nodiscard]] std::optional<std::vector<std::string>> lire_ligne_exec(std::string_view exec);

// What a desktop entry says of its program: the Exec value of its "Desktop Entry" group, the
// file's string escapes undone, and whether it is hidden. The entry may be anybody's.
struct EntreeBureau {
    std::optional<std::string> exec;
    bool cachee = false;
};
[[nodiscard]] EntreeBureau lire_entree_bureau(std::string_view texte);

// The desktop entry that opens zorv:// links with `commande` (Windows form).
[[nodiscard]] std::string texte_entree_zorv(std::string_view commande);

// `texte` (a mimeapps.list, possibly empty) with `id` as the default for `type`; every other line
// is kept.
[[nodiscard]] std::string mimeapps_avec_defaut(std::string_view texte, std::string_view type,
                                               std::string_view id);

// The desktop ids listed as defaults for `type` in a mimeapps.list text, in order.
[[nodiscard]] std::vector<std::string> defauts_mimeapps(std::string_view texte,
                                                        std::string_view type);

// Writes the desktop entry, then makes it the user's default for zorv:// links.
[[nodiscard]] std::expected<void, std::string>
ecrire_gestionnaire_zorv(const EmplacementsRegistre& ou, std::string_view commande);

// The command (Windows form) of the desktop's current handler of zorv:// links, whoever set it;
// nothing when the desktop names none that is installed.
[[nodiscard]] std::optional<std::string> commande_gestionnaire_zorv(const EmplacementsRegistre& ou);

} // namespace ormelis::systeme
