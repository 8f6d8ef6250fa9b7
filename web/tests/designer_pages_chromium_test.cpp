// The pages bar in headless Chromium, driven by real mouse input, on the four-page template the
// household stand-in serves: tabs dragged to a new place, presses that are only clicks, drags
// dropped beside the strip or lost outside it, and the page actions; what the workbench holds is
// read back from the bar and from the draft it writes after every change.
#include "designer/actions.hpp"
#include "designer/ecran.hpp"
#include "essai_chromium.hpp"
#include "essai_designer.hpp"
#include "essai_foyer.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "ui/renderer.hpp"
#include "vue/pont.hpp"

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <set>

namespace ormelis::designer {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> ORDRE_SERVI = {"Page de garde", "Détail des travaux",
                                              "Récapitulatif", "Conditions générales"};

// A tab's box in viewport px.
struct BoiteOnglet {
    double gauche = 0;
    double droite = 0;
    double haut = 0;
    double bas = 0;
    double x() const { return (gauche + droite) / 2; }
    double hauteur() const { return bas - haut; }
};

class BarreChromium : public essai::ChromiumSansTete<essai::FoyerApparie> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        plateforme::poser_cible(cible);
        renderer->mount(ui::component(
            essai::AvecServices, essai::ProprietesAvecServices{&services, Etabli, pont.get()}));
        ASSERT_TRUE(attendre_la_page(
            "return document.querySelectorAll('[data-testid=\"page-onglet\"]').length === 4;"));
    }

    void TearDown() override {
        if (renderer)
            renderer->unmount();
        plateforme::poser_cible(std::nullopt);
        ChromiumSansTete::TearDown();
    }

    // The tabs' titles, in the bar's order.
    std::vector<std::string> titres() {
        const auto t = page(R"(return [...document.querySelectorAll('[data-testid="page-onglet"]')]
            .map((o) => o.querySelector('p').textContent);)");
        return t.is_array() ? t.get<std::vector<std::string>>() : std::vector<std::string>{};
    }
    bool attendre_titres(const std::vector<std::string>& attendus) {
        return tourner_jusqu_a([&] { return titres() == attendus; });
    }

    std::vector<BoiteOnglet> onglets() {
        const auto t = page(R"(return [...document.querySelectorAll('[data-testid="page-onglet"]')]
            .map((o) => { const r = o.getBoundingClientRect();
                          return [r.left, r.right, r.top, r.bottom]; });)");
        std::vector<BoiteOnglet> boites;
        for (const auto& b : t)
            boites.push_back(
                {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()});
        return boites;
    }
    BoiteOnglet bande() {
        const auto r = page("const r = document.getElementById('bande-pages')"
                            ".getBoundingClientRect(); return [r.left, r.right, r.top, r.bottom];");
        return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
    }

    // The tab whose aria-current is "true", or -1.
    int onglet_actif() {
        return page(R"(return [...document.querySelectorAll('[data-testid="page-onglet"]')]
            .findIndex((o) => o.getAttribute('aria-current') === 'true');)")
            .get<int>();
    }
    // Whether some tab row is still drawn as dragged.
    bool un_onglet_tire() {
        return page(R"(return [...document.querySelectorAll('[data-testid="page-rangee"]')]
            .some((r) => r.className.includes('opacity-80') || r.style.transform !== '');)")
            .get<bool>();
    }

    // A drag of the pointer from (x, y0) to (x1, y1) in ten moves, then the release there.
    void tirer(double x, double y0, double x1, double y1) {
        appuyer(x, y0);
        for (int k = 1; k <= 10; ++k)
            glisser(x + (x1 - x) * k / 10, y0 + (y1 - y0) * k / 10);
        relacher(x1, y1);
    }

    // The piece's draft: the piece has an "id", so its draft is named by the opened identifier.
    std::optional<kinds::TemplateEntree> brouillon() {
        return essai::brouillon_stocke(cible.identifiant);
    }
    std::vector<std::string> titres_du_brouillon() {
        std::vector<std::string> t;
        if (auto b = brouillon())
            for (const auto& p : b->pages)
                t.push_back(p.title);
        return t;
    }
    bool attendre_brouillon(const std::vector<std::string>& attendus) {
        return tourner_jusqu_a([&] { return titres_du_brouillon() == attendus; });
    }

    const plateforme::Cible cible = plateforme::Cible::modele("mdl-cahier");
    plateforme::Services services = essai::services_essai();
};

TEST_F(BarreChromium, UnOngletTireSaisiEnHautOuEnBasRangeLaPage) {
    const std::vector<std::string> detail_d_abord = {"Détail des travaux", "Page de garde",
                                                     "Récapitulatif", "Conditions générales"};
    // In the page: when the release happens, and the first frame after the tabs changed order.
    page(R"(const bande = document.getElementById('bande-pages');
        const ordre = () => [...bande.querySelectorAll('[data-testid="page-onglet"] p')]
            .map((p) => p.textContent).join('|');
        window.__barre = { avant: ordre() };
        addEventListener('pointerup', () => { window.__barre.relache = performance.now(); }, true);
        new MutationObserver(() => {
          if (window.__barre.vu || ordre() === window.__barre.avant) return;
          window.__barre.vu = true;
          requestAnimationFrame(() => { window.__barre.peint = performance.now(); });
        }).observe(bande, { childList: true, subtree: true, characterData: true });
        return null;)");

    // Tab 2 grabbed in its upper half, dropped above tab 1's middle.
    auto o = onglets();
    ASSERT_EQ(o.size(), 4u);
    tirer(o[1].x(), o[1].haut + o[1].hauteur() / 4, o[1].x(), o[0].haut + 2);
    ASSERT_TRUE(attendre_titres(detail_d_abord));
    ASSERT_TRUE(attendre_la_page("return window.__barre.peint !== undefined;"));
    // A figure for the report, never a verdict: the machine's load decides it.
    const auto duree = page("return window.__barre.peint - window.__barre.relache;");
    std::printf("[barre] relâchement → barre rangée, première image : %.1f ms\n",
                duree.get<double>());
    ASSERT_TRUE(attendre_brouillon(detail_d_abord));
    EXPECT_EQ(brouillon()->pages[0].extra.at("id"), "page-cahier-detail");
    EXPECT_EQ(onglet_actif(), 0); // the moved page is the current one
    EXPECT_FALSE(un_onglet_tire());

    // The same again, grabbed in its lower half: the tab moves with its grip, and the drop is
    // measured once it is back in its place, so it does not land on its own slot.
    o = onglets();
    tirer(o[1].x(), o[1].haut + o[1].hauteur() * 3 / 4, o[1].x(), o[0].haut + 2);
    ASSERT_TRUE(attendre_titres(ORDRE_SERVI));
    // Back to the order served: the draft, now equal to the household's version, is deleted.
    ASSERT_TRUE(tourner_jusqu_a([&] { return !brouillon(); }));

    // Below the last tab's middle: to the end.
    o = onglets();
    tirer(o[0].x(), o[0].haut + 5, o[0].x(), o[3].bas - 2);
    const std::vector<std::string> garde_a_la_fin = {"Détail des travaux", "Récapitulatif",
                                                     "Conditions générales", "Page de garde"};
    ASSERT_TRUE(attendre_titres(garde_a_la_fin));
    ASSERT_TRUE(attendre_brouillon(garde_a_la_fin));
    EXPECT_EQ(onglet_actif(), 3);
}

TEST_F(BarreChromium, CeQuiNeRangeRien) {
    // A press and release within 4 px is a click: the page becomes current, nothing moves.
    auto o = onglets();
    const double y = o[2].haut + o[2].hauteur() / 2;
    appuyer(o[2].x(), y);
    glisser(o[2].x(), y + 3);
    relacher(o[2].x(), y + 3);
    ASSERT_TRUE(tourner_jusqu_a([&] { return onglet_actif() == 2; }));
    EXPECT_EQ(titres(), ORDRE_SERVI);

    // Released left of the strip: no move. The click that follows is handled after the drop.
    const BoiteOnglet b = bande();
    tirer(o[1].x(), o[1].haut + 5, b.gauche - 20, o[0].haut + 2);
    ASSERT_TRUE(tourner_jusqu_a([&] { return !un_onglet_tire(); }));
    cliquer(o[0].x(), o[0].haut + o[0].hauteur() / 2);
    ASSERT_TRUE(tourner_jusqu_a([&] { return onglet_actif() == 0; }));
    EXPECT_EQ(titres(), ORDRE_SERVI);

    // Released outside the strip, far right, then the mouse comes back over it without a button:
    // no drag is left behind, and the next click only activates its tab.
    appuyer(o[3].x(), o[3].haut + 5);
    glisser(o[3].x(), o[3].haut + 20, essai::Envoi::EnRafale);
    glisser(900, o[0].haut + 2, essai::Envoi::EnRafale);
    relacher(900, o[0].haut + 2);
    survoler(o[1].x(), o[1].haut + 5);
    survoler(o[1].x(), o[0].haut + 2);
    ASSERT_TRUE(tourner_jusqu_a([&] { return !un_onglet_tire(); }));
    cliquer(o[1].x(), o[1].haut + o[1].hauteur() / 2);
    ASSERT_TRUE(tourner_jusqu_a([&] { return onglet_actif() == 1; }));
    EXPECT_EQ(titres(), ORDRE_SERVI);
    EXPECT_FALSE(un_onglet_tire());
    // Nothing was changed, so no draft was written.
    EXPECT_FALSE(brouillon());
}

TEST_F(BarreChromium, AjouterDupliquerBasculerSupprimer) {
    // A click on the i-th button of that test id, by its centre.
    const auto clic = [&](std::string_view testid, int i) {
        const auto [x, y] = centre_de(
            fmt::format(R"(document.querySelectorAll('[data-testid="{}"]')[{}])", testid, i));
        cliquer(x, y);
    };

    // "+" from the first page: a new page after it, current.
    clic("page-ajouter", 0);
    ASSERT_TRUE(attendre_titres({"Page de garde", "Nouvelle page", "Détail des travaux",
                                 "Récapitulatif", "Conditions générales"}));
    EXPECT_EQ(onglet_actif(), 1);

    // The cover duplicated: its copy after it, with fresh element ids and no page id.
    clic("page-dupliquer", 0);
    const std::vector<std::string> apres_copie = {"Page de garde", "Page de garde (copie)",
                                                  "Nouvelle page", "Détail des travaux",
                                                  "Récapitulatif", "Conditions générales"};
    ASSERT_TRUE(attendre_titres(apres_copie));
    EXPECT_EQ(onglet_actif(), 1);

    // The terms page disabled.
    clic("page-basculer", 5);
    ASSERT_TRUE(tourner_jusqu_a([&] {
        return page(R"(return document.querySelectorAll('[data-testid="page-onglet"]')[5]
                       .textContent.endsWith(' · désactivée');)") == json::Value(true);
    }));
    EXPECT_EQ(
        page(R"(return document.querySelectorAll('[data-testid="page-basculer"]')[5].title;)"),
        "Activer");

    // The new page deleted.
    clic("page-supprimer", 2);
    const std::vector<std::string> final = {"Page de garde", "Page de garde (copie)",
                                            "Détail des travaux", "Récapitulatif",
                                            "Conditions générales"};
    ASSERT_TRUE(attendre_titres(final));
    ASSERT_TRUE(attendre_brouillon(final));

    const auto b = brouillon();
    const auto& source = b->pages[0];
    const auto& copie = b->pages[1];
    EXPECT_EQ(source.extra.at("id"), "page-cahier-garde");
    EXPECT_FALSE(copie.extra.contains("id"));
    ASSERT_EQ(copie.elements.size(), source.elements.size());
    std::set<std::string> ids;
    for (const auto& page : b->pages)
        for (const auto& e : page.elements)
            ids.insert(identifiant_element(e));
    std::size_t elements = 0;
    for (const auto& page : b->pages)
        elements += page.elements.size();
    EXPECT_EQ(ids.size(), elements); // every copied element has an id of its own
    EXPECT_FALSE(b->pages[4].enabled);
    EXPECT_TRUE(b->pages[3].enabled);

    // Each action is one undo step: four undos bring back the template as served.
    for (int k = 0; k < 4; ++k) {
        const auto [x, y] = centre("annuler");
        cliquer(x, y);
    }
    ASSERT_TRUE(attendre_titres(ORDRE_SERVI));
}

// The switch at the bottom of the bar: the canvas then edits the elements shared by all pages
// (the two page numbers) and nothing else; a tab brings its page back, the shared ones drawn
// read-only over it.
TEST_F(BarreChromium, LaVueDesElementsPartagesSuitLeBouton) {
    const auto boites = [&] {
        return page(R"(const ids = (t) => [...document.querySelectorAll(`[data-testid="${t}"]`)]
                           .map((b) => b.getAttribute('data-element-id')).sort();
                       return [ids('boite-element'), ids('boite-partagee')];)");
    };
    const json::Value partages = {"folio-cahier-conditions", "folio-cahier-detail"};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boites()[1] == partages; }));
    EXPECT_EQ(boites()[0].size(), 5u); // the cover's own elements

    const auto [x, y] = centre("vue-masque");
    cliquer(x, y);
    ASSERT_TRUE(tourner_jusqu_a([&] {
        return boites() == json::Value{partages, json::Value::array()};
    }));
    EXPECT_EQ(page(R"(return document.querySelector('[data-testid="vue-masque"]')
                         .getAttribute('aria-current');)"),
              "true");
    EXPECT_EQ(onglet_actif(), -1);

    const auto o = onglets();
    cliquer(o[2].x(), o[2].haut + o[2].hauteur() / 2);
    ASSERT_TRUE(tourner_jusqu_a([&] { return onglet_actif() == 2; }));
    ASSERT_TRUE(tourner_jusqu_a([&] { return boites()[1] == partages; }));
    EXPECT_EQ(boites()[0], json::Value({"signatures-cahier", "totaux-cahier", "tva-cahier"}));
    EXPECT_EQ(page(R"(return document.querySelector('[data-testid="vue-masque"]')
                         .getAttribute('aria-current');)"),
              "false");
    EXPECT_EQ(titres(), ORDRE_SERVI);
}

// In the shared-elements view the palette adds in sight. "N° page" becomes a shared element (of
// the current page), drawn and selected there; "Texte", which cannot be shared, goes to the
// current page, and the view comes back to it. Each click adds one element. With the shared
// elements deleted by their keys, the sheet says that none is shared. Regression: a palette
// click there added a page element that the view does not draw, one more at each click.
TEST_F(BarreChromium, LaPaletteAjouteEnVueDansLaVuePartagee) {
    fenetre(1024, 768);
    const auto vue_partagee = [&] {
        return page(R"(return document.querySelector('[data-testid="vue-masque"]')
                           .getAttribute('aria-current');)") == "true";
    };
    const auto nombre_de_boites = [&] {
        return page(R"(return document.querySelectorAll('[data-testid="boite-element"]').length;)")
            .get<int>();
    };
    const auto [vx, vy] = centre("vue-masque");
    cliquer(vx, vy);
    ASSERT_TRUE(tourner_jusqu_a([&] { return vue_partagee() && nombre_de_boites() == 2; }));

    // The two shared page numbers, one over the other, each clicked and deleted by its key.
    for (int reste = 1; reste >= 0; --reste) {
        const auto [x, y] =
            centre_de(R"([...document.querySelectorAll('[data-testid="boite-element"]')].at(-1))",
                      essai::Defilement::AuMilieu);
        cliquer(x, y);
        touche("Delete");
        ASSERT_TRUE(tourner_jusqu_a([&] { return nombre_de_boites() == reste; }));
    }
    EXPECT_TRUE(attendre_la_page(R"(return document.getElementById('etabli-canvas').textContent
                                    === "Aucun élément n'est partagé par toutes les pages";)"));

    struct Cas {
        const char* bouton;
        const char* genre;
        bool partage; // added as shared, the view staying on the shared elements
        int onglet;   // the active tab afterwards
    };
    const Cas cas[] = {{"palette-pageNumber", "pageNumber", true, -1},
                       {"palette-text", "text", false, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.bouton);
        if (!vue_partagee()) {
            cliquer(vx, vy);
            ASSERT_TRUE(tourner_jusqu_a(vue_partagee));
        }
        const auto avant = brouillon();
        ASSERT_TRUE(avant);
        const auto [px, py] = centre(c.bouton);
        cliquer(px, py);
        // The selected box, of that kind, shown whole in the canvas's column and hit at its
        // centre; its panel open.
        json::Value vue;
        ASSERT_TRUE(tourner_jusqu_a([&] {
            vue = page(R"(
const p = document.querySelector('[data-testid="poignee-se"]');
const b = p && p.closest('[data-testid="boite-element"]');
if (!b) return null;
const r = b.getBoundingClientRect();
const z = document.getElementById('etabli-canvas-bloc').parentElement.getBoundingClientRect();
const montree = r.top >= z.top - 1 && r.bottom <= z.bottom + 1 && r.left >= z.left - 1 &&
                r.right <= z.right + 1;
const t = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
return [b.dataset.elementId, b.dataset.elementType, montree && !!t && b.contains(t),
        !!document.querySelector('[data-testid="panneau-element"]')];)");
            return vue.is_array() && vue[1] == c.genre && vue[2] == true && vue[3] == true;
        })) << vue;
        EXPECT_EQ(vue_partagee(), c.partage);
        EXPECT_EQ(onglet_actif(), c.onglet);
        if (c.partage) {
            EXPECT_EQ(nombre_de_boites(), 1); // the only shared element
        }

        // The draft: one element more, on the current (first) page, shared or not.
        const std::string id = vue[0].get<std::string>();
        ASSERT_TRUE(tourner_jusqu_a([&] {
            const auto b = brouillon();
            return b && b->pages[0].elements.size() == avant->pages[0].elements.size() + 1;
        }));
        const auto b = brouillon();
        for (std::size_t p = 1; p < b->pages.size(); ++p)
            EXPECT_EQ(b->pages[p].elements.size(), avant->pages[p].elements.size());
        const auto& nouveau = b->pages[0].elements.back();
        EXPECT_EQ(identifiant_element(nouveau), id);
        EXPECT_EQ(kinds::element_type_name(nouveau), c.genre);
        EXPECT_EQ(est_fixe_sur_toutes_pages(nouveau), c.partage);
    }
}

} // namespace
} // namespace ormelis::designer
