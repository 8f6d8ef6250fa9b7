#pragma once

// What the canvas's tests in headless Chromium share: a template of 40 text blocks served by the
// household stand-in and opened as the library opens it, the workbench mounted in the page with
// the program's style sheet, real mouse and key events, and the readers of what the page shows
// and the draft holds.

#include "designer/brouillons.hpp"
#include "designer/element.hpp"
#include "designer/feuille.hpp"
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/services.hpp"
#include "systeme/texte.hpp"

#include "json/sink.hpp"
#include <cctype>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormelis::essai {

inline constexpr const char* id_toile = "toile-40";

// Page 1: 40 text blocks on a grid of 5 × 8, "e05" anchored below "e00", "e39" pinned to the
// bottom and carried over. Page 2: another "e00", as a duplicated page or a household's data
// may hold, a plain block and a quote's lines table with its own columns, filling the page.
inline std::string modele_toile() {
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
        if (i == 39) {
            e["pinToBottom"] = true;
            e["overflow"] = "carry";
        }
        elements.push_back(std::move(e));
    }
    json::Value colonnes = json::Value::array();
    colonnes.push_back({{"id", "designation"},
                        {"label", "Désignation"},
                        {"width", 126},
                        {"align", "left"},
                        {"visible", true}});
    colonnes.push_back({{"id", "total"},
                        {"label", "Total HT"},
                        {"width", 60},
                        {"align", "right"},
                        {"format", "currency"},
                        {"visible", true}});
    json::Value autre = json::Value::array();
    autre.push_back({{"id", "e00"},
                     {"type", "text"},
                     {"x", 40},
                     {"y", 40},
                     {"w", 50},
                     {"h", 20},
                     {"html", "<p>Page 2</p>"}});
    autre.push_back({{"id", "p2"}, {"type", "text"}, {"x", 120}, {"y", 200}, {"w", 50}, {"h", 20}});
    autre.push_back({{"id", "t1"},
                     {"type", "quoteLinesTable"},
                     {"x", 12},
                     {"y", 100},
                     {"w", 186},
                     {"h", 80},
                     {"columns", colonnes},
                     {"fillPageHeight", true}});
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

// The sheet's padding box in the viewport (its border left out), where the boxes are placed and
// the preview drawn.
struct Feuille {
    double x = 0, y = 0, largeur = 0, hauteur = 0;

    double px_x(double mm) const { return x + mm / 210 * largeur; }
    double px_y(double mm) const { return y + mm / 297 * hauteur; }
    bool operator==(const Feuille&) const = default;
};

inline void PrintTo(const Feuille& f, std::ostream* sortie) {
    *sortie << fmt::format("{} × {} at {},{}", f.largeur, f.hauteur, f.x, f.y);
}

// A box in the viewport, px.
struct Cadre {
    double x = 0, y = 0, largeur = 0, hauteur = 0;

    std::pair<double, double> centre() const { return {x + largeur / 2, y + hauteur / 2}; }
};

// The workbench on the 40-block template, opened as the library opens it, in the page.
class ToileEnPage : public ChromiumSansTete<FoyerApparie> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        maison().regle("chemin=/api/modele/" + std::string(id_toile) +
                       "&corps=" + systeme::encoder_pourcent(modele_toile()));
        plateforme::poser_cible(plateforme::Cible::modele(id_toile));
    }
    void TearDown() override {
        if (renderer)
            renderer->unmount();
        plateforme::poser_cible(std::nullopt);
        ChromiumSansTete::TearDown();
    }

    // `composant` under the services and the bridge, once its boxes are drawn over the preview.
    void monter(ui::Node (*composant)(ui::Scope&)) {
        renderer->mount(
            ui::component(AvecServices, ProprietesAvecServices{&services, composant, pont.get()}));
        ASSERT_TRUE(attendre_la_page(
            "return document.querySelectorAll('[data-testid=\"boite-element\"]').length >= 2 && "
            "!!document.querySelector('[data-testid=\"apercu-fidele\"]') && "
            "document.querySelector('[data-testid=\"apercu-fidele\"]').style.transform !== "
            "'scale(0)';"))
            << page("return document.body.innerHTML.slice(0, 2000);");
        mesurer_feuille();
    }

    // The sheet as laid out now.
    void mesurer_feuille() {
        feuille = feuille_maintenant();
        ASSERT_GT(feuille.largeur, 100);
    }

    // The element's panel comes with a selection and goes with it, in the room the workbench
    // keeps for it: once the page shows the panel or not, as said, the sheet is where it was, to
    // the pixel.
    void apres_panneau(bool montre) {
        ASSERT_TRUE(attendre_la_page(
            fmt::format("return !!document.querySelector('[data-testid=\"panneau-element\"]') "
                        "=== {};",
                        montre)));
        EXPECT_EQ(feuille_maintenant(), feuille);
    }

    Feuille feuille_maintenant() {
        const json::Value r = page(R"(const f = document.getElementById('etabli-canvas');
const r = f.getBoundingClientRect();
const s = getComputedStyle(f);
const g = parseFloat(s.borderLeftWidth), d = parseFloat(s.borderRightWidth);
const h = parseFloat(s.borderTopWidth), b = parseFloat(s.borderBottomWidth);
return [r.x + g, r.y + h, r.width - g - d, r.height - h - b];)");
        if (!r.is_array())
            return {};
        return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
    }

    // The box's stored geometry as the page shows it.
    designer::Geometrie boite(const std::string& id) {
        const json::Value v = page(fmt::format(
            R"(const b = document.querySelector('[data-testid="boite-element"][data-element-id="{}"]');
if (!b) return null;
return [b.dataset.x, b.dataset.y, b.dataset.w, b.dataset.h].map(Number);)",
            id));
        if (!v.is_array())
            return {-1, -1, -1, -1};
        return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    }

    // Where the box of that element is drawn.
    Cadre cadre_boite(const std::string& id) {
        return cadre(fmt::format(
            "document.querySelector('[data-testid=\"boite-element\"][data-element-id=\"{}\"]')",
            id));
    }

    // Where the element that `expression` gives is drawn; all -1 when there is none.
    Cadre cadre(const std::string& expression) {
        const json::Value r = page(fmt::format(R"(const e = {};
if (!e) return null;
const r = e.getBoundingClientRect();
return [r.x, r.y, r.width, r.height];)",
                                               expression));
        if (!r.is_array())
            return {-1, -1, -1, -1};
        return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
    }

    // The stored geometries of every other box of the page, in its order.
    std::vector<designer::Geometrie> geometries_sauf(const std::string& id) {
        const json::Value v = page(fmt::format(
            R"(return [...document.querySelectorAll('[data-testid="boite-element"]')]
  .filter(b => b.dataset.elementId !== "{}")
  .map(b => [b.dataset.x, b.dataset.y, b.dataset.w, b.dataset.h].map(Number));)",
            id));
        std::vector<designer::Geometrie> g;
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

    // The id of the box the page shows as selected (it alone has handles); empty when none.
    std::string boite_choisie() {
        const json::Value v =
            page("const p = document.querySelector('[data-testid=\"poignee-se\"]');"
                 "return p ? p.closest('[data-testid=\"boite-element\"]').dataset.elementId : '';");
        return v.is_string() ? v.get<std::string>() : std::string();
    }

    std::size_t nombre_de_boites() {
        const json::Value v =
            page("return document.querySelectorAll('[data-testid=\"boite-element\"]').length;");
        return v.is_number() ? v.get<std::size_t>() : 0;
    }

    // The context menu shows: there, and placed (it is hidden until the page has measured it).
    bool menu_ouvert() {
        return page("const m = document.querySelector('[data-testid=\"menu-contextuel\"]');"
                    "return !!m && getComputedStyle(m).visibility === 'visible';") ==
               json::Value(true);
    }

    // The draft's element of that id on that page.
    std::optional<kinds::TemplateElement> dans_le_brouillon(std::size_t page_index,
                                                            const std::string& id) {
        auto brouillon = designer::charger_brouillon(id_toile);
        if (!brouillon || page_index >= brouillon->modele.pages.size())
            return std::nullopt;
        for (const auto& e : brouillon->modele.pages[page_index].elements)
            if (designer::identifiant_element(e) == id)
                return e;
        return std::nullopt;
    }

    bool brouillon_tient(std::size_t page_index, const std::string& id,
                         designer::Geometrie attendu) {
        return tourner_jusqu_a([&] {
            auto e = dans_le_brouillon(page_index, id);
            return e && designer::geometrie_element(*e) == attendu;
        });
    }

    // A right click in the middle of that element's box.
    void clic_droit_sur(const std::string& id) {
        const auto [x, y] = cadre_boite(id).centre();
        clic_droit(x, y);
    }

    // A click in the middle of that element's box.
    void cliquer_sur(const std::string& id) {
        const auto [x, y] = cadre_boite(id).centre();
        cliquer(x, y);
    }

    // A click in the middle of the element of that test id.
    void cliquer_testid(std::string_view testid) {
        const auto [x, y] = centre(testid);
        cliquer(x, y);
    }

    // A click in the middle of the element that the script `expression` gives.
    void cliquer_au_centre(const std::string& expression) {
        const Cadre c = cadre(expression);
        ASSERT_GT(c.largeur, 0) << expression;
        const auto [x, y] = c.centre();
        cliquer(x, y);
    }

    // The viewport centre of the context menu's button of that label.
    std::pair<double, double> centre_du_bouton(const std::string& libelle) {
        return centre_de(fmt::format(
            R"([...document.querySelectorAll('[data-testid="menu-contextuel"] button')]
  .find(b => b.textContent === {}))",
            json::write_compact(json::Value(libelle))));
    }

    // The id of the focused element of the page.
    std::string focus() {
        const json::Value v = page("return document.activeElement?.id ?? '';");
        return v.is_string() ? v.get<std::string>() : std::string();
    }

    plateforme::Services services = services_essai();
    Feuille feuille;
};

} // namespace ormelis::essai
