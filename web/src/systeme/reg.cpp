/*
 * Runs a small subset of the reg command over the user's registry store. reg checks the operation,
 * the key name and the options in turn, then hands off to query or add. Those call lire_valeur or
 * ecrire_valeur and shape the answer in reg's own text. Every failure comes back as a SortieReg:
 * empty output, an "ERROR:" line on the error stream, and exit code 1.
 */
#include "systeme/reg.hpp"

#include "systeme/texte.hpp"

#include <algorithm>
#include <optional>

namespace ormelis::systeme {

namespace {

constexpr std::string_view usage = "zorv-reg: the registry of the Zorvane programs\n"
                                   "\n"
                                   "  zorv-reg query KEY /ve\n"
                                   "  zorv-reg query KEY /v NAME\n"
                                   "  zorv-reg add KEY [/ve | /v NAME] [/t REG_SZ] [/d DATA] [/f]\n"
                                   "\n"
                                   "KEY: HKCU\\Software\\... (or HKEY_CURRENT_USER\\...)\n";

// The single path for failures, so all of them share the prefix, the trailing newline and code 1.
SortieReg echec(std::string_view message) {
    std::string erreur = "ERROR: ";
    erreur += message;
    erreur += '\n';
    return {"", std::move(erreur), 1};
}

SortieReg syntaxe() {
    return echec("Invalid syntax.\nType \"zorv-reg /?\" for usage.");
}

// An unset field means the option was not given, which is how query and add tell options apart.
struct Options {
    std::optional<std::string> nom_valeur; // "" for /ve
    std::optional<std::string> type;
    std::optional<std::string> donnee;
    bool force = false;
};

// The options after the key; nothing when they are malformed, repeated or unknown.
std::optional<Options> lire_options(std::span<const std::string> args) {
    // Each argument must be an option of at least two characters, starting with '/' or '-'. The
    // text after that first character is compared in lower case.
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
            return std::nullopt;
        const std::string option = minuscules_ascii(std::string_view(a).substr(1));
        // Takes the next argument verbatim as the option's value, even if it starts with '/'. It
        // fails when the field is already set or when no argument follows. Because /ve and /v
        // share nom_valeur, "/ve /v X" is refused as a repeat.
        auto suivant = [&](std::optional<std::string>& cible) {
            if (cible || i + 1 == args.size())
                return false;
            cible = args[++i];
            return true;
        };
        if (option == "ve") {
            if (o.nom_valeur)
                return std::nullopt;
            o.nom_valeur = "";
        } else if (option == "v") {
            if (!suivant(o.nom_valeur))
                return std::nullopt;
        } else if (option == "t") {
            if (!suivant(o.type))
                return std::nullopt;
        } else if (option == "d") {
            if (!suivant(o.donnee))
                return std::nullopt;
        } else if (option == "f") {
            if (o.force)
                return std::nullopt;
            o.force = true;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

// An empty name is the key's default value.
std::string nom_affiche(std::string_view nom) {
    return nom.empty() ? "(Default)" : std::string(nom);
}

// query needs a value name and accepts no other option. For key HKCU\Software\A, /v P and data x,
// it prints "\nHKEY_CURRENT_USER\Software\A\n    P    REG_SZ    x\n\n". A key with no parts prints
// the root alone.
SortieReg query(const CleRegistre& cle, const Options& o, const EmplacementsRegistre& ou) {
    if (!o.nom_valeur || o.type || o.donnee || o.force)
        return syntaxe();
    const auto valeur = lire_valeur(ou, cle, *o.nom_valeur);
    if (!valeur)
        return echec(valeur.error());
    if (!*valeur)
        return echec("The system was unable to find the specified registry key or value.");
    std::string sortie = "\nHKEY_CURRENT_USER";
    if (!cle.parties.empty())
        sortie.append("\\").append(cle.texte());
    sortie.append("\n    ").append(nom_affiche(*o.nom_valeur));
    sortie.append("    REG_SZ    ").append(**valeur).append("\n\n");
    return {std::move(sortie), "", 0};
}

// /t is checked case-insensitively, and /t or /d without a value name is a syntax error. Without a
// name, ecrire_valeur only creates the key. ValeurExistante comes back only when a name was given,
// so the dereference below has a value.
SortieReg add(const CleRegistre& cle, const Options& o, const EmplacementsRegistre& ou) {
    if (o.type && minuscules_ascii(*o.type) != "reg_sz")
        return echec("Only REG_SZ values are supported.");
    if (!o.nom_valeur && (o.type || o.donnee))
        return syntaxe();
    const auto ecrit = ecrire_valeur(ou, cle, o.nom_valeur, o.donnee.value_or(""),
                                     o.force ? Ecrasement::Permise : Ecrasement::Refusee);
    if (!ecrit)
        return echec(ecrit.error());
    if (*ecrit == Ecriture::ValeurExistante)
        return echec(std::string("The value ")
                         .append(nom_affiche(*o.nom_valeur))
                         .append(" exists; add /f to overwrite it."));
    return {"The operation completed successfully.\n", "", 0};
}

} // namespace

// The usage check is done first, and the missing-home check last. Syntax and key errors are
// therefore reported even when no home is known. For example, "query HKCU\X" with no options
// passes here and is refused by query.
SortieReg reg(std::span<const std::string> arguments, const EmplacementsRegistre* ou) {
    if (arguments.size() == 1 && (arguments[0] == "/?" || arguments[0] == "-?"))
        return {std::string(usage), "", 0};
    if (arguments.size() < 2)
        return syntaxe();
    const std::string operation = minuscules_ascii(arguments[0]);
    if (operation != "query" && operation != "add")
        return syntaxe();
    const auto cle = lire_nom_cle(arguments[1]);
    if (!cle)
        return echec("Invalid key name.\nType \"zorv-reg /?\" for usage.");
    const auto options = lire_options(arguments.subspan(2));
    if (!options)
        return syntaxe();
    if (ou == nullptr)
        return echec("No home folder is known for this user.");
    return operation == "query" ? query(*cle, *options, *ou) : add(*cle, *options, *ou);
}

} // namespace ormelis::systeme
