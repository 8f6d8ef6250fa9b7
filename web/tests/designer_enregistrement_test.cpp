// The page save and the template export: the request's body and path, every outcome of the save
// against the household stand-in, when the draft goes and when it stays, the export's text and
// its file.

#include "designer/brouillons.hpp"
#include "designer/chargement.hpp"
#include "designer/ecran.hpp"
#include "designer/enregistrement.hpp"
#include "designer/export.hpp"
#include "essai_attente.hpp"
#include "essai_designer.hpp"
#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "essai_ui.hpp"
#include "kinds/element_writer.hpp"
#include "plateforme/bureau.hpp"
#include "systeme/appels.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include <algorithm>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;
using essai::attendre;
using essai::modele_de;
using plateforme::Cible;
using plateforme::ErreurRequete;
using Reponse = std::expected<std::string, ErreurRequete>;
using Modele = std::optional<kinds::TemplateEntree>;
using Statut = std::optional<std::string>;

// The pages carry the household's ids; the second page has two elements, one of them of a kind
// the editor does not know.
constexpr std::string_view DEVIS_42 = R"({"key":"devis-42","type":"quote","id":"mdl-42","pages":[
    {"pageType":"cover","title":"Garde","enabled":true,"id":"p1","elements":[]},
    {"pageType":"content","title":"Détail","enabled":true,"id":"p2","elements":[
      {"id":"t","type":"text","x":10,"y":20.5,"w":30,"h":4,"fontSize":9,"zz":true},
      {"type":"mystere","x":1,"id":"m"}]}]})";

constexpr std::string_view TEXTE_NOUVEAU = R"({"id":"n","type":"text","x":12,"y":40,"w":60,"h":8})";

// What a fake household does with a save: counts it, runs `pendant` (the user at work while the
// request travels), and answers.
struct MaisonFactice {
    std::vector<std::pair<std::string, std::string>> envois; // path, body
    Reponse reponse = std::string(R"({"updatedAt":"2025-06-01T10:00:00Z"})");
    std::function<void()> pendant;
};

asio::awaitable<Reponse> repondre(Reponse reponse, std::function<void()> pendant) {
    if (pendant)
        pendant();
    co_return reponse;
}

SortiesEnregistrement sorties_factices(MaisonFactice& maison, std::optional<Cible> cible) {
    return {
        [cible] { return cible; },
        [&maison](std::string chemin, std::string corps) {
            maison.envois.emplace_back(std::move(chemin), std::move(corps));
            return repondre(maison.reponse, maison.pendant);
        },
    };
}

kinds::PageEntree page_de(std::string_view texte) {
    return modele_de(R"({"key":"k","type":"quote","pages":[)" + std::string(texte) + "]}")
        .pages.front();
}

// "Enregistrer la page" on page `page` of the template in `modele`, as the header's button does
// it, followed to its end: the status it leaves.
Statut cliquer_enregistrer(const SortiesEnregistrement& sorties, ui::Signal<Modele> modele,
                           std::size_t page,
                           const std::shared_ptr<SuiviBrouillons>& suivi = nullptr) {
    asio::io_context io;
    ui::MemoryDocument doc;
    ui::Renderer renderer(io.get_executor(), doc);
    ui::Scope scope(renderer, nullptr);
    ui::Signal<Statut> statut{Statut{}};
    ui::Signal<Enregistrements> enregistrements{Enregistrements{}};
    lancer_enregistrement(scope, sorties, modele, ui::Signal<std::size_t>(page), statut,
                          enregistrements, suivi);
    EXPECT_TRUE(essai::attendre_que([&] { return enregistrements.peek().en_vol == 0; },
                                    essai::limite_par_defaut,
                                    [&] {
                                        io.restart();
                                        if (io.poll() == 0)
                                            essai::petite_pause();
                                    }));
    return statut.peek();
}

Statut cliquer_enregistrer(const SortiesEnregistrement& sorties, kinds::TemplateEntree modele,
                           std::size_t page) {
    return cliquer_enregistrer(sorties, ui::Signal<Modele>(std::move(modele)), page);
}

// The body of the save of page `page` of that template.
std::string corps_envoye(const kinds::TemplateEntree& modele, std::size_t page) {
    MaisonFactice maison;
    cliquer_enregistrer(sorties_factices(maison, Cible::document("DEV-1")), modele, page);
    return maison.envois.empty() ? std::string("(rien d'envoyé)") : maison.envois[0].second;
}

TEST(EnregistrerPage, CorpsElementsPuisIdentifiantDeLaPage) {
    auto piece = modele_de(DEVIS_42);
    EXPECT_EQ(corps_envoye(piece, 0), R"({"elements":[],"pageId":"p1"})");
    // Whole numbers written "10.0", the retained members in place of the typed entries of the
    // same name, keys in byte order, the raw element as read.
    EXPECT_EQ(corps_envoye(piece, 1),
              R"({"elements":[{"fontSize":9,"h":4.0,"id":"t","type":"text","w":30.0,"x":10.0,)"
              R"("y":20.5,"zz":true},{"id":"m","type":"mystere","x":1}],"pageId":"p2"})");
    piece.pages[0].extra["id"] = "p\"1";
    EXPECT_EQ(corps_envoye(piece, 0), R"({"elements":[],"pageId":"p\"1"})");
}

TEST(EnregistrerPage, CheminUnSeulSegment) {
    struct Cas {
        Cible::Genre genre;
        std::string id;
        std::string chemin;
    };
    const Cas cas[] = {
        {Cible::Genre::Document, "DEV-2025-0142", "/api/document/DEV-2025-0142"},
        {Cible::Genre::Modele, "mdl-devis-renovation", "/api/modele/mdl-devis-renovation"},
        // Unencoded, libcurl would send this one as /api/document/Y.
        {Cible::Genre::Modele, "x/../../document/Y", "/api/modele/x%2F..%2F..%2Fdocument%2FY"},
        {Cible::Genre::Document, "..", "/api/document/%2E%2E"},
        {Cible::Genre::Document, "a b?c#d", "/api/document/a%20b%3Fc%23d"},
        {Cible::Genre::Document, "é", "/api/document/%C3%A9"},
    };
    for (const auto& c : cas) {
        auto modele = modele_de(DEVIS_42);
        modele.extra["id"] = c.id;
        MaisonFactice maison;
        const auto cible =
            c.genre == Cible::Genre::Document ? Cible::document("DEV-1") : Cible::modele("mdl-1");
        cliquer_enregistrer(sorties_factices(maison, cible), modele, 0);
        ASSERT_EQ(maison.envois.size(), 1u) << c.id;
        EXPECT_EQ(maison.envois[0].first, c.chemin) << c.id;
    }
}

// A template or a page without a usable "id": nothing is sent. A page without any "id" is one
// the designer made, which the household does not hold: the status says so, and that the export
// keeps it (regression: it said there was nothing to save on a page full of elements).
TEST(EnregistrerPage, RienAEnregistrerSansIdentifiant) {
    const std::pair<std::string, std::string_view> pages[] = {
        {R"({"pageType":"content","title":"P","enabled":true,"elements":[]})",
         statut_page_nouvelle},
        {R"({"pageType":"content","title":"P","enabled":true,
             "elements":[{"id":"t","type":"text","x":1,"y":1,"w":9,"h":9}]})",
         statut_page_nouvelle},
        {R"({"pageType":"content","title":"P","enabled":true,"elements":[],"id":12})",
         statut_rien_a_enregistrer},
        {R"({"pageType":"content","title":"P","enabled":true,"elements":[],"id":""})",
         statut_rien_a_enregistrer},
    };
    for (const auto& [page, attendu] : pages) {
        SCOPED_TRACE(page);
        MaisonFactice maison;
        auto modele = modele_de(DEVIS_42);
        modele.pages[0] = page_de(page);
        EXPECT_EQ(
            cliquer_enregistrer(sorties_factices(maison, Cible::document("DEV-1")), modele, 0),
            attendu);
        EXPECT_TRUE(maison.envois.empty());
    }
    // A page with an id, a template without one.
    auto catalogue = modele_de(R"({"key":"k","type":"quote","pages":[]})");
    catalogue.pages.push_back(modele_de(DEVIS_42).pages[0]);
    MaisonFactice maison;
    EXPECT_EQ(cliquer_enregistrer(sorties_factices(maison, Cible::document("DEV-1")), catalogue, 0),
              statut_rien_a_enregistrer);
    EXPECT_TRUE(maison.envois.empty());
}

// The template's own "id" names the resource, whatever the opened piece's identifier; the kind
// of the opened piece chooses the shelf.
TEST(EnregistrerPage, SousLIdentifiantDuModele) {
    MaisonFactice maison;
    const auto piece = modele_de(DEVIS_42);
    cliquer_enregistrer(sorties_factices(maison, Cible::document("DEV-9")), piece, 0);
    EXPECT_EQ(cliquer_enregistrer(sorties_factices(maison, Cible::modele("autre")), piece, 0),
              statut_page_enregistree);
    ASSERT_EQ(maison.envois.size(), 2u);
    EXPECT_EQ(maison.envois[0].first, "/api/document/mdl-42");
    EXPECT_EQ(maison.envois[1].first, "/api/modele/mdl-42");
}

// ---- Against the household stand-in ----

class EnregistrerPageMaison : public essai::FoyerApparie {
protected:
    // The household's piece DEV-2025-0142 as it now serves it.
    kinds::TemplateEntree piece() {
        auto corps =
            attendre(plateforme::requete_authentifiee(services, "/api/document/DEV-2025-0142"));
        EXPECT_TRUE(corps) << (corps ? "" : corps.error().message);
        return modele_de(corps ? *corps : std::string());
    }

    // Saves the second page ("page-detail") of the household's piece, a text added to it.
    Statut enregistrer(std::optional<Cible> cible) {
        auto modele = piece();
        modele.extra.erase("data");
        modele.pages.at(1).elements.push_back(essai::element_de(TEXTE_NOUVEAU));
        auto sorties = sorties_enregistrement(services);
        sorties.lire_cible = [cible] { return cible; };
        return cliquer_enregistrer(sorties, modele, 1);
    }

    plateforme::Services services = essai::services_essai();
};

TEST_F(EnregistrerPageMaison, LaMaisonGardeLaPage) {
    const auto avant = piece();
    EXPECT_EQ(enregistrer(Cible::document("DEV-2025-0142")), statut_page_enregistree);

    const auto journal = maison().journal();
    ASSERT_EQ(journal.size(), 3u); // two GETs, then the one PUT
    const auto& put = journal[2];
    EXPECT_EQ(put["methode"], "PUT");
    EXPECT_EQ(put["cible"], "/api/document/DEV-2025-0142");
    EXPECT_EQ(put["autorisation"], "valide");
    const std::string corps = put["corps"].get<std::string>();
    EXPECT_TRUE(corps.starts_with(R"({"elements":[)")) << corps;
    EXPECT_TRUE(corps.ends_with(R"("pageId":"page-detail"})")) << corps;

    const auto apres = piece();
    ASSERT_EQ(apres.pages.size(), avant.pages.size());
    EXPECT_EQ(apres.pages[1].elements.size(), avant.pages[1].elements.size() + 1);
    EXPECT_EQ(kinds::serialize_element(apres.pages[1].elements.back()),
              kinds::serialize_element(essai::element_de(TEXTE_NOUVEAU)));
    // Only the page's elements travel: the other pages, the page's own title stay.
    EXPECT_EQ(apres.pages[0], avant.pages[0]);
    EXPECT_EQ(apres.pages[1].title, avant.pages[1].title);
}

// Each line of the status table that the household decides, and whether the pass survives.
TEST_F(EnregistrerPageMaison, TableDesStatuts) {
    struct Cas {
        std::string regle; // empty: the household's own answer
        std::string statut;
        bool passe_gardee;
    };
    const std::string put = "chemin=/api/document/DEV-2025-0142&methode=PUT&";
    const Cas cas[] = {
        {"", std::string(statut_page_enregistree), true},
        {put + "statut=204", std::string(statut_page_enregistree), true}, // no body at all
        {put + "corps=", std::string(statut_page_enregistree), true},     // an empty body
        {put + "statut=500", "HTTP 500 Internal Server Error", true},
        {put + "statut=404", "HTTP 404 Not Found", true},
        {put + "statut=401", std::string(statut_sans_session), false},
        {put + "statut=403", std::string(statut_sans_session), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.regle);
        ASSERT_EQ(maison().controle("POST", "/controle/remise", "").statut, 200);
        appairer();
        if (!c.regle.empty())
            maison().regle(c.regle);
        EXPECT_EQ(enregistrer(Cible::document("DEV-2025-0142")), c.statut);
        EXPECT_EQ(plateforme::lire_laissez_passer().has_value(), c.passe_gardee);
    }
}

TEST_F(EnregistrerPageMaison, SansCibleNiSessionRienNePart) {
    EXPECT_EQ(enregistrer(std::nullopt), statut_sans_cible);
    ASSERT_TRUE(plateforme::oublier_laissez_passer());
    ASSERT_EQ(maison().controle("POST", "/controle/remise", "").statut, 200);

    auto sorties = sorties_enregistrement(services);
    sorties.lire_cible = [] { return std::optional(Cible::document("DEV-2025-0142")); };
    EXPECT_EQ(cliquer_enregistrer(sorties, modele_de(DEVIS_42), 0), statut_sans_session);
    EXPECT_TRUE(maison().journal().empty());
}

TEST_F(EnregistrerPageMaison, MaisonInjoignable) {
    auto modele = piece();
    maison().arreter();
    auto sorties = sorties_enregistrement(services);
    sorties.lire_cible = [] { return std::optional(Cible::document("DEV-2025-0142")); };
    const Statut statut = cliquer_enregistrer(sorties, modele, 1);
    ASSERT_TRUE(statut);
    EXPECT_TRUE(statut->starts_with("La maison ne répond pas : cet appareil est bien "
                                    "appairé, c'est la connexion qui manque. ("))
        << *statut;
    EXPECT_TRUE(plateforme::lire_laissez_passer().has_value());
}

// The household's next answer, after a save of one of two edited pages, is the version the draft
// now says it was made against: reopened (after a restart, say), the draft tells no gap and keeps
// the other page's edit. A save by another client is a gap.
TEST_F(EnregistrerPageMaison, RouvertApresLEnregistrementDUnePageSurDeux) {
    const Cible cahier = Cible::modele("mdl-cahier");
    const auto servie = [&] {
        auto corps = attendre(plateforme::charger_cible(services, cahier));
        EXPECT_TRUE(corps) << (corps ? "" : corps.error().message);
        return *migrer_tableaux_lignes(modele_de(corps ? *corps : std::string()));
    };
    // A tracker as a new showing of the workbench makes it: whether it tells a gap.
    const auto rouvrir = [&](const kinds::TemplateEntree& attendu) {
        ui::Signal<Modele> modele{Modele{}};
        ui::Signal<AvisBrouillon> avis{AvisBrouillon{}};
        SuiviBrouillons suivi(modele, avis);
        EXPECT_EQ(suivi.ouvrir_piece(servie(), cahier), attendu);
        return avis.peek().ecart;
    };

    ui::Signal<Modele> modele{Modele{}};
    auto suivi = std::make_shared<SuiviBrouillons>(modele);
    modele.set(suivi->ouvrir_piece(servie(), cahier));
    auto edite = *modele.peek();
    edite.pages.at(0).elements.at(0).known()->x += 1;
    edite.pages.at(1).elements.at(0).known()->y += 1;
    modele.set(edite);
    (void)suivi->apres_changement(EnGlissement::Non);
    auto sorties = sorties_enregistrement(services);
    sorties.lire_cible = [cahier] { return std::optional(cahier); };
    // The second page's edit stays in the draft, and the line says so.
    ASSERT_EQ(cliquer_enregistrer(sorties, modele, 0, suivi), statut_elements_enregistres);
    ASSERT_EQ(servie().pages[0], edite.pages[0]);
    ASSERT_NE(servie().pages[1], edite.pages[1]);

    EXPECT_FALSE(rouvrir(edite));
    EXPECT_FALSE(rouvrir(edite)); // and again: nothing told made it forget

    const auto autre = attendre(plateforme::requete_authentifiee(
        services, "/api/modele/mdl-cahier",
        std::string(R"({"elements":[],"pageId":"page-cahier-conditions"})")));
    ASSERT_TRUE(autre) << autre.error().message;
    EXPECT_TRUE(rouvrir(edite));
}

// ---- The draft after a save ----

class BrouillonApresEnregistrer : public essai::EssaiEnDomicileTemporaire {
protected:
    void SetUp() override {
        chargee_ = modele_de(DEVIS_42);
        suivi_ = std::make_shared<SuiviBrouillons>(modele_);
        (void)suivi_->ouvrir_piece(chargee_, Cible::document("DEV-42"));
    }

    // The template in memory becomes `modele`, and its draft is written as the workbench does.
    void editer(const kinds::TemplateEntree& modele) {
        modele_.set(modele);
        (void)suivi_->apres_changement(EnGlissement::Non);
    }

    // "Enregistrer la page" on page `page` of the template in memory, the household agreeing:
    // the status it leaves.
    [[nodiscard]] Statut enregistrer(std::size_t page) {
        return cliquer_enregistrer(sorties_factices(maison_, Cible::document("DEV-42")), modele_,
                                   page, suivi_);
    }

    bool brouillon() const { return charger_brouillon("DEV-42").has_value(); }

    kinds::TemplateEntree avec_texte(kinds::TemplateEntree modele, std::size_t page) {
        modele.pages.at(page).elements.push_back(essai::element_de(TEXTE_NOUVEAU));
        return modele;
    }

    kinds::TemplateEntree chargee_;
    ui::Signal<Modele> modele_{Modele{}};
    std::shared_ptr<SuiviBrouillons> suivi_;
    MaisonFactice maison_;
};

TEST_F(BrouillonApresEnregistrer, LaPageEnregistreeEtaitLaSeuleDifference) {
    editer(avec_texte(chargee_, 1));
    ASSERT_TRUE(brouillon());
    EXPECT_EQ(enregistrer(1), statut_page_enregistree);
    EXPECT_FALSE(brouillon());
    // The household's version moved: an edit writes the draft again, and an undo back to the
    // saved state deletes it.
    editer(avec_texte(avec_texte(chargee_, 1), 0));
    EXPECT_TRUE(brouillon());
    editer(avec_texte(chargee_, 1));
    EXPECT_FALSE(brouillon());
}

TEST_F(BrouillonApresEnregistrer, UneAutrePageModifieeGardeLeBrouillon) {
    editer(avec_texte(avec_texte(chargee_, 1), 0));
    EXPECT_EQ(enregistrer(1), statut_elements_enregistres);
    EXPECT_TRUE(brouillon());
    // The other page saved in turn: the household now holds everything.
    EXPECT_EQ(enregistrer(0), statut_page_enregistree);
    EXPECT_FALSE(brouillon());
}

// What a household that stores the page as sent serves at the next GET: the version loaded with
// that page's elements replaced, in a form of its own, as a household written in another language
// may give it: indented, whole numbers without ".0", "é" escaped.
std::string servie_apres(std::string_view chargee, const std::string& corps) {
    auto version = json::parse(chargee);
    auto envoi = json::parse(corps);
    EXPECT_TRUE(version && envoi);
    if (!version || !envoi)
        return {};
    for (auto& page : (*version)["pages"])
        if (page["id"] == (*envoi)["pageId"])
            page["elements"] = (*envoi)["elements"];
    std::string texte = json::write_pretty(*version);
    for (std::string_view entier : {".0,", ".0\n", ".0}"}) {
        for (auto i = texte.find(entier); i != std::string::npos; i = texte.find(entier, i))
            texte.erase(i, 2);
    }
    for (auto i = texte.find("é"); i != std::string::npos; i = texte.find("é", i))
        texte.replace(i, std::string_view("é").size(), "\\u00e9");
    return texte;
}

// The fault: saving one of two edited pages left the draft saying it was made against the
// version loaded, and every later opening warned of a change that only this save had made.
TEST_F(BrouillonApresEnregistrer, LeBrouillonGardeSuitLaVersionEnregistree) {
    auto modele = avec_texte(chargee_, 1);
    modele.pages[0].elements.push_back(essai::element_de(
        R"({"id":"r","type":"text","x":20,"y":30,"w":40,"h":10,"fontSize":9.0,"zz":[1.0,2]})"));
    editer(modele);
    ASSERT_EQ(enregistrer(0), statut_elements_enregistres);
    ASSERT_TRUE(brouillon());
    ASSERT_EQ(maison_.envois.size(), 1u);
    const std::string servie = servie_apres(DEVIS_42, maison_.envois[0].second);
    ASSERT_NE(servie.find(R"("fontSize": 9,)"), std::string::npos) << servie; // served otherwise

    // Reopened over what the household now serves: no gap, the other page's edit kept.
    ui::Signal<Modele> rouvert{Modele{}};
    ui::Signal<AvisBrouillon> avis{AvisBrouillon{}};
    SuiviBrouillons suivi(rouvert, avis);
    EXPECT_EQ(suivi.ouvrir_piece(modele_de(servie), Cible::document("DEV-42")), modele);
    EXPECT_EQ(avis.peek(), AvisBrouillon{});

    // Another device then saved the first page: the gap is told.
    std::string ailleurs = servie;
    ailleurs.replace(ailleurs.find(R"("x": 20)"), 7, R"("x": 21)");
    (void)suivi.ouvrir_piece(modele_de(ailleurs), Cible::document("DEV-42"));
    EXPECT_TRUE(avis.peek().ecart);
}

// Opened over a version that another device changed, the draft keeps the fingerprint it was made
// against after one page is saved: its other pages are still of that older version.
TEST_F(BrouillonApresEnregistrer, UnEcartDUnAutreAppareilReste) {
    const std::string empreinte = Brouillon::empreinte_de(chargee_);
    auto ailleurs = chargee_;
    ailleurs.pages[0].title = "Garde, vue d'ailleurs";
    essai::deposer_brouillon("DEV-42", Brouillon{.modele = avec_texte(avec_texte(chargee_, 1), 0),
                                                 .empreinte = empreinte}
                                           .texte());
    ui::Signal<AvisBrouillon> avis{AvisBrouillon{}};
    suivi_ = std::make_shared<SuiviBrouillons>(modele_, avis);
    modele_.set(suivi_->ouvrir_piece(ailleurs, Cible::document("DEV-42")));
    ASSERT_TRUE(avis.peek().ecart);
    EXPECT_EQ(enregistrer(1), statut_elements_enregistres);
    EXPECT_EQ(charger_brouillon("DEV-42")->empreinte, empreinte);
}

TEST_F(BrouillonApresEnregistrer, PagesDeplaceesGardentLeBrouillon) {
    auto deplacees = avec_texte(chargee_, 1);
    std::swap(deplacees.pages[0], deplacees.pages[1]);
    editer(deplacees);
    EXPECT_EQ(enregistrer(0), statut_elements_enregistres); // the page "p2", now first
    EXPECT_TRUE(brouillon());
}

TEST_F(BrouillonApresEnregistrer, ModificationPendantLEnvoiGardeLeBrouillon) {
    editer(avec_texte(chargee_, 1));
    maison_.pendant = [this] { editer(avec_texte(avec_texte(chargee_, 1), 1)); };
    EXPECT_EQ(enregistrer(1), statut_elements_enregistres);
    ASSERT_TRUE(brouillon());
    EXPECT_EQ(charger_brouillon("DEV-42")->modele, avec_texte(avec_texte(chargee_, 1), 1));
}

TEST_F(BrouillonApresEnregistrer, UnEchecGardeLeBrouillon) {
    editer(avec_texte(chargee_, 1));
    maison_.reponse = std::unexpected(ErreurRequete::texte("HTTP 500 Internal Server Error"));
    EXPECT_EQ(cliquer_enregistrer(sorties_factices(maison_, Cible::document("DEV-42")), modele_, 1,
                                  suivi_),
              "HTTP 500 Internal Server Error");
    EXPECT_TRUE(brouillon());
}

// A page the loaded version lacks: what the household now holds is unknown.
TEST_F(BrouillonApresEnregistrer, PageInconnueDuChargementGardeLeBrouillon) {
    auto modele = avec_texte(chargee_, 1);
    modele.pages[1].extra["id"] = "p-nouvelle";
    editer(modele);
    EXPECT_EQ(enregistrer(1), statut_elements_enregistres);
    EXPECT_TRUE(brouillon());
}

// A save carries the page's elements alone: whatever else the template in memory holds stays in
// the draft, and the line says so; "page enregistrée" only when the household now holds all of
// it. Regression: a page switched off and saved said "page enregistrée" while the household
// still printed it.
TEST_F(BrouillonApresEnregistrer, LeStatutDitCeQueLaMaisonNAPasRecu) {
    struct Cas {
        const char* nom;
        std::function<void(kinds::TemplateEntree&)> changer;
        std::string_view statut;
    };
    const Cas cas[] = {
        {"the page's elements only", [&](auto& m) { m = avec_texte(m, 1); },
         statut_page_enregistree},
        {"the page switched off", [](auto& m) { m.pages[1].enabled = false; },
         statut_elements_enregistres},
        {"the page's title", [](auto& m) { m.pages[1].title = "Détail des travaux"; },
         statut_elements_enregistres},
        {"the page's type", [](auto& m) { m.pages[1].page_type = "recap"; },
         statut_elements_enregistres},
        {"the pages' order",
         [&](auto& m) {
             m = avec_texte(m, 1);
             std::swap(m.pages[0], m.pages[1]);
         },
         statut_elements_enregistres},
        {"another page", [&](auto& m) { m = avec_texte(avec_texte(m, 1), 0); },
         statut_elements_enregistres},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The piece loaded anew, without a draft.
        ASSERT_TRUE(systeme::supprimer_fichier(*fichier_brouillon("DEV-42")));
        suivi_ = std::make_shared<SuiviBrouillons>(modele_);
        modele_.set(suivi_->ouvrir_piece(chargee_, Cible::document("DEV-42")));
        auto modele = chargee_;
        c.changer(modele);
        editer(modele);
        ASSERT_TRUE(brouillon());
        const std::size_t page = modele.pages[0].extra.at("id") == "p2" ? 0 : 1;
        EXPECT_EQ(enregistrer(page), c.statut);
        EXPECT_EQ(brouillon(), c.statut != statut_page_enregistree);
        if (brouillon()) {
            EXPECT_EQ(charger_brouillon("DEV-42")->modele, modele);
        }
    }
}

// ---- Export ----

class ExporterFichier : public essai::EssaiEnDomicileTemporaire {
protected:
    // The profile folder: there is no Documents folder until a test makes one.
    fs::path dossier() const { return domicile.profil(); }

    // "Exporter" on that template: the text of the file it wrote.
    std::string exporter(const kinds::TemplateEntree& modele) {
        ui::Signal<Statut> statut{Statut{}};
        exporter_modele(ui::Signal<Modele>(modele), statut);
        const auto fichier = dossier() / (modele.key + ".json");
        EXPECT_EQ(statut.peek(), "Modèle exporté : " + fichier.string());
        return essai::contenu_fichier(fichier);
    }
};

// The template's indented text, which the export writes (checked word for word below).
std::string texte_indente(const kinds::TemplateEntree& modele) {
    return json::to_text(modele, json::Layout::Indented);
}

kinds::TemplateEntree relu(const std::string& texte) {
    json::TextReader lecteur(texte);
    auto modele = kinds::read_template_entree(lecteur);
    EXPECT_TRUE(modele) << modele.error().to_string();
    return modele ? *modele : kinds::TemplateEntree{};
}

TEST_F(ExporterFichier, TexteIndente) {
    auto modele = modele_de(R"({"type":"quote","key":"k","zeta":[1,2.5],"id":"mdl-1",
        "pages":[{"title":"Vide","pageType":"cover","enabled":false,"elements":[]},
          {"title":"P","pageType":"content","enabled":true,"id":"p1","enabledForTypes":["PRDP"],
          "elements":[{"id":"t","type":"text","x":10,"y":20,"w":30,"h":4.5,"zz":{},"fontSize":9},
          {"type":"mystere","x":1,"id":"m","o":{"b":[],"a":null}}]}],"data":{"lines":[]}})");
    modele.extra.erase("data");
    const std::string texte = exporter(modele);
    EXPECT_EQ(texte, R"({
  "key": "k",
  "type": "quote",
  "pages": [
    {
      "pageType": "cover",
      "title": "Vide",
      "enabled": false,
      "elements": []
    },
    {
      "pageType": "content",
      "title": "P",
      "enabled": true,
      "enabledForTypes": [
        "PRDP"
      ],
      "elements": [
        {
          "id": "t",
          "x": 10.0,
          "y": 20.0,
          "w": 30.0,
          "h": 4.5,
          "type": "text",
          "fontSize": 9.0,
          "fontSize": 9,
          "type": "text",
          "zz": {}
        },
        {
          "id": "m",
          "o": {
            "a": null,
            "b": []
          },
          "type": "mystere",
          "x": 1
        }
      ],
      "id": "p1"
    }
  ],
  "id": "mdl-1",
  "zeta": [
    1,
    2.5
  ]
})");
    // What the export writes reads back as the same template.
    EXPECT_EQ(relu(texte), modele);
}

TEST_F(ExporterFichier, ThemeEtLibelle) {
    auto modele = modele_de(R"({"key":"k","label":"Devis","type":"quote","pages":[],
        "themeConfig":{"primaryColor":"111111","secondaryColor":"222222","accentColor":"333333",
          "textColor":"444444","lightBgColor":"555555","fontFamily":"Barlow","baseFontSize":9,
          "pageMarginTop":10,"pageMarginBottom":10.5,"pageMarginLeft":0,"pageMarginRight":12}})");
    EXPECT_EQ(exporter(modele), R"({
  "key": "k",
  "label": "Devis",
  "type": "quote",
  "themeConfig": {
    "primaryColor": "111111",
    "secondaryColor": "222222",
    "accentColor": "333333",
    "textColor": "444444",
    "lightBgColor": "555555",
    "fontFamily": "Barlow",
    "baseFontSize": 9.0,
    "pageMarginTop": 10.0,
    "pageMarginBottom": 10.5,
    "pageMarginLeft": 0.0,
    "pageMarginRight": 12.0
  },
  "pages": []
})");
}

// The key names a file of the folder, or nothing is written.
TEST_F(ExporterFichier, ClesRefusees) {
    const std::string refusees[] = {
        "",
        ".",
        "..",
        "a/b",
        "../devis",
        "a\\b",
        std::string("a\0b", 3),
        "a\nb",
        "a\x1f",
        "a\x7f",
        std::string(251, 'x'), // 256 bytes with ".json"
    };
    auto modele = modele_de(DEVIS_42);
    ui::Signal<Statut> statut{Statut{}};
    for (const auto& cle : refusees) {
        SCOPED_TRACE(cle);
        modele.key = cle;
        exporter_modele(ui::Signal<Modele>(modele), statut);
        EXPECT_EQ(statut.peek(),
                  "Export impossible : la clé du modèle ne peut pas servir de nom de fichier");
    }
    EXPECT_TRUE(fs::is_empty(dossier()));
    const std::string acceptees[] = {"devis-renovation",   "a:b", "é t é", "...", ".cache",
                                     std::string(250, 'x')};
    for (const auto& cle : acceptees) {
        SCOPED_TRACE(cle);
        modele.key = cle;
        EXPECT_EQ(relu(exporter(modele)), modele);
    }
}

TEST_F(ExporterFichier, DocumentsSinonProfilEtLeBrouillonReste) {
    const auto modele = modele_de(DEVIS_42);
    essai::deposer_brouillon("DEV-42", Brouillon{.modele = modele}.texte());
    ui::Signal<Modele> courant{Modele(modele)};
    ui::Signal<Statut> statut{Statut{}};

    exporter_modele(courant, statut);
    const auto dans_profil = dossier() / "devis-42.json";
    EXPECT_EQ(statut.peek(), "Modèle exporté : " + dans_profil.string());
    EXPECT_EQ(essai::contenu_fichier(dans_profil), texte_indente(modele));

    domicile.dossier_utilisateur("XDG_DOCUMENTS_DIR", "Documents");
    exporter_modele(courant, statut);
    const auto dans_documents = dossier() / "Documents" / "devis-42.json";
    EXPECT_EQ(statut.peek(), "Modèle exporté : " + dans_documents.string());
    // Exporting again replaces the file.
    auto change = modele;
    change.label = "Nouveau";
    courant.set(change);
    exporter_modele(courant, statut);
    EXPECT_EQ(essai::contenu_fichier(dans_documents), texte_indente(change));
    EXPECT_TRUE(charger_brouillon("DEV-42"));
}

// A write that fails half-way leaves the earlier export whole: the file size limit stops the
// temporary file, whoever runs the test.
TEST_F(ExporterFichier, EchecDEcritureGardeLExportPrecedent) {
    auto modele = modele_de(DEVIS_42);
    ui::Signal<Modele> courant{Modele(modele)};
    ui::Signal<Statut> statut{Statut{}};
    exporter_modele(courant, statut);
    const auto fichier = dossier() / "devis-42.json";
    const std::string precedent = essai::contenu_fichier(fichier);
    ASSERT_EQ(precedent, texte_indente(modele));

    modele.label = std::string(4096, 'L');
    courant.set(modele);
    rlimit avant{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
    auto signal_avant = std::signal(SIGXFSZ, SIG_IGN);
    rlimit petite = avant;
    petite.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &petite), 0);
    exporter_modele(courant, statut);
    ::setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signal_avant);

    ASSERT_TRUE(statut.peek());
    EXPECT_EQ(*statut.peek(),
              "Export impossible : " + fichier.string() + " : write: " + std::strerror(EFBIG));
    EXPECT_EQ(essai::contenu_fichier(fichier), precedent);
    // No temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dossier()), fs::directory_iterator()), 1);
}

TEST_F(ExporterFichier, DossierEnLectureSeule) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    ui::Signal<Modele> courant{Modele(modele_de(DEVIS_42))};
    ui::Signal<Statut> statut{Statut{}};
    exporter_modele(courant, statut);
    const auto fichier = dossier() / "devis-42.json";
    const std::string precedent = essai::contenu_fichier(fichier);
    fs::permissions(dossier(), fs::perms::owner_read | fs::perms::owner_exec);
    auto change = modele_de(DEVIS_42);
    change.label = "Autre";
    courant.set(change);
    exporter_modele(courant, statut);
    fs::permissions(dossier(), fs::perms::owner_all);
    EXPECT_EQ(statut.peek(),
              "Export impossible : " + fichier.string() + " : open: " + std::strerror(EACCES));
    EXPECT_EQ(essai::contenu_fichier(fichier), precedent);
}

// ---- The header's two commands, in the in-memory document ----

// The workbench's sources and its way to the household, for the component below.
struct EnteteFactice {
    std::optional<Cible> cible;
    std::string piece;
    std::vector<std::string> chemins;            // of the saves sent
    std::shared_ptr<asio::steady_timer> reponse; // cancelled: the household answers
    // When given, each save in turn waits for its own timer and gets its own answer.
    std::vector<std::pair<std::shared_ptr<asio::steady_timer>, Reponse>> reponses;
};

EnteteFactice& entete_factice() {
    static EnteteFactice e;
    return e;
}

asio::awaitable<std::expected<std::string, std::string>> contenu_maison(std::string nom) {
    co_return essai::fichier_maison(nom);
}

asio::awaitable<Reponse> piece_factice(Cible) {
    co_return entete_factice().piece;
}

asio::awaitable<Reponse> reponse_differee(std::shared_ptr<asio::steady_timer> minuterie,
                                          Reponse reponse = std::string()) {
    std::error_code e;
    co_await minuterie->async_wait(asio::redirect_error(asio::use_awaitable, e));
    co_return reponse;
}

ui::Node EtabliFactice(ui::Scope& s) {
    ui::provide_context(s, SourcesPiece{.lire_cible = [] { return entete_factice().cible; },
                                        .telecharger_contenu = contenu_maison,
                                        .charger_cible = piece_factice});
    ui::provide_context(s, SortiesEnregistrement{[] { return entete_factice().cible; },
                                                 [](std::string chemin, std::string) {
                                                     auto& f = entete_factice();
                                                     f.chemins.push_back(std::move(chemin));
                                                     if (f.chemins.size() <= f.reponses.size()) {
                                                         const auto& [minuterie, reponse] =
                                                             f.reponses[f.chemins.size() - 1];
                                                         return reponse_differee(minuterie,
                                                                                 reponse);
                                                     }
                                                     return reponse_differee(f.reponse);
                                                 }});
    return ui::component(Etabli);
}

class EnteteEtabli : public essai::UiTest {
protected:
    void SetUp() override {
        entete_factice() = EnteteFactice{};
        entete_factice().reponse =
            std::make_shared<asio::steady_timer>(io, asio::steady_timer::time_point::max());
    }
    void TearDown() override {
        renderer.unmount();
        entete_factice() = EnteteFactice{};
        UiTest::TearDown();
    }

    void monter() {
        renderer.mount(ui::component(EtabliFactice));
        settle();
        ASSERT_NE(doc.find_tag("header"), nullptr);
    }

    void cliquer(std::string_view testid) {
        doc.click(by_testid(testid));
        settle();
    }

    // The status line: the last paragraph of the workbench's header (the first header; the
    // element panel has its own).
    std::string statut() {
        auto* entete = doc.find_tag("header");
        auto paragraphes = doc.find_all_tag("p");
        for (auto it = paragraphes.rbegin(); it != paragraphes.rend(); ++it)
            for (auto* e = (*it)->parent; e != nullptr; e = e->parent)
                if (e == entete)
                    return ui::MemoryDocument::text_content(**it);
        return "(pas de ligne)";
    }

    essai::DomicileTemporaire domicile_; // HOME and the data folder, for the export and the drafts
};

// A catalogue template has no save, but its export reports on the line under the notice.
TEST_F(EnteteEtabli, CatalogueExporteEtLeDit) {
    monter();
    EXPECT_EQ(doc.find_testid("enregistrer"), nullptr);
    EXPECT_EQ(statut(), "");
    cliquer("exporter");
    const auto fichier = domicile_.profil() / "devis-simple.json";
    EXPECT_EQ(statut(), "Modèle exporté : " + fichier.string());
    EXPECT_TRUE(fs::exists(fichier));
}

// A full disk, the system's writes refused with ENOSPC whoever runs the test: the status line
// says so in the system's words, after the file's path, and no file is left behind.
TEST_F(EnteteEtabli, ExportSurUnDisquePleinLeDit) {
    monter();
    {
        const systeme::AppelsBruts avant = systeme::appels_bruts();
        systeme::appels_bruts().write = [](int, const void*, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        cliquer("exporter");
        systeme::appels_bruts() = avant;
    }
    const auto fichier = domicile_.profil() / "devis-simple.json";
    EXPECT_EQ(statut(),
              "Export impossible : " + fichier.string() + " : write: " + std::strerror(ENOSPC));
    // Nor its temporary file.
    EXPECT_TRUE(std::ranges::none_of(
        fs::directory_iterator(domicile_.profil()), [](const fs::directory_entry& e) {
            return e.path().filename().string().find("devis-simple") != std::string::npos;
        }));
}

TEST_F(EnteteEtabli, EnregistrerEnCoursPuisEnregistree) {
    entete_factice().cible = Cible::document("DEV-42");
    entete_factice().piece = std::string(DEVIS_42);
    monter();
    EXPECT_FALSE(by_testid("enregistrer").disabled);
    cliquer("enregistrer");
    EXPECT_EQ(statut(), "en cours");
    EXPECT_TRUE(by_testid("enregistrer").disabled);
    EXPECT_EQ(entete_factice().chemins, std::vector<std::string>{"/api/document/mdl-42"});

    entete_factice().reponse->cancel();
    settle();
    EXPECT_EQ(statut(), "page enregistrée");
    EXPECT_FALSE(by_testid("enregistrer").disabled);
}

// A page switched off, then saved: the household takes its elements but not the switch, which
// the line says stays in the draft; switched on again and saved, the household holds everything
// the workbench holds.
TEST_F(EnteteEtabli, UnePageDesactiveeNEstPasDiteEnregistree) {
    entete_factice().cible = Cible::document("DEV-42");
    entete_factice().piece = std::string(DEVIS_42);
    monter();
    const auto enregistrer = [&] {
        cliquer("enregistrer");
        EXPECT_EQ(statut(), "en cours");
        entete_factice().reponse->cancel();
        settle();
        return statut();
    };
    doc.click(*doc.find_all_testid("page-basculer").at(0));
    settle();
    ASSERT_TRUE(essai::brouillon_stocke("DEV-42"));
    ASSERT_FALSE(essai::brouillon_stocke("DEV-42")->pages[0].enabled);
    EXPECT_EQ(enregistrer(),
              "éléments de la page enregistrés ; vos autres changements restent dans le brouillon "
              "de cet ordinateur : « Exporter » les garde dans un fichier");
    ASSERT_TRUE(essai::brouillon_stocke("DEV-42"));
    EXPECT_FALSE(essai::brouillon_stocke("DEV-42")->pages[0].enabled);

    doc.click(*doc.find_all_testid("page-basculer").at(0));
    settle();
    EXPECT_EQ(enregistrer(), "page enregistrée");
    EXPECT_FALSE(essai::brouillon_stocke("DEV-42"));
    EXPECT_EQ(entete_factice().chemins.size(), 2u);
}

// A page the household does not hold yet (a copy made with "⧉") cannot be saved, and the line
// says only why, even over a draft whose version has changed since: the notice that a save would
// replace the household's page does not follow it. No request leaves.
TEST_F(EnteteEtabli, UnePageNouvelleNePeutEtreEnregistree) {
    entete_factice().cible = Cible::document("DEV-42");
    entete_factice().piece = std::string(DEVIS_42);
    auto ancienne = modele_de(DEVIS_42);
    ancienne.pages[0].title = "Garde d'avant";
    essai::deposer_brouillon(
        "DEV-42",
        Brouillon{.modele = ancienne, .empreinte = Brouillon::empreinte_de(ancienne)}.texte());
    monter();
    ASSERT_NE(doc.find_testid("avis-ecart"), nullptr);

    doc.click(*doc.find_all_testid("page-dupliquer").at(0));
    settle();
    ASSERT_EQ(doc.find_all_testid("page-onglet").size(), 3u);
    cliquer("enregistrer");
    EXPECT_EQ(statut(), "page nouvelle : votre box ne peut pas recevoir une page qu'elle n'a pas ; "
                        "« Exporter » la garde dans un fichier");
    EXPECT_EQ(doc.find_testid("avis-ecart"), nullptr);
    EXPECT_TRUE(entete_factice().chemins.empty());

    // Back on a page the household holds, the save is the way to replace it: the notice is back
    // with its answer.
    doc.click(*doc.find_all_testid("page-onglet").at(0));
    settle();
    cliquer("enregistrer");
    EXPECT_EQ(statut(), "en cours — Ce brouillon a été fait sur une version plus ancienne : le "
                        "foyer a changé depuis. Enregistrer la page la remplacera par ce que "
                        "vous voyez.");
}

// Two saves on their way: an export meanwhile does not free the button, the second save's
// failure is what the line says when both have ended, and the button waits for both.
TEST_F(EnteteEtabli, DeuxEnregistrementsLeDernierDemandeFaitLeStatut) {
    entete_factice().cible = Cible::document("DEV-42");
    entete_factice().piece = std::string(DEVIS_42);
    auto premiere = std::make_shared<asio::steady_timer>(io, asio::steady_timer::time_point::max());
    auto seconde = std::make_shared<asio::steady_timer>(io, asio::steady_timer::time_point::max());
    entete_factice().reponses = {
        {premiere, std::string()},
        {seconde, std::unexpected(ErreurRequete::texte("HTTP 500 Internal Server Error"))}};
    monter();
    // Clicked before the workbench answers the first: every click counts.
    doc.click(by_testid("enregistrer"));
    doc.click(by_testid("exporter"));
    doc.click(by_testid("palette-text"));
    doc.click(by_testid("enregistrer"));
    settle();
    ASSERT_EQ(entete_factice().chemins.size(), 2u);
    EXPECT_EQ(statut(), "en cours");
    EXPECT_TRUE(by_testid("enregistrer").disabled);

    cliquer("exporter");
    EXPECT_TRUE(statut().starts_with("Modèle exporté : ")) << statut();
    EXPECT_TRUE(by_testid("enregistrer").disabled);

    seconde->cancel();
    settle();
    EXPECT_EQ(statut(), "HTTP 500 Internal Server Error");
    EXPECT_TRUE(by_testid("enregistrer").disabled);
    premiere->cancel();
    settle();
    EXPECT_EQ(statut(), "HTTP 500 Internal Server Error");
    EXPECT_FALSE(by_testid("enregistrer").disabled);
}

} // namespace
} // namespace ormelis::designer
