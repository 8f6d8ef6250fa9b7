// The page save and the export in headless Chromium, driven by real mouse events against the
// household stand-in: the piece opened from the library, a box dragged and a text added from the
// palette, saved, saved again while the user keeps working, and exported; a template with two
// edited pages saved one page at a time and opened again, by real keys. What the household, the
// draft and the exported file hold is read back, not only what the page shows.

#include "designer/brouillons.hpp"
#include "designer/enregistrement.hpp"
#include "essai_chromium.hpp"
#include "essai_designer.hpp"
#include "essai_foyer.hpp"
#include "kinds/element_writer.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/ecrans.hpp"
#include "plateforme/requetes.hpp"
#include "racine.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;
using essai::attendre;

constexpr std::string_view PIECE_DU_FOYER = "DEV-2025-0142";

class EnregistrementChromium : public essai::ChromiumSansTete<essai::FoyerApparie> {
protected:
    void SetUp() override {
        plateforme::compteur_accueil.set(0);
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        documents_ = domicile.dossier_utilisateur("XDG_DOCUMENTS_DIR", "Documents");
    }

    void cliquer_sur(std::string_view testid) {
        auto [x, y] = centre(testid);
        cliquer(x, y);
    }

    std::string texte_de(std::string_view testid) {
        auto v = page(fmt::format(
            R"(const e = document.querySelector('[data-testid="{}"]'); return e ? e.textContent : null;)",
            testid));
        return v.is_string() ? v.get<std::string>() : std::string();
    }

    // The status line, under the header's commands.
    std::string statut() { return texte_de("statut-enregistrement"); }

    bool attendre_statut(std::string_view attendu) {
        return tourner_jusqu_a([&] { return statut() == attendu; });
    }

    // The piece as the household now serves it.
    kinds::TemplateEntree piece_de_la_maison() {
        auto corps = attendre(plateforme::requete_authentifiee(
            services_, "/api/document/" + std::string(PIECE_DU_FOYER)));
        EXPECT_TRUE(corps) << (corps ? "" : corps.error().message);
        return essai::modele_de(corps ? *corps : std::string());
    }

    std::vector<json::Value> puts() {
        std::vector<json::Value> sortie;
        for (const auto& trace : maison().journal())
            if (trace["methode"] == "PUT")
                sortie.push_back(trace);
        return sortie;
    }

    // A member of the element of that id on page `page`, in its saved form; null when absent.
    static json::Value membre(const kinds::TemplateEntree& modele, std::size_t page,
                              std::string_view id, const char* cle) {
        for (const auto& e : modele.pages.at(page).elements) {
            const json::Value v = kinds::serialize_element(e);
            if (v.value("id", std::string()) == id)
                return v.value(cle, json::Value());
        }
        return json::Value();
    }

    static std::size_t textes(const kinds::PageEntree& page) {
        return std::ranges::count_if(page.elements, [](const kinds::TemplateElement& e) {
            return kinds::element_type_name(e) == "text";
        });
    }

    // The y of the element of that id on the first page.
    static double y_de(const kinds::TemplateEntree& modele, std::string_view id) {
        for (const auto& e : modele.pages.at(0).elements) {
            const json::Value v = kinds::serialize_element(e);
            if (v.value("id", std::string()) == id)
                return v.value("y", -1.0);
        }
        return -1.0;
    }

    // From the library to the workbench on the piece, by its row's "Ouvrir".
    void ouvrir_la_piece() {
        renderer->mount(
            ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services_, Racine}));
        ouvrir_depuis_la_bibliotheque(PIECE_DU_FOYER, "devis-renovation");
    }

    // The library shown, the row that names `nom` opened: the workbench on the template `cle`,
    // its load done.
    void ouvrir_depuis_la_bibliotheque(std::string_view nom, std::string_view cle) {
        const std::string ligne = fmt::format(
            R"([...document.querySelectorAll('li')].find(l => l.textContent.includes('{}')))", nom);
        ASSERT_TRUE(attendre_la_page("return !!" + ligne + ";"));
        auto [x, y] =
            centre_de(ligne + R"(?.querySelector('button'))"); // "Ouvrir" comes first in the row
        cliquer(x, y);
        ASSERT_TRUE(tourner_jusqu_a([&] { return texte_de("piece-ouverte") == cle; }));
    }

    // A click on the box of that element, which focuses the canvas, then one key.
    void pousser(std::string_view id, std::string_view touche_fleche) {
        const auto [x, y] = centre_de(fmt::format(
            R"(document.querySelector('[data-testid="boite-element"][data-element-id="{}"]'))",
            id));
        cliquer(x, y);
        touche(touche_fleche);
    }

    // The i-th button of that test id, clicked at its centre.
    void cliquer_le(std::string_view testid, int i) {
        const auto [x, y] = centre_de(
            fmt::format(R"(document.querySelectorAll('[data-testid="{}"]')[{}])", testid, i));
        cliquer(x, y);
    }

    bool avis_ecart() {
        return page(R"(return !!document.querySelector('[data-testid="avis-ecart"]');)") ==
               json::Value(true);
    }

    plateforme::Services services_ = essai::services_essai();
    fs::path documents_;
};

TEST_F(EnregistrementChromium, EnregistrerPuisExporter) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_la_piece());
    const auto chargee = piece_de_la_maison();
    const std::size_t textes_avant = textes(chargee.pages[0]);
    EXPECT_FALSE(essai::brouillon_stocke(PIECE_DU_FOYER)); // nothing edited yet

    // A box dragged down the sheet by the pointer, a text added from the palette, then the save
    // of that page.
    ASSERT_TRUE(attendre_la_page(
        R"(return !!document.querySelector('[data-element-id="courrier-garde"]');)"));
    const auto [x0, y0] = centre_de(
        R"(document.querySelector('[data-testid="boite-element"][data-element-id="courrier-garde"]'))");
    appuyer(x0, y0);
    for (int i = 1; i <= 8; ++i)
        glisser(x0, y0 + 5 * i);
    relacher(x0, y0 + 40);
    ASSERT_TRUE(tourner_jusqu_a([&] {
        const auto b = essai::brouillon_stocke(PIECE_DU_FOYER);
        return b && y_de(*b, "courrier-garde") != y_de(chargee, "courrier-garde");
    }));
    // The panel of the dragged box comes at the release, and narrows the palette's row: its
    // buttons are measured once it is there.
    ASSERT_TRUE(
        attendre_la_page(R"(return !!document.querySelector('[data-testid="panneau-element"]');)"));
    cliquer_sur("palette-text");
    // The draft that holds the added text was written after the release: the box's last place.
    ASSERT_TRUE(tourner_jusqu_a([&] {
        const auto b = essai::brouillon_stocke(PIECE_DU_FOYER);
        return b && textes(b->pages[0]) == textes_avant + 1;
    }));
    const double y_deplace = y_de(*essai::brouillon_stocke(PIECE_DU_FOYER), "courrier-garde");
    cliquer_sur("enregistrer");
    ASSERT_TRUE(attendre_statut("page enregistrée")) << statut();

    auto envois = puts();
    ASSERT_EQ(envois.size(), 1u);
    EXPECT_EQ(envois[0]["cible"], "/api/document/" + std::string(PIECE_DU_FOYER));
    const std::string corps = envois[0]["corps"].get<std::string>();
    EXPECT_TRUE(corps.starts_with(R"({"elements":[)")) << corps;
    EXPECT_TRUE(corps.ends_with(R"("pageId":"page-garde"})")) << corps;
    const auto enregistree = piece_de_la_maison();
    EXPECT_EQ(textes(enregistree.pages[0]), textes_avant + 1);
    EXPECT_EQ(y_de(enregistree, "courrier-garde"), y_deplace);
    EXPECT_EQ(enregistree.pages[1], chargee.pages[1]);
    // The household holds everything the workbench holds: the draft is gone.
    EXPECT_FALSE(essai::brouillon_stocke(PIECE_DU_FOYER));

    // A slow household: the user adds another text while the save travels. The household gets
    // the page as it was at the click; the later text survives in the draft. The save is held
    // until the test lets it go.
    maison().regle("chemin=/api/document/" + std::string(PIECE_DU_FOYER) +
                   "&methode=PUT&delai=600000&fois=1");
    cliquer_sur("palette-text");
    cliquer_sur("enregistrer");
    ASSERT_TRUE(tourner_jusqu_a([&] { return statut() == "en cours"; }));
    EXPECT_EQ(page(R"(return document.querySelector('[data-testid="enregistrer"]').disabled;)"),
              json::Value(true));
    cliquer_sur("palette-text");
    // The edit landed while the save was still on its way; otherwise this proves nothing.
    ASSERT_TRUE(tourner_jusqu_a([&] {
        const auto b = essai::brouillon_stocke(PIECE_DU_FOYER);
        return b && textes(b->pages[0]) == textes_avant + 3;
    }));
    ASSERT_EQ(statut(), "en cours");
    ASSERT_EQ(maison().controle("POST", "/controle/relacher", "").statut, 200);
    // The line says that the later text stays in the draft.
    ASSERT_TRUE(attendre_statut(statut_elements_enregistres)) << statut();
    EXPECT_EQ(textes(piece_de_la_maison().pages[0]), textes_avant + 2);
    const auto brouillon = essai::brouillon_stocke(PIECE_DU_FOYER);
    ASSERT_TRUE(brouillon);
    EXPECT_EQ(textes(brouillon->pages[0]), textes_avant + 3);

    // The export: the whole template in memory, indented, without the piece's data; the draft
    // stays.
    cliquer_sur("exporter");
    const auto fichier = documents_ / "devis-renovation.json";
    ASSERT_TRUE(attendre_statut("Modèle exporté : " + fichier.string())) << statut();
    const std::string exporte = essai::contenu_fichier(fichier);
    EXPECT_EQ(exporte, json::to_text(*brouillon, json::Layout::Indented));
    EXPECT_TRUE(
        exporte.starts_with("{\n  \"key\": \"devis-renovation\",\n  \"type\": \"quote\",\n"))
        << exporte.substr(0, 200);
    EXPECT_EQ(exporte.find("\"data\""), std::string::npos);
    EXPECT_TRUE(essai::brouillon_stocke(PIECE_DU_FOYER));
}

// One box nudged on each of two pages, the first page saved (the line says that the other page's
// change stays in the draft), the library, the piece opened again: the draft was made against
// what the household now holds, so nothing is said of another version, and the second page's edit
// is still in the draft. A save from another client is then told. A page copied with "⧉" cannot
// be saved, and the line says only why. In a window of 1,280 × 800.
TEST_F(EnregistrementChromium, UnePageEnregistreeSurDeuxPuisRouverte) {
    fenetre(1280, 800);
    constexpr std::string_view CAHIER = "mdl-cahier";
    const auto du_foyer = [&] {
        auto corps = attendre(
            plateforme::requete_authentifiee(services_, "/api/modele/" + std::string(CAHIER)));
        EXPECT_TRUE(corps) << (corps ? "" : corps.error().message);
        return essai::modele_de(corps ? *corps : std::string());
    };
    const auto brouillon = [&] { return essai::brouillon_stocke(CAHIER); };
    const auto revenir_et_rouvrir = [&] {
        cliquer_sur("retour-bibliotheque");
        ASSERT_TRUE(attendre_la_page(R"(return !document.querySelector('header nav');)"));
        ouvrir_depuis_la_bibliotheque("Cahier en quatre pages", "cahier-quatre-pages");
    };
    renderer->mount(
        ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services_, Racine}));
    ASSERT_NO_FATAL_FAILURE(
        ouvrir_depuis_la_bibliotheque("Cahier en quatre pages", "cahier-quatre-pages"));
    const auto servi = du_foyer();
    const json::Value x_logo = membre(servi, 0, "logo-cahier", "x");
    const json::Value y_lignes = membre(servi, 1, "lignes-cahier", "y");
    ASSERT_TRUE(x_logo.is_number() && y_lignes.is_number());
    const double x_pousse = x_logo.get<double>() + 1;
    const double y_pousse = y_lignes.get<double>() + 1;

    // The logo one millimetre right on the cover; the lines table one down on the second page.
    ASSERT_TRUE(
        attendre_la_page(R"(return !!document.querySelector('[data-element-id="logo-cahier"]');)"));
    pousser("logo-cahier", "ArrowRight");
    ASSERT_TRUE(tourner_jusqu_a([&] {
        const auto b = brouillon();
        return b && membre(*b, 0, "logo-cahier", "x") == json::Value(x_pousse);
    }));
    cliquer_le("page-onglet", 1);
    ASSERT_TRUE(attendre_la_page(
        R"(return !!document.querySelector('[data-element-id="lignes-cahier"]');)"));
    pousser("lignes-cahier", "ArrowDown");
    ASSERT_TRUE(tourner_jusqu_a([&] {
        const auto b = brouillon();
        return b && membre(*b, 1, "lignes-cahier", "y") == json::Value(y_pousse);
    }));

    // The cover saved: the household holds its edit, not the second page's.
    cliquer_le("page-onglet", 0);
    ASSERT_TRUE(
        attendre_la_page(R"(return !!document.querySelector('[data-element-id="logo-cahier"]');)"));
    cliquer_sur("enregistrer");
    ASSERT_TRUE(attendre_statut(statut_elements_enregistres)) << statut();
    const auto apres = du_foyer();
    EXPECT_EQ(membre(apres, 0, "logo-cahier", "x"), json::Value(x_pousse));
    EXPECT_EQ(membre(apres, 1, "lignes-cahier", "y"), y_lignes);

    // Opened again: no word of another version; the second page's edit is still there.
    ASSERT_NO_FATAL_FAILURE(revenir_et_rouvrir());
    EXPECT_FALSE(avis_ecart()) << statut();
    EXPECT_EQ(statut(), "");
    const auto garde = brouillon();
    ASSERT_TRUE(garde);
    EXPECT_EQ(membre(*garde, 1, "lignes-cahier", "y"), json::Value(y_pousse));
    EXPECT_EQ(membre(*garde, 0, "logo-cahier", "x"), json::Value(x_pousse));

    // Another client saves the recap page: the next opening tells it.
    const auto autre = attendre(plateforme::requete_authentifiee(
        services_, "/api/modele/" + std::string(CAHIER),
        std::string(R"({"elements":[],"pageId":"page-cahier-recap"})")));
    ASSERT_TRUE(autre) << autre.error().message;
    ASSERT_NO_FATAL_FAILURE(revenir_et_rouvrir());
    ASSERT_TRUE(tourner_jusqu_a([&] { return avis_ecart(); })) << statut();

    // The cover copied with "⧉", the copy current, then its save: one message, nothing sent.
    const std::size_t envois = puts().size();
    cliquer_le("page-dupliquer", 0);
    ASSERT_TRUE(attendre_la_page(
        R"(return document.querySelectorAll('[data-testid="page-onglet"]').length === 5 &&
                  document.querySelectorAll('[data-testid="page-onglet"]')[1]
                      .getAttribute('aria-current') === 'true';)"));
    cliquer_sur("enregistrer");
    ASSERT_TRUE(attendre_statut(statut_page_nouvelle)) << statut();
    EXPECT_FALSE(avis_ecart());
    EXPECT_EQ(puts().size(), envois);
}

// A page switched off and saved: the household gets its elements and keeps the page on, and the
// line, read whole in a window of 1,024 × 768, says that the switch stays in the draft; switched
// on again and saved, "page enregistrée". Regression: the line said "page enregistrée" while the
// household still printed the page.
// A page made in the workbench, by "+" then a text from the palette or by "⧉", is one the
// household does not hold: its save says that the box cannot receive it and that the export
// keeps it, and sends nothing; the draft holds the page with its content, and the export writes
// it. Regression: the line said "rien à enregistrer ici" of a page full of elements.
TEST_F(EnregistrementChromium, UnePageNouvelleNeVaQuALExport) {
    fenetre(1024, 768);
    ASSERT_NO_FATAL_FAILURE(ouvrir_la_piece());
    const auto active_au_foyer = [&] { return piece_de_la_maison().pages.at(0).enabled; };
    const auto active_au_brouillon = [&]() -> std::optional<bool> {
        const auto b = essai::brouillon_stocke(PIECE_DU_FOYER);
        return b ? std::optional(b->pages.at(0).enabled) : std::nullopt;
    };
    ASSERT_TRUE(active_au_foyer());
    cliquer_le("page-basculer", 0);
    ASSERT_TRUE(tourner_jusqu_a([&] { return active_au_brouillon() == false; }));
    ASSERT_TRUE(attendre_la_page(
        R"(return document.querySelector('[data-testid="page-onglet"]').textContent
                      .includes('· désactivée');)"));
    cliquer_sur("enregistrer");
    ASSERT_TRUE(attendre_statut(statut_elements_enregistres)) << statut();
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_EQ(maison().journal().back()["statut"], 200);
    EXPECT_TRUE(active_au_foyer());
    EXPECT_EQ(active_au_brouillon(), false);
    const json::Value coupes = page(essai::STATUT_ENTIER);
    EXPECT_EQ(coupes, json::Value::array()) << json::write_compact(coupes);
    cliquer_le("page-basculer", 0);
    ASSERT_TRUE(tourner_jusqu_a([&] { return active_au_brouillon() != false; }));
    cliquer_sur("enregistrer");
    ASSERT_TRUE(attendre_statut("page enregistrée")) << statut();
    EXPECT_EQ(puts().size(), 2u);
    EXPECT_TRUE(active_au_foyer());
    EXPECT_EQ(active_au_brouillon(), std::nullopt);
    const std::size_t envois = puts().size();

    const auto onglet_courant = [&] {
        return page(R"(const o = [...document.querySelectorAll('[data-testid="page-onglet"]')]
                           .find((o) => o.getAttribute('aria-current') === 'true');
                       return o ? o.querySelector('p').textContent : null;)");
    };
    struct Cas {
        const char* bouton;
        const char* titre;
        bool avec_texte; // a text added from the palette: the new page holds something
    };
    const Cas cas[] = {{"page-ajouter", "Nouvelle page", true},
                       {"page-dupliquer", "Page de garde (copie)", false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.bouton);
        cliquer_le("page-onglet", 0);
        ASSERT_TRUE(tourner_jusqu_a([&] { return onglet_courant() == "Page de garde"; }));
        cliquer_le(c.bouton, 0);
        ASSERT_TRUE(tourner_jusqu_a([&] { return onglet_courant() == c.titre; }));
        if (c.avec_texte) {
            cliquer_sur("palette-text");
            ASSERT_TRUE(attendre_la_page(
                R"(return document.querySelectorAll('[data-testid="boite-element"]').length === 1;)"));
        }
        cliquer_sur("enregistrer");
        ASSERT_TRUE(attendre_statut(statut_page_nouvelle)) << statut();
        EXPECT_EQ(puts().size(), envois);
        const auto brouillon = essai::brouillon_stocke(PIECE_DU_FOYER);
        ASSERT_TRUE(brouillon);
        const kinds::PageEntree& nouvelle = brouillon->pages.at(1);
        EXPECT_EQ(nouvelle.title, c.titre);
        EXPECT_FALSE(nouvelle.elements.empty());
        EXPECT_FALSE(nouvelle.extra.contains("id"));
    }

    // The export keeps both new pages, as the workbench holds them.
    cliquer_sur("exporter");
    const auto fichier = documents_ / "devis-renovation.json";
    ASSERT_TRUE(attendre_statut("Modèle exporté : " + fichier.string())) << statut();
    const auto exporte = essai::modele_de(essai::contenu_fichier(fichier));
    ASSERT_EQ(exporte.pages.size(), 5u);
    EXPECT_EQ(exporte.pages[1].title, "Page de garde (copie)");
    EXPECT_EQ(exporte.pages[1].elements.size(), exporte.pages[0].elements.size());
    EXPECT_EQ(exporte.pages[2].title, "Nouvelle page");
    ASSERT_EQ(exporte.pages[2].elements.size(), 1u);
    EXPECT_EQ(kinds::element_type_name(exporte.pages[2].elements[0]), "text");
    EXPECT_EQ(puts().size(), envois);
}

} // namespace
} // namespace ormelis::designer
