/*
 * Converts between the registry's store text and a list of CleStockee with the project's JSON
 * library. Reading checks each element's shape and fails the whole text at the first that does not
 * fit; writing builds the same shape back.
 */
#include "systeme/magasin_registre.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include "json/value.hpp"

namespace ormelis::systeme {

std::expected<std::vector<CleStockee>, std::string> lire_texte_magasin(std::string_view texte) {
    const auto racine = json::parse(texte);
    if (!racine)
        return std::unexpected(racine.error().to_string());
    const auto mal_forme = [] { return std::unexpected(std::string("unexpected shape")); };
    // Only the members read here are checked; any other member of the root, a key or a value is
    // ignored.
    if (!racine->is_object() || !racine->contains("cles") || !(*racine)["cles"].is_array())
        return mal_forme();
    std::vector<CleStockee> cles;
    for (const auto& c : (*racine)["cles"]) {
        if (!c.is_object() || !c.contains("cle") || !c["cle"].is_array() ||
            !c.contains("valeurs") || !c["valeurs"].is_array())
            return mal_forme();
        CleStockee cle;
        for (const auto& partie : c["cle"]) {
            if (!partie.is_string())
                return mal_forme();
            cle.cle.parties.push_back(partie.get<std::string>());
        }
        for (const auto& v : c["valeurs"]) {
            if (!v.is_object() || !v.contains("nom") || !v["nom"].is_string() ||
                !v.contains("donnee") || !v["donnee"].is_string())
                return mal_forme();
            // Values keep the file's order, repeated names included.
            cle.valeurs.push_back({v["nom"].get<std::string>(), v["donnee"].get<std::string>()});
        }
        cles.push_back(std::move(cle));
    }
    return cles;
}

std::string texte_magasin(const std::vector<CleStockee>& cles) {
    json::Value tableau = json::Value::array();
    for (const auto& cle : cles) {
        json::Value valeurs = json::Value::array();
        for (const auto& v : cle.valeurs)
            valeurs.push_back(json::Value{{"nom", v.nom}, {"donnee", v.donnee}});
        tableau.push_back(json::Value{{"cle", cle.cle.parties}, {"valeurs", std::move(valeurs)}});
    }
    // The pretty-printed text ends with a newline.
    return json::write_pretty(json::Value{{"cles", std::move(tableau)}}) + "\n";
}

} // namespace ormelis::systeme
