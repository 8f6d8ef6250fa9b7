#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The current user's registry: the keys that the platform's programs share (each program's path,
// the zorv:// scheme). One private file, locked while it is rewritten, replaced whole.
namespace ormelis::systeme {

// Where the registry and the desktop's URL handlers live, from the XDG variables.
struct EmplacementsRegistre {
    // $XDG_CONFIG_HOME (else ~/.config): our store in "Zorvane", and mimeapps.list.
    std::filesystem::path config;
    // $XDG_DATA_HOME (else ~/.local/share): our desktop entry in "applications".
    std::filesystem::path donnees;
    // $XDG_CONFIG_DIRS and $XDG_DATA_DIRS, for finding the handler that another program set.
    std::vector<std::filesystem::path> config_systeme;
    std::vector<std::filesystem::path> donnees_systeme;
    // $XDG_CURRENT_DESKTOP in lower case, for the desktop-specific mimeapps lists.
    std::vector<std::string> bureaux;

    [[nodiscard]] std::filesystem::path fichier() const;
    [[nodiscard]] std::filesystem::path verrou() const;
};

// From the environment; nothing when no home folder is known.
[[nodiscard]] std::optional<EmplacementsRegistre> emplacements_registre();

// A key of the current user's hive, its parts after the root as written. The parts are opaque
// names, compared without ASCII case; they never become pieces of a file path.
struct CleRegistre {
    std::vector<std::string> parties;

    // "Software\Zorvane\apps\ormelis"
    [[nodiscard]] std::string texte() const;
    [[nodiscard]] bool meme_cle(const CleRegistre& autre) const;
    // The same parts, byte for byte.
    bool operator==(const CleRegistre&) const = default;
};

// "HKCU\..." or "HKEY_CURRENT_USER\..." (root in any case, one trailing backslash allowed, no
// empty part). Nothing for another root or a malformed name.
[[nodiscard]] std::optional<CleRegistre> lire_nom_cle(std::string_view nom);

// The key whose default value is the zorv:// scheme's open command: it lives in the desktop's
// handler settings as well as in the store.
[[nodiscard]] bool est_cle_commande_zorv(const CleRegistre& cle);

// An empty value name is the key's default value.
[[nodiscard]] std::expected<std::optional<std::string>, std::string>
lire_valeur(const EmplacementsRegistre& ou, const CleRegistre& cle, std::string_view nom_valeur);

enum class Ecrasement { Refusee, Permise };
enum class Ecriture { Faite, ValeurExistante };

// Creates the key when needed, then stores the value unless it exists and `ecrasement` refuses.
// Without a value name, only the key is created.
[[nodiscard]] std::expected<Ecriture, std::string>
ecrire_valeur(const EmplacementsRegistre& ou, const CleRegistre& cle,
              std::optional<std::string_view> nom_valeur, std::string_view donnee,
              Ecrasement ecrasement);

} // namespace ormelis::systeme
