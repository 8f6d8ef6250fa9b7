#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ormelis::maison {

// A switch: how the household answers the requests that match it, in place of its normal answer.
// A rule with only a delay answers normally, late.
struct Regle {
    std::string chemin;  // exact path, or a prefix when it ends with '*'
    std::string methode; // empty: any method
    std::optional<int> statut;
    std::optional<std::string> corps;
    std::string type = "application/json; charset=utf-8";
    std::chrono::milliseconds delai{0};
    int fois = 0; // how many answers it still forces; 0: until the rules are cleared

    bool concerne(std::string_view methode_requete, std::string_view chemin_requete) const;
    bool remplace_la_reponse() const { return statut.has_value() || corps.has_value(); }
};

using Parametres = std::multimap<std::string, std::string>;

// The parameters of a rule, as the control endpoint and `--regle` take them: `chemin`, `methode`,
// `statut`, `corps`, `illisible` (a truncated JSON body), `type`, `delai` (ms), `fois`.
[[nodiscard]] std::expected<Regle, std::string> lire_regle(const Parametres& parametres);

// "a=1&b=2" into its parameters, percent escapes and '+' decoded as in a query string.
Parametres lire_requete(std::string_view texte);

} // namespace ormelis::maison
