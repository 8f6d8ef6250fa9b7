/*
 * Turns text parameters into switch rules and tells which requests a rule covers. lire_requete
 * splits a query-string-like text into a multimap of decoded keys and values. lire_regle walks
 * that multimap into a Regle, checking each value's range and refusing unknown keys.
 * Regle::concerne then matches a request's method and path against the rule. The helpers entier,
 * chiffre_hexa and decoder serve only this file.
 */
#include "regle.hpp"

#include <charconv>

namespace ormelis::maison {

namespace {

// The body a rule sends for "invalid JSON": the start of a list, cut off.
constexpr std::string_view corps_illisible = R"({"modeles":[{"id":"mdl-)";

// Accepts only text that is wholly a decimal integer within [min, max]. With 0..600000, "42" gives
// 42. "42ms" fails because from_chars stops before the end, "" fails to parse, and "-1" is below
// min.
std::optional<long> entier(std::string_view texte, long min, long max) {
    long valeur = 0;
    auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    if (erreur != std::errc{} || fin != texte.data() + texte.size() || valeur < min || valeur > max)
        return std::nullopt;
    return valeur;
}

int chiffre_hexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A '%' counts as an escape only when two hex digits follow it, so "50%" and "%zz" pass through
// unchanged. For example, "a%20b+c" gives "a b c".
std::string decoder(std::string_view texte) {
    std::string sortie;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        char c = texte[i];
        if (c == '+') {
            sortie += ' ';
        } else if (c == '%' && i + 2 < texte.size() && chiffre_hexa(texte[i + 1]) >= 0 &&
                   chiffre_hexa(texte[i + 2]) >= 0) {
            sortie +=
                static_cast<char>(chiffre_hexa(texte[i + 1]) * 16 + chiffre_hexa(texte[i + 2]));
            // Steps over the two hex digits already consumed; the loop's ++i moves past the '%'.
            i += 2;
        } else {
            sortie += c;
        }
    }
    return sortie;
}

} // namespace

bool Regle::concerne(std::string_view methode_requete, std::string_view chemin_requete) const {
    if (!methode.empty() && methode != methode_requete)
        return false;
    if (!chemin.empty() && chemin.back() == '*')
        return chemin_requete.starts_with(std::string_view(chemin).substr(0, chemin.size() - 1));
    return chemin == chemin_requete;
}

// Parametres is a multimap, so keys are visited in sorted order and a repeated key is applied
// again, the later value winning. Because "illisible" sorts after "corps", it always replaces a
// given corps, whatever order the text had.
std::expected<Regle, std::string> lire_regle(const Parametres& parametres) {
    Regle regle;
    bool delai_donne = false;
    for (const auto& [cle, valeur] : parametres) {
        if (cle == "chemin") {
            regle.chemin = valeur;
        } else if (cle == "methode") {
            if (valeur != "GET" && valeur != "PUT" && valeur != "POST")
                return std::unexpected("methode : GET, PUT ou POST");
            regle.methode = valeur;
        } else if (cle == "statut") {
            auto statut = entier(valeur, 100, 599);
            if (!statut)
                return std::unexpected("statut : un code HTTP de 100 à 599");
            regle.statut = static_cast<int>(*statut);
        } else if (cle == "corps") {
            regle.corps = valeur;
        } else if (cle == "illisible") {
            regle.corps = std::string(corps_illisible);
        } else if (cle == "type") {
            regle.type = valeur;
        } else if (cle == "delai") {
            auto delai = entier(valeur, 0, 600'000);
            if (!delai)
                return std::unexpected("delai : des millisecondes, de 0 à 600000");
            regle.delai = std::chrono::milliseconds(*delai);
            delai_donne = true;
        } else if (cle == "fois") {
            auto fois = entier(valeur, 0, 1'000'000);
            if (!fois)
                return std::unexpected("fois : un nombre positif");
            regle.fois = static_cast<int>(*fois);
        } else {
            return std::unexpected("paramètre inconnu : " + cle);
        }
    }
    // Checked after the loop, so a missing chemin is caught wherever the other keys were.
    if (regle.chemin.empty() || regle.chemin.front() != '/')
        return std::unexpected("chemin : un chemin qui commence par /");
    // A rule must change something: a status, a body, or an explicit delay. Because delai_donne is
    // set by any delai key, "delai=0" alone is accepted.
    if (!regle.remplace_la_reponse() && !delai_donne)
        return std::unexpected("une règle force un statut, un corps ou un délai");
    // A body given without a status is sent as 200.
    if (regle.corps && !regle.statut)
        regle.statut = 200;
    return regle;
}

// Splitting on '&' happens before decoding, so an encoded "%26" stays inside its value. Empty
// pieces, as in "a=1&&b=2", are skipped, and a key without '=' gets an empty value. Only the first
// '=' splits, so "corps=a=b" maps corps to "a=b".
Parametres lire_requete(std::string_view texte) {
    Parametres parametres;
    while (!texte.empty()) {
        auto fin = texte.find('&');
        auto morceau = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view{} : texte.substr(fin + 1);
        if (morceau.empty())
            continue;
        auto egal = morceau.find('=');
        if (egal == std::string_view::npos)
            parametres.emplace(decoder(morceau), "");
        else
            parametres.emplace(decoder(morceau.substr(0, egal)), decoder(morceau.substr(egal + 1)));
    }
    return parametres;
}

} // namespace ormelis::maison
