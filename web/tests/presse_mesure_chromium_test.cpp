// The measuring script in headless Chromium, against small sheets whose rows, tables and footers
// sit where the fixtures put them.
#include "essai_chromium.hpp"
#include "presse/mesure.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {


// Eight cells of `hauteur` px; the cells have no padding so the row takes the height it is given.
std::string rangee(std::string_view id, int hauteur) {
    std::string r = "<tr";
    if (id != "-") {
        r += " data-line-id=\"";
        r += id;
        r += '"';
    }
    r += " style=\"height:" + std::to_string(hauteur) + "px\">";
    for (int i = 0; i < 8; ++i)
        r += i == 1 ? "<td style=\"padding:0\">désignation</td>" : "<td style=\"padding:0\">x</td>";
    return r + "</tr>";
}

std::string tableau(const std::string& rangees) {
    return R"(<table style="width:600px;border-collapse:collapse;font-size:10px;line-height:12px">)"
           R"(<thead><tr style="height:20px"><th>R</th><th>D</th></tr></thead><tbody>)" +
           rangees + "</tbody></table>";
}

// Three sheets: a cover with a small table and no lines; the first sheet of lines, its table 100 px
// down, with a footer band at 1000 px and a page number below it; a continuation sheet whose
// table sits lower (a notice above it) and whose footer is inside a transformed container.
std::string fixture() {
    std::string h = R"(<div class="morvelin-impression"><main class="morvelin-rotative">)";
    h += R"(<h1 class="morvelin-titre">titre</h1>)";
    h += R"(<div class="morvelin-page page-preview"><table><tbody><tr><td>a</td><td>b</td>)"
         R"(<td>c</td></tr></tbody></table></div>)";
    h += R"(<div class="morvelin-page page-preview">)";
    h += R"(<div style="position:absolute;top:100px;left:0">)" +
         tableau(rangee("l1", 30) + rangee("l2", 40) + rangee("", 50) + rangee("-", 25)) + "</div>";
    h += R"(<div data-element-type="pageNumber" style="position:absolute;top:1050px">1</div>)";
    h += R"(<div data-element-type="legalFooter" style="position:absolute;top:1000px">pied</div>)";
    h += "</div>";
    h += R"(<div class="morvelin-page page-preview">)";
    h += R"(<div style="position:absolute;top:100px;left:0"><p style="margin:0;height:40px">)"
         R"(suite</p>)" +
         tableau(rangee("l2", 45) + rangee("l3", 33)) + "</div>";
    h +=
        R"h(<div style="transform:translateY(-600px) scale(0.5)"><div data-element-type="legalFooter")h"
        R"h( style="position:absolute;top:900px">pied</div></div>)h";
    h += "</div></main></div>";
    return h;
}

std::string mots(int n) {
    std::string t;
    for (int i = 0; i < n; ++i)
        t += i == 0 ? "mot" : " mot";
    return t;
}

class MesureChromium : public essai::ChromiumSansTete<> {
protected:
    MesureChromium() : ChromiumSansTete(essai::Monture::NavigateurSeul) {}

    json::Value evaluer(std::string script) { return page(std::move(script)); }

    void poser(const std::string& html) {
        json::Value texte = html;
        evaluer("document.getElementById('main').innerHTML = " + json::write_compact(texte) +
                "; return null;");
    }

    json::Value mesurer(const std::string& demande) { return evaluer(script_de_mesure(demande)); }
};

TEST_F(MesureChromium, LignesRenduesGeometrieEtTypographie) {
    poser(fixture());
    const auto r = mesurer(R"({"config":{"font_size":10,"font_family":"","line_height_px":12,)"
                           R"("padding_v":2,"padding_h":3,"designation_ratio":0.5,)"
                           R"("table_width_px":0,"designation_cell_width_px":0},"lignes":[]})");

    // A line on two sheets keeps its larger height; rows without an id, or an empty one, are
    // not lines.
    EXPECT_EQ(r["rendues"], json::parse(R"({"l1":30,"l2":45,"l3":33})").value());

    // The table sample: the first body row of four cells or more (not the cover's three).
    const auto& t = r["table"];
    EXPECT_EQ(t["fontSize"], "10px");
    EXPECT_EQ(t["lineHeight"], "12px");
    EXPECT_EQ(t["paddingTop"], "0px");
    EXPECT_EQ(t["paddingLeft"], "0px");
    EXPECT_EQ(t["tableWidth"], 600);
    EXPECT_EQ(t["cellWidths"].size(), 8u);
    EXPECT_EQ(t["rowRectHeight"], 30);

    // The sheet of the first lines: its table 100 px down under a 20 px header; the next sheet's
    // starts 40 px lower; the footer band is the higher of the two footers. The continuation
    // sheet's transformed footer is not read: only the measured sheet's footers count.
    const auto& g = r["geometrie"];
    EXPECT_EQ(g["aboveFirst"], 120);
    EXPECT_EQ(g["aboveContinuation"], 160);
    EXPECT_EQ(g["footerTop"], 1000);
    EXPECT_EQ(g["pageHeight"], 1123); // 297 mm
    EXPECT_EQ(r["fantome"], json::Value::array());

    const auto m = calibrer(r, 12);
    ASSERT_TRUE(m.budget);
    EXPECT_EQ(m.budget->first_page_max_height, 1000 - 120 - 28);
    EXPECT_EQ(m.budget->other_pages_max_height, 1000 - 160 - 28);
}

TEST_F(MesureChromium, TopsEnPixelsDeMiseEnPageSousUneTransformation) {
    // The same sheets shown scaled down, as a preview would: the geometry stays in layout pixels.
    poser(R"h(<div style="transform:scale(0.5);transform-origin:0 0">)h" + fixture() + "</div>");
    const auto r = mesurer(R"({"config":{"font_size":10,"font_family":"","line_height_px":12,)"
                           R"("padding_v":2,"padding_h":3,"designation_ratio":0.5,)"
                           R"("table_width_px":0,"designation_cell_width_px":0},"lignes":[]})");
    EXPECT_EQ(r["geometrie"]["aboveFirst"], 120);
    EXPECT_EQ(r["geometrie"]["footerTop"], 1000);
    EXPECT_EQ(r["rendues"]["l1"], 30);
    // Only the bounding rectangle sees the scale.
    EXPECT_EQ(r["table"]["rowRectHeight"], 15);

    // A footer that hangs out of the page's chain of offset parents (fixed to the viewport) is
    // skipped, and without any other footer there is no band.
    poser(R"(<div class="morvelin-page page-preview"><div style="position:absolute;top:50px">)" +
          tableau(rangee("a", 30)) +
          R"(</div><div data-element-type="legalFooter" style="position:fixed;top:900px">p</div>)"
          R"(</div>)");
    const auto seul = mesurer(R"({"config":{"font_size":10,"font_family":"","line_height_px":12,)"
                              R"("padding_v":2,"padding_h":3,"designation_ratio":0.5,)"
                              R"("table_width_px":0,"designation_cell_width_px":0},"lignes":[]})");
    EXPECT_EQ(seul["geometrie"]["aboveFirst"], 70);
    EXPECT_EQ(seul["geometrie"]["aboveContinuation"], 70);
    EXPECT_TRUE(seul["geometrie"]["footerTop"].is_null()) << seul;
}

TEST_F(MesureChromium, TableFantome) {
    poser("<p>aucune feuille</p>");
    // 10 px text on 20 px lines with 2 px of padding above and below: a one-line row is 24 px.
    // The designation column is 300 px of a 700 px table; a designation of three lines (one
    // break kept by pre-line) and a long word-wrapped one take more.
    const std::string demande =
        R"({"config":{"font_size":10,"font_family":"monospace","line_height_px":20,)"
        R"("padding_v":2,"padding_h":3,"designation_ratio":0.5,"table_width_px":700,)"
        R"("designation_cell_width_px":300},"lignes":[)"
        R"({"section":true,"cellules":["Gros œuvre"]},)"
        R"({"section":false,"cellules":["R1","Dépose","1","2","u","-","-","-"]},)"
        R"({"section":false,"cellules":["R2","ligne 1\nligne 2\nligne 3","1","2","u","-","-","-"]},)"
        R"({"section":false,"cellules":["-",")" +
        mots(60) + R"(","-","-","-","-","-","-"]}]})";
    const auto r = mesurer(demande);
    EXPECT_EQ(r["rendues"], json::Value::object());
    EXPECT_TRUE(r["table"].is_null());
    EXPECT_TRUE(r["geometrie"].is_null());
    const auto& f = r["fantome"];
    ASSERT_EQ(f.size(), 4u) << r;
    EXPECT_EQ(f[0], 24);
    EXPECT_EQ(f[1], 24);
    EXPECT_EQ(f[2], 64);
    // 240 characters of text do not fit a 294 px cell: several lines.
    EXPECT_GT(f[3].get<double>(), 24);
    EXPECT_EQ(static_cast<int>(f[3].get<double>() - 4) % 20, 0) << f[3];

    // The phantom table is gone afterwards.
    EXPECT_EQ(evaluer("return document.querySelectorAll('table').length;"), 0);

    // A request without lines (an unwritable one is sent as {}) makes the script fail.
    auto echec = ChromiumSansTete::evaluer(script_de_mesure("{}"));
    EXPECT_FALSE(echec);
}

} // namespace
} // namespace ormelis::presse
