#pragma once

#include "systeme/registre.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

// The registry's store as text: {"cles":[{"cle":["Software",...],"valeurs":[{"nom":"",
// "donnee":"..."}]}]}. Key parts are kept as separate texts, so that no part is ever read as a
// separator or a path. The file is shared with the platform's other programs: it is outside text.
namespace ormelis::systeme {

struct ValeurStockee {
    std::string nom; // "" is the key's default value
    std::string donnee;

    bool operator==(const ValeurStockee&) const = default;
};

// A key as the store keeps it, with its values.
struct CleStockee {
    CleRegistre cle;
    std::vector<ValeurStockee> valeurs;

    bool operator==(const CleStockee&) const = default;
};

// The keys of a store's text; fails with why it does not read (the JSON reader's message, or
// "unexpected shape").
[[nodiscard]] std::expected<std::vector<CleStockee>, std::string>
lire_texte_magasin(std::string_view texte);

// The text of a store holding these keys, in this order.
[[nodiscard]] std::string texte_magasin(const std::vector<CleStockee>& cles);

} // namespace ormelis::systeme
