#include "designer/enregistrement.hpp"

#include "designer/brouillons.hpp"
#include "kinds/element_writer.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "systeme/texte.hpp"

#include "json/sink.hpp"
#include <utility>
#include <vector>

namespace ormelis::designer {

namespace {

// The save's body, compact, members in byte order: the page's elements, then its id.
std::string corps_enregistrement(const kinds::PageEntree& page, std::string_view id_page) {
    // Written member by member, in byte order of the names, rather than through a value tree:
    // the elements are those the designer holds, each in the form it edits.
    std::string corps;
    json::TextWriter ecrivain(corps, json::Layout::Compact);
    ecrivain.begin_object();
    ecrivain.key("elements");
    ecrivain.begin_array();
    for (const kinds::TemplateElement& element : page.elements)
        ecrivain.value(kinds::serialize_element(element));
    ecrivain.end_array();
    ecrivain.key("pageId");
    ecrivain.string(id_page);
    ecrivain.end_object();
    return corps;
}

// The shelf by the opened piece's kind, then the template's own "id" as one path segment: an id
// such as "x/../../document/Y" must not reach another piece.
std::string chemin_enregistrement(plateforme::Cible::Genre genre, std::string_view id_modele) {
    const char* etagere =
        genre == plateforme::Cible::Genre::Document ? "/api/document/" : "/api/modele/";
    return etagere + systeme::segment_chemin(id_modele);
}

// The save of one page of a copy of the template: the status text it ends with.
asio::awaitable<std::string> enregistrer_page(SortiesEnregistrement sorties,
                                              kinds::TemplateEntree modele, kinds::PageEntree page,
                                              std::shared_ptr<SuiviBrouillons> suivi) {
    const auto id_modele = id_chaine(modele.extra);
    const auto id_page = id_chaine(page.extra);
    if (!id_modele)
        co_return std::string(statut_rien_a_enregistrer);
    if (!id_page)
        co_return std::string(page.extra.contains("id") ? statut_rien_a_enregistrer
                                                        : statut_page_nouvelle);
    std::string corps = corps_enregistrement(page, *id_page);
    const auto cible = sorties.lire_cible();
    if (!cible)
        co_return std::string(statut_sans_cible);
    auto reponse =
        co_await sorties.envoyer(chemin_enregistrement(cible->genre, *id_modele), std::move(corps));
    if (!reponse)
        co_return reponse.error().est_sans_session() ? std::string(statut_sans_session)
                                                     : std::move(reponse.error().message);
    // Without a tracker there is no draft to hold anything more.
    const ResteDuBrouillon reste =
        suivi ? suivi->page_enregistree(modele, *id_page, page.elements) : ResteDuBrouillon::Rien;
    co_return std::string(statut_enregistre(reste));
}

// One save asked for by the user, numbered: it tells its outcome only when no newer save was
// asked for meanwhile, and it is counted out when it ends. A save dropped with the workbench
// counts nothing: the count goes with it.
asio::awaitable<void> enregistrement_en_vol(SortiesEnregistrement sorties,
                                            kinds::TemplateEntree modele, kinds::PageEntree page,
                                            ui::Signal<std::optional<std::string>> statut,
                                            ui::Signal<Enregistrements> enregistrements,
                                            std::uint64_t numero,
                                            std::shared_ptr<SuiviBrouillons> suivi) {
    std::string issue =
        co_await enregistrer_page(std::move(sorties), std::move(modele), std::move(page), suivi);
    if (enregistrements.peek().dernier == numero)
        statut.set(std::move(issue));
    enregistrements.update([](Enregistrements& e) { --e.en_vol; });
}

} // namespace

std::string_view statut_enregistre(ResteDuBrouillon reste) {
    return reste == ResteDuBrouillon::Rien ? statut_page_enregistree : statut_elements_enregistres;
}

SortiesEnregistrement sorties_enregistrement(plateforme::Services services) {
    return {
        plateforme::lire_cible,
        [services](std::string chemin, std::string corps) {
            return plateforme::requete_authentifiee(services, std::move(chemin), std::move(corps));
        },
    };
}

void lancer_enregistrement(ui::Scope& scope, const SortiesEnregistrement& sorties,
                           ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                           ui::Signal<std::size_t> page_courante,
                           ui::Signal<std::optional<std::string>> statut,
                           ui::Signal<Enregistrements> enregistrements,
                           const std::shared_ptr<SuiviBrouillons>& suivi) {
    const auto& courant = modele.peek();
    if (!courant)
        return;
    const std::size_t page = page_courante.peek();
    if (page >= courant->pages.size())
        return;
    std::uint64_t numero = 0;
    enregistrements.update([&](Enregistrements& e) {
        ++e.en_vol;
        numero = ++e.dernier;
    });
    statut.set(std::string(statut_en_cours));
    ui::spawn(scope, enregistrement_en_vol(sorties, *courant, courant->pages[page], statut,
                                           enregistrements, numero, suivi));
}

} // namespace ormelis::designer
