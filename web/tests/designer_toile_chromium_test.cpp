// The page canvas as the user drives it: the workbench in headless Chromium with the program's
// style sheet, a 40-element template served by the household stand-in, and real mouse and key
// events. What the template holds is read back from the draft on disk.
#include "designer/actions.hpp"
#include "designer/canvas.hpp"
#include "designer/chargement.hpp"
#include "designer/ecran.hpp"
#include "designer/etat.hpp"
#include "designer/persistance.hpp"
#include "designer/saisie.hpp"
#include "designer_support.hpp"
#include "essai_chromium.hpp"
#include "foyer_test_support.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/services.hpp"
#include "render/html.hpp"

#include "json/sink.hpp"
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ormelis {
namespace {

using namespace std::chrono_literals;
using designer::Geometrie;

constexpr const char* id_toile = "toile-40";

// 40 text blocks on a grid of 5 × 8 on the first page, "e05" anchored below "e00"; the second
// page holds another "e00", as a duplicated page or a household's data may.
std::string modele_toile() {
    json::Value elements = json::Value::array();
    for (int i = 0; i < 40; ++i) {
        json::Value e = {{"id", fmt::format("e{:02}", i)},
                         {"type", "text"},
                         {"x", 12 + (i % 5) * 38},
                         {"y", 20 + (i / 5) * 33},
                         {"w", 30},
                         {"h", 12},
                         {"html", fmt::format("<p>Bloc {}</p>", i)}};
        if (i == 5) {
            e["anchorTo"] = "e00";
            e["anchorGap"] = 21;
        }
        elements.push_back(std::move(e));
    }
    json::Value autre = json::Value::array();
    autre.push_back({{"id", "e00"},
                     {"type", "text"},
                     {"x", 40},
                     {"y", 40},
                     {"w", 50},
                     {"h", 20},
                     {"html", "<p>Page 2</p>"}});
    autre.push_back({{"id", "p2"}, {"type", "text"}, {"x", 120}, {"y", 200}, {"w", 50}, {"h", 20}});
    json::Value modele = {
        {"key", "toile"},
        {"type", "quote"},
        {"id", id_toile},
        {"pages",
         {{{"pageType", "content"},
           {"title", "Page 1"},
           {"enabled", true},
           {"id", "pg1"},
           {"elements", elements}},
          {{"pageType", "content"},
           {"title", "Page 2"},
           {"enabled", true},
           {"id", "pg2"},
           {"elements", autre}}}},
    };
    return json::write_compact(modele);
}

std::string encoder_formulaire(std::string_view texte) {
    std::string sortie;
    for (unsigned char c : texte) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~')
            sortie += static_cast<char>(c);
        else
            sortie += fmt::format("%{:02X}", c);
    }
    return sortie;
}

// The sheet's box in the viewport and its scale, read once the canvas is laid out.
struct Feuille {
    double x = 0, y = 0, largeur = 0, hauteur = 0;

    double px_x(double mm) const { return x + mm / 210 * largeur; }
    double px_y(double mm) const { return y + mm / 297 * hauteur; }
};

class ToileChromium : public essai::ChromiumSansTete<essai::FoyerApparie> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        maison().regle("chemin=/api/modele/" + std::string(id_toile) +
                       "&corps=" + encoder_formulaire(modele_toile()));
        plateforme::poser_cible(plateforme::Cible::modele(id_toile));
    }
    void TearDown() override {
        if (renderer)
            renderer->unmount();
        plateforme::poser_cible(std::nullopt);
        ChromiumSansTete::TearDown();
    }

    // The workbench on the template, its 40 boxes drawn over the preview.
    void monter(ui::Node (*composant)(ui::Scope&)) {
        renderer->mount(ui::component(essai::AvecServices,
                                      essai::ProprietesAvecServices{&services, composant}));
        ASSERT_TRUE(attendre_la_page(
            "return document.querySelectorAll('[data-testid=\"boite-element\"]').length >= 2 && "
            "!!document.querySelector('[data-testid=\"apercu-fidele\"]') && "
            "document.querySelector('[data-testid=\"apercu-fidele\"]').style.transform !== "
            "'scale(0)';"))
            << page("return document.body.innerHTML.slice(0, 2000);");
        mesurer_feuille();
    }

    // The sheet as laid out now: the element panel, shown beside the canvas once a box is
    // selected, narrows the canvas column and so the sheet.
    void mesurer_feuille() {
        const json::Value r = page("const r = document.getElementById('etabli-canvas')"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, "
                                   "r.height];");
        feuille = {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
        ASSERT_GT(feuille.largeur, 100);
    }

    // The box's stored geometry as the page shows it.
    Geometrie boite(const std::string& id) {
        const json::Value v = page(fmt::format(
            R"(const b = document.querySelector('[data-testid="boite-element"][data-element-id="{}"]');
if (!b) return null;
return [b.dataset.x, b.dataset.y, b.dataset.w, b.dataset.h].map(Number);)",
            id));
        if (!v.is_array())
            return {-1, -1, -1, -1};
        return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    }

    // The stored geometries of every other box of the page, in its order.
    std::vector<Geometrie> geometries_sauf(const std::string& id) {
        const json::Value v = page(fmt::format(
            R"(return [...document.querySelectorAll('[data-testid="boite-element"]')]
  .filter(b => b.dataset.elementId !== "{}")
  .map(b => [b.dataset.x, b.dataset.y, b.dataset.w, b.dataset.h].map(Number));)",
            id));
        std::vector<Geometrie> g;
        for (const auto& b : v)
            g.push_back(
                {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()});
        return g;
    }

    bool boite_existe(const std::string& id) {
        return page(fmt::format("return !!document.querySelector('[data-testid=\"boite-element\"]"
                                "[data-element-id=\"{}\"]');",
                                id)) == json::Value(true);
    }

    // The draft's element of that id on that page, once the draft says `condition`.
    std::optional<kinds::TemplateElement> dans_le_brouillon(std::size_t page_index,
                                                            const std::string& id) {
        auto brouillon = designer::charger_brouillon(id_toile);
        if (!brouillon || page_index >= brouillon->pages.size())
            return std::nullopt;
        for (const auto& e : brouillon->pages[page_index].elements)
            if (designer::identifiant_element(e) == id)
                return e;
        return std::nullopt;
    }

    bool brouillon_tient(std::size_t page_index, const std::string& id, Geometrie attendu) {
        return tourner_jusqu_a([&] {
            auto e = dans_le_brouillon(page_index, id);
            return e && designer::geometrie_element(*e) == attendu;
        });
    }

    // A right click at (x, y): the page opens its context menu on the press.
    void clic_droit(double x, double y) {
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
            json::Value p = {
                {"type", type}, {"x", x}, {"y", y}, {"pointerType", "mouse"}, {"modifiers", 0}};
            const bool bouton = std::string_view(type) != "mouseMoved";
            p["button"] = bouton ? "right" : "none";
            p["buttons"] = std::string_view(type) == "mousePressed" ? 2 : 0;
            p["clickCount"] = bouton ? 1 : 0;
            saisie("Input.dispatchMouseEvent", std::move(p));
        }
    }

    // The viewport centre of the context menu's button of that label.
    std::pair<double, double> centre_du_bouton(const std::string& libelle) {
        const json::Value r = page(fmt::format(
            R"(const b = [...document.querySelectorAll('[data-testid="menu-contextuel"] button')]
  .find(b => b.textContent === {});
if (!b) return null;
const r = b.getBoundingClientRect();
return [r.x + r.width / 2, r.y + r.height / 2];)",
            json::write_compact(json::Value(libelle))));
        if (!r.is_array())
            return {0, 0};
        return {r[0].get<double>(), r[1].get<double>()};
    }

    plateforme::Services services = essai::services_essai();
    Feuille feuille;
};

TEST_F(ToileChromium, GlisserRedimensionnerToucherEtMenu) {
    monter(designer::Etabli);
    ASSERT_EQ(page("return document.querySelectorAll('[data-testid=\"boite-element\"]').length;"),
              json::Value(40));

    // A drag of e12 by ten moves of 3 px right and 2 px down, then the release.
    const Geometrie e12 = boite("e12");
    ASSERT_EQ(e12, (Geometrie{88, 86, 30, 12}));
    const auto autres_que_e12 = geometries_sauf("e12");
    ASSERT_EQ(autres_que_e12.size(), 39u);
    const double x0 = feuille.px_x(e12.x + 15), y0 = feuille.px_y(e12.y + 6);
    appuyer(x0, y0);
    for (int i = 1; i <= 10; ++i)
        glisser(x0 + 3 * i, y0 + 2 * i);
    relacher(x0 + 30, y0 + 20);
    const designer::Saisie saisie{"e12", std::nullopt, x0, y0, e12};
    const auto attendu =
        designer::calculer_saisie(saisie, 30 / feuille.largeur * 210, 20 / feuille.hauteur * 297,
                                  true, false, autres_que_e12)
            .geometrie;
    EXPECT_NEAR(attendu.x, e12.x + 30 / feuille.largeur * 210, 3);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e12") == attendu; }))
        << boite("e12").x << " " << boite("e12").y;
    EXPECT_TRUE(brouillon_tient(0, "e12", attendu));
    EXPECT_EQ(
        page("return document.querySelectorAll('[data-testid=\"guide-magnetique\"]').length;"),
        json::Value(0));

    // Released outside the sheet: the drag ends there, a later hover moves nothing.
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"panneau-fermer\"]');"));
    mesurer_feuille();
    const Geometrie e13 = boite("e13");
    appuyer(feuille.px_x(e13.x + 15), feuille.px_y(e13.y + 6));
    glisser(feuille.px_x(e13.x + 20), feuille.px_y(e13.y + 6));
    glisser(feuille.x + feuille.largeur + 60, feuille.px_y(e13.y + 6));
    relacher(feuille.x + feuille.largeur + 60, feuille.px_y(e13.y + 6));
    ASSERT_TRUE(attendre_la_page(
        "return !document.getElementById('etabli-canvas').className.includes('cursor-grabbing');"));
    const Geometrie relachee = boite("e13");
    survoler(feuille.px_x(100), feuille.px_y(100));
    survoler(feuille.px_x(60), feuille.px_y(150));
    laisser_passer();
    EXPECT_EQ(boite("e13"), relachee);
    EXPECT_EQ(relachee.x, 205); // the drag went past the right edge: kept on the page

    // The press focused the canvas: the arrow moves the selected e13, Control+Z undoes it.
    touche("ArrowLeft");
    const Geometrie decalee{relachee.x - 1, relachee.y, relachee.w, relachee.h};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e13") == decalee; }));
    EXPECT_TRUE(brouillon_tient(0, "e13", decalee));
    touche("z", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e13") == relachee; }));
    EXPECT_TRUE(brouillon_tient(0, "e13", relachee));

    // A click on e00, then Delete: it goes, and e05 is no longer anchored to it.
    // The undo ended the selection and the panel with it: the sheet is back where it was.
    mesurer_feuille();
    const Geometrie e00 = boite("e00");
    cliquer(feuille.px_x(e00.x + 15), feuille.px_y(e00.y + 6));
    touche("Delete");
    ASSERT_TRUE(tourner_jusqu_a([&] { return !boite_existe("e00"); }));
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e05 = dans_le_brouillon(0, "e05");
        return e05 && !dans_le_brouillon(0, "e00") && !designer::ancre_element(*e05);
    }));

    // A right click on e03, then "Centrer": x = (210 − w) / 2. The right press selects the box
    // without capturing the pointer, so the page's contextmenu reaches the box. (A box of the
    // first row: the menu opens at the pointer as it is, and lower down it would leave the
    // window.)
    mesurer_feuille();
    const Geometrie e03 = boite("e03");
    clic_droit(feuille.px_x(e03.x + 15), feuille.px_y(e03.y + 6));
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"menu-contextuel\"]');"));
    const auto [cx, cy] = centre_du_bouton("Centrer");
    cliquer(cx, cy);
    const Geometrie centree{(210 - e03.w) / 2, e03.y, e03.w, e03.h};
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e03") == centree; }));
    EXPECT_TRUE(brouillon_tient(0, "e03", centree));
    EXPECT_EQ(page("return !!document.querySelector('[data-testid=\"menu-contextuel\"]');"),
              json::Value(false));

    // e07 selected, its east handle pulled 20 px right: the width grows, snapped and rounded.
    mesurer_feuille(); // e03 is selected: the panel stands beside the canvas
    const Geometrie e07 = boite("e07");
    const auto autres = geometries_sauf("e07");
    cliquer(feuille.px_x(e07.x + 15), feuille.px_y(e07.y + 6));
    ASSERT_TRUE(
        attendre_la_page("return !!document.querySelector('[data-testid=\"poignee-e\"]');"));
    mesurer_feuille();
    const auto [hx, hy] = centre("poignee-e");
    appuyer(hx, hy);
    glisser(hx + 10, hy);
    glisser(hx + 20, hy);
    relacher(hx + 20, hy);
    const auto redim =
        designer::calculer_saisie(designer::Saisie{"e07", "e", hx, hy, e07},
                                  20 / feuille.largeur * 210, 0, true, false, autres);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e07") == redim.geometrie; })) << boite("e07").w;
    EXPECT_GT(redim.geometrie.w, e07.w);
    EXPECT_TRUE(brouillon_tient(0, "e07", redim.geometrie));

    // The preview settles on the final template: the resized block at its new width.
    EXPECT_TRUE(attendre_la_page(fmt::format(
        "const h = document.querySelector('[data-testid=\"apercu-fidele\"]').innerHTML; "
        "return h.includes('Bloc 7<') && h.includes('width:{}');",
        render::pct_of_page(redim.geometrie.w, 210))));
}

// The canvas alone on the template's second page, over the workbench's state and load: the
// pages bar that would choose the page is not part of this bench.
ui::Node SurLaDeuxiemePage(ui::Scope& s) {
    designer::EtatEtabli etat(s, {.page_courante = 1}, [&](const designer::EtatEtabli& e) {
        designer::effets_etabli(s, e);
    });
    etat = ui::provide_context(s, etat);
    if (!std::holds_alternative<designer::EtatChargement::Pret>(etat.etat_chargement.get().etat))
        return ui::el("p").text("…");
    return ui::el("div").cls("w-[640px]").child(ui::component(designer::Canvas, etat));
}

TEST_F(ToileChromium, UnIdentifiantDeuxPagesLaDeuxiemeSeuleBouge) {
    monter(SurLaDeuxiemePage);
    ASSERT_EQ(boite("e00"), (Geometrie{40, 40, 50, 20}));
    appuyer(feuille.px_x(65), feuille.px_y(50));
    for (int i = 1; i <= 10; ++i)
        glisser(feuille.px_x(65) + 4 * i, feuille.px_y(50) + 4 * i);
    relacher(feuille.px_x(65) + 40, feuille.px_y(50) + 40);
    ASSERT_TRUE(tourner_jusqu_a([&] { return boite("e00").x != 40; }));
    const Geometrie deplacee = boite("e00");
    EXPECT_TRUE(brouillon_tient(1, "e00", deplacee));
    // The first page's e00 is where it was.
    auto premiere = dans_le_brouillon(0, "e00");
    ASSERT_TRUE(premiere);
    EXPECT_EQ(designer::geometrie_element(*premiere), (Geometrie{12, 20, 30, 12}));
}

} // namespace
} // namespace ormelis
