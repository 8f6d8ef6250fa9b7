/*
 * Loads the piece to print in a single pass. It reads the open target from the sources and treats
 * the print press's own template target as no target at all. Without a target it fetches the
 * demonstration template and data by name; otherwise it loads the target's body and parses it into
 * a template and, for a document only, the data it carries. The first failure on either path ends
 * the load as an `Erreur` whose message says what went wrong, so the caller only ever sees `Prete`
 * or `Erreur`.
 */
#include "presse/chargement.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"

namespace ormelis::presse {

namespace {

constexpr std::string_view modele_demo = "default-quote.json";
constexpr std::string_view donnees_demo = "demo-devis.json";

// The identifier under which the library opens the print press itself: the demonstration.
constexpr std::string_view cible_impression = "impression";

// Three steps in order: the template's text, its parse, then the data by name. Only the template's
// parse error is prefixed with the file name, so the message tells which file was unreadable.
asio::awaitable<EtatPiece> charger_demo(SourcesPiece sources) {
    auto texte = co_await sources.telecharger_contenu(std::string(modele_demo));
    if (!texte)
        co_return EtatPiece::erreur(std::move(texte).error());
    auto modele = json::from_text<kinds::Template>(*texte);
    if (!modele)
        co_return EtatPiece::erreur(std::string(modele_demo) + ": " + modele.error().to_string());
    auto donnees = co_await sources.donnees_de_contenu(std::string(donnees_demo));
    if (!donnees)
        co_return EtatPiece::erreur(std::move(donnees).error());
    co_return EtatPiece::prete({std::move(*modele), std::move(*donnees)});
}

asio::awaitable<EtatPiece> charger_la_cible(SourcesPiece sources, plateforme::Cible cible) {
    // The genre has to be read here, before `cible` is moved into the load call.
    const bool document = cible.genre == plateforme::Cible::Genre::Document;
    auto corps = co_await sources.charger_cible(std::move(cible));
    if (!corps) {
        // A missing session gets the fixed message rather than the source's own one.
        if (corps.error().est_sans_session())
            co_return EtatPiece::erreur(std::string(message_sans_session));
        co_return EtatPiece::erreur(std::move(corps).error().message);
    }
    auto valeur = json::parse(*corps);
    if (!valeur)
        co_return EtatPiece::erreur(valeur.error().to_string());
    auto modele = kinds::read_template_value(*valeur);
    if (!modele)
        co_return EtatPiece::erreur(modele.error().to_string());
    donnees::BuildParams donnees;
    // A template prints alone, whatever its body carries besides.
    if (document && valeur->is_object()) {
        if (auto it = valeur->find("data"); it != valeur->end()) {
            auto lues = donnees::read_build_params_value(*it);
            if (!lues)
                co_return EtatPiece::erreur(std::string(prefixe_donnees_illisibles) +
                                            lues.error().to_string());
            donnees = std::move(*lues);
        }
    }
    co_return EtatPiece::prete({std::move(*modele), std::move(donnees)});
}

} // namespace

asio::awaitable<EtatPiece> charger(SourcesPiece sources) {
    auto cible = sources.lire_cible();
    // A template target named `cible_impression` is the press opening itself, so it is dropped and
    // the demonstration loads instead, exactly as with no target.
    if (cible && cible->genre == plateforme::Cible::Genre::Modele &&
        cible->identifiant == cible_impression)
        cible.reset();
    if (!cible)
        co_return co_await charger_demo(sources);
    co_return co_await charger_la_cible(sources, std::move(*cible));
}

} // namespace ormelis::presse
