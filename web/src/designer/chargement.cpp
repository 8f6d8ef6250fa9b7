#include "designer/chargement.hpp"

#include "build_render_data.hpp"
#include "designer/element.hpp"
#include "plateforme/services.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <expected>
#include <utility>
#include <vector>

namespace ormelis::designer {

std::optional<std::string> id_du_modele(const std::optional<kinds::TemplateEntree>& modele) {
    if (!modele)
        return std::nullopt;
    return id_chaine(modele->extra);
}

std::optional<kinds::TemplateEntree>
migrer_tableaux_lignes(std::optional<kinds::TemplateEntree> modele) {
    if (!modele)
        return modele;
    for (kinds::PageEntree& page : modele->pages)
        for (kinds::TemplateElement& element : page.elements)
            if (genre_element(element) == kinds::KindIndex::LinesTable)
                poser_config(element, "type", json::Value("invoiceLinesTable"));
    return modele;
}

namespace {

constexpr std::string_view FICHIER_DEFAUTS = "element-defaults.json";
constexpr std::string_view FICHIER_SCHEMAS = "config-schema.json";
constexpr std::string_view FICHIER_DEMO = "demo-devis.json";
constexpr std::string_view FICHIER_CATALOGUE = "base-templates.json";

using Modele = std::optional<kinds::TemplateEntree>;
using Catalogue = std::vector<kinds::TemplateEntree>;

template <class T, class Lire>
asio::awaitable<std::optional<T>> contenu(const SourcesPiece& sources, std::string_view nom,
                                          Lire lire) {
    auto texte = co_await sources.telecharger_contenu(std::string(nom));
    if (!texte)
        co_return std::nullopt;
    auto lu = lire(*texte);
    if (!lu)
        co_return std::nullopt;
    co_return std::move(*lu);
}

asio::awaitable<std::expected<Catalogue, std::string>> charger_catalogue(SourcesPiece sources) {
    auto texte = co_await sources.telecharger_contenu(std::string(FICHIER_CATALOGUE));
    if (!texte)
        co_return std::unexpected(std::move(texte).error());
    auto catalogue = lire_catalogue_templates(*texte);
    if (!catalogue)
        co_return std::unexpected(std::string(FICHIER_CATALOGUE) + ": " +
                                  catalogue.error().to_string());
    co_return std::move(catalogue->templates);
}

// The template as the household serves it. A document's "data" is dropped: the designer never
// sends it back, and it must not fill the drafts.
std::expected<kinds::TemplateEntree, std::string> lire_piece(std::string_view texte,
                                                             plateforme::Cible::Genre genre) {
    json::TextReader lecteur(texte);
    auto modele = kinds::read_template_entree(lecteur);
    if (modele) {
        if (auto fin = lecteur.finish(); !fin)
            modele = std::unexpected(std::move(fin).error());
    }
    if (!modele)
        return std::unexpected(modele.error().to_string());
    if (genre == plateforme::Cible::Genre::Document)
        modele->extra.erase("data");
    return std::move(*modele);
}

// A template as the canvas takes it. Both the version loaded, which the drafts are compared
// with, and the template to edit (its stored draft, else that version) go through it.
kinds::TemplateEntree migree(kinds::TemplateEntree modele) {
    return *migrer_tableaux_lignes(std::move(modele));
}

const Catalogue* catalogue_pret(const EtatChargement& etat) {
    const auto* pret = std::get_if<EtatChargement::Pret>(&etat.etat);
    return pret ? &pret->catalogue : nullptr;
}

} // namespace

asio::awaitable<void> charger_etabli(SourcesPiece sources, EtatEtabli etat,
                                     std::shared_ptr<SuiviBrouillons> suivi) {
    if (auto defauts =
            co_await contenu<ElementDefaults>(sources, FICHIER_DEFAUTS, lire_element_defaults))
        etat.defauts.set(std::move(defauts));
    if (auto schemas =
            co_await contenu<ConfigSchemas>(sources, FICHIER_SCHEMAS, lire_config_schemas))
        etat.schemas.set(std::move(schemas));
    auto lire_demo = [](std::string_view texte) {
        return json::from_text<donnees::BuildParams>(texte);
    };
    if (auto demo = co_await contenu<donnees::BuildParams>(sources, FICHIER_DEMO, lire_demo))
        etat.donnees_demo.set(donnees::build_render_data(*demo));

    const std::optional<plateforme::Cible> ouverte = sources.lire_cible();
    auto catalogue = co_await charger_catalogue(sources);

    if (!ouverte) {
        if (!catalogue) {
            etat.etat_chargement.set({EtatChargement::Echec{std::move(catalogue).error()}});
            co_return;
        }
        Modele modele;
        if (!catalogue->empty())
            modele = migree(suivi->ouvrir_catalogue(migree(catalogue->front())));
        etat.modele.set(std::move(modele));
        etat.etat_chargement.set({EtatChargement::Pret{std::move(*catalogue)}});
        co_return;
    }

    const plateforme::Cible& cible = *ouverte;
    auto corps = co_await sources.charger_cible(cible);
    std::expected<kinds::TemplateEntree, std::string> piece = std::unexpected(std::string());
    if (corps)
        piece = lire_piece(*corps, cible.genre);
    else if (corps.error().est_sans_session())
        piece = std::unexpected(std::string(message_sans_session));
    else
        piece = std::unexpected(std::move(corps).error().message);
    if (!piece) {
        etat.etat_chargement.set({EtatChargement::Echec{std::move(piece).error()}});
        co_return;
    }
    etat.modele.set(migree(suivi->ouvrir_piece(migree(std::move(*piece)), cible)));
    // The piece opened, the catalogue not: the workbench still opens, with nothing to choose.
    etat.etat_chargement.set(
        {EtatChargement::Pret{catalogue ? std::move(*catalogue) : Catalogue{}}});
}

void choisir_modele(const EtatEtabli& etat, SuiviBrouillons& suivi, std::string_view cle) {
    const Catalogue* catalogue = catalogue_pret(etat.etat_chargement.peek());
    if (!catalogue)
        return;
    auto choisi = std::ranges::find_if(
        *catalogue, [&](const kinds::TemplateEntree& t) { return t.key == cle; });
    if (choisi == catalogue->end())
        return;
    etat.modele.set(migree(suivi.ouvrir_catalogue(migree(*choisi))));
    etat.page_courante.set(0);
    // A history of its own: an undo must not bring another template's state onto this one's
    // draft, nor take this one back to a state that deletes the other's.
    etat.historique.set(Historique{});
}

std::shared_ptr<SuiviBrouillons> effets_etabli(ui::Scope& s, const EtatEtabli& etat) {
    const auto& suivi = s.hook<std::shared_ptr<SuiviBrouillons>>(
        [&] { return std::make_shared<SuiviBrouillons>(etat.modele, etat.avis_brouillon); });
    // The household's sources are made only when no others are provided: tests that provide
    // their own need no services.
    const auto fournies = ui::try_use_context<SourcesPiece>(s);
    const auto sources =
        fournies ? *fournies : plateforme::sources_du_foyer(plateforme::use_services(s));

    // demarrer_chargement: the effect reads nothing, so it runs once.
    ui::use_effect(
        s, [&s, sources, etat, suivi] { ui::spawn(s, charger_etabli(sources, etat, suivi)); });
    SuiviBrouillons::ecrire_brouillon(s, suivi, etat.glissement);
    return suivi;
}

} // namespace ormelis::designer
