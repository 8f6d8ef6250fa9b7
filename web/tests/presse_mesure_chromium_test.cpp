// The measuring script in headless Chromium, against small sheets whose rows, boxes, notices,
// fillers and footers sit where the fixtures put them; and the print rules, which change no
// height of the sheets that the press measures.
#include "essai_chromium.hpp"
#include "essai_programme.hpp"
#include "presse/chargement.hpp"
#include "presse/etalon.hpp"
#include "presse/mesure.hpp"
#include "presse/plan.hpp"
#include "render/page.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"

#include "json/reader.hpp"
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace ormelis::presse {
namespace {

// Eight cells in a row of `hauteur` px; the cells have no padding so the row takes the height it
// is given. An id of "-" leaves the attribute out.
std::string rangee(std::string_view id, double hauteur) {
    std::string r = "<tr";
    if (id != "-") {
        r += " data-line-id=\"";
        r += id;
        r += '"';
    }
    std::ostringstream h;
    h << hauteur;
    r += " style=\"height:" + h.str() + "px\">";
    for (int i = 0; i < 8; ++i)
        r += i == 1 ? "<td style=\"padding:0\">désignation</td>" : "<td style=\"padding:0\">x</td>";
    return r + "</tr>";
}

std::string rangees(int n, double hauteur, std::string_view prefixe = "l") {
    std::string r;
    for (int i = 1; i <= n; ++i)
        r += rangee(std::string(prefixe) + std::to_string(i), hauteur);
    return r;
}

// What a lines table element looks like in a sheet: the element's box at `top` px (its height
// given by `hauteur`, a max-height as a growing table has, or a height), then the table's own
// block with an optional notice above its 20 px header and an optional filler below it.
struct Boite {
    double top = 100;
    std::string hauteur = "max-height:200px";
    std::string rangees;
    double avis = 0;              // the continuation notice's height, 0 for none
    double bord_remplissage = -1; // the filler's bottom border, -1 for no filler
};

std::string boite(const Boite& b) {
    std::ostringstream h;
    h << R"(<div data-element-type="linesTable" style="position:absolute;overflow:hidden;left:20px;)"
      << "top:" << b.top << "px;width:600px;" << b.hauteur << "\">"
      << R"(<div data-testid="RenderLinesTable" style="display:flex;flex-direction:column;)"
      << R"(overflow:hidden;height:100%">)";
    if (b.avis > 0)
        h << "<div style=\"height:" << b.avis << "px\">Suite</div>";
    h << R"(<table style="width:600px;border-collapse:collapse;table-layout:fixed;font-size:10px;)"
      << R"(line-height:12px"><thead><tr style="height:20px"><th style="padding:0">R</th>)"
      << R"(<th style="padding:0">D</th></tr></thead><tbody>)" << b.rangees << "</tbody></table>";
    if (b.bord_remplissage >= 0)
        h << R"(<div data-testid="RenderLinesTableFiller" style="flex:1 1 0%;border-bottom:)"
          << b.bord_remplissage << "px solid #000\"></div>";
    h << "</div></div>";
    return h.str();
}

// One sheet of the print screen: 210 × 297 mm, its elements in a positioned frame as the renderer
// makes it; `morceau` when it shows a chunk.
std::string feuille(std::optional<int> morceau, const std::string& contenu) {
    std::string f = R"(<div class="morvelin-page page-preview")";
    if (morceau)
        f += " data-morceau=\"" + std::to_string(*morceau) + '"';
    return f + R"(><div style="position:relative;width:100%;height:100%">)" + contenu +
           "</div></div>";
}

std::string ecran(const std::string& feuilles) {
    return R"(<div class="morvelin-impression"><main class="morvelin-rotative">)"
           R"(<h1 class="morvelin-titre">titre</h1>)" +
           feuilles + "</main></div>";
}

std::string demande_vide(double marge = 12) {
    std::ostringstream d;
    d << R"({"config":{"font_size":10,"font_family":"","line_height_px":12,"padding_v":2,)"
      << R"("padding_h":3,"designation_ratio":0.5,"table_width_px":0,)"
      << R"("designation_cell_width_px":0},"marge_basse_mm":)" << marge << R"(,"lignes":[]})";
    return d.str();
}

std::string mots(int n) {
    std::string t;
    for (int i = 0; i < n; ++i)
        t += i == 0 ? "mot" : " mot";
    return t;
}

// The household stand-in's sample quote, its lines cut 25 a sheet, and its sheets as the print
// view shows them.
struct DevisExemple {
    kinds::Template modele;
    donnees::BuildParams piece;
    std::vector<ChunkRange> morceaux;
    std::string feuilles;
};

std::optional<DevisExemple> devis_exemple() {
    const auto dossier = std::filesystem::path(ORMELIS_WEB_ASSETS).parent_path().parent_path() /
                         "tools" / "maison" / "donnees";
    auto modele =
        json::from_text<kinds::Template>(essai::contenu_fichier(dossier / "default-quote.json"));
    auto piece =
        json::from_text<donnees::BuildParams>(essai::contenu_fichier(dossier / "demo-devis.json"));
    if (!modele || !piece) {
        ADD_FAILURE() << (modele ? piece.error().to_string() : modele.error().to_string());
        return std::nullopt;
    }
    DevisExemple d{std::move(*modele), std::move(*piece), {}, {}};
    const auto& lignes = d.piece.lines;
    for (std::size_t i = 0; i < lignes.size(); i += 25)
        d.morceaux.push_back({i, std::min<std::size_t>(25, lignes.size() - i)});
    const auto plan = plan_avec_decoupe(d.modele, d.morceaux.size());
    const auto entrees = entrees_du_plan(plan, lignes, d.morceaux);
    const DonneesDesPages pages(d.piece);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const auto& l = plan[k].lignes;
        d.feuilles += feuille(
            l.genre == LignesDePage::Genre::Morceau ? std::optional(static_cast<int>(l.morceau))
                                                    : std::nullopt,
            render::render_page(d.modele.pages[plan[k].page].elements, d.modele.theme_config,
                                pages.preparer_donnees_rendu(entrees[k])));
    }
    return d;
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

    void media(std::string_view m) {
        json::Value p = json::Value::object();
        p["media"] = std::string(m);
        auto r = essai::executer(io, navigateur->appeler("Emulation.setEmulatedMedia", p));
        ASSERT_TRUE(r) << r.error().texte;
    }
};

TEST_F(MesureChromium, LignesRenduesEtTypographie) {
    // A cover with a small table and no lines; two sheets of lines, one line on both.
    Boite premiere{.rangees =
                       rangee("l1", 30.25) + rangee("l2", 40) + rangee("", 50) + rangee("-", 25)};
    Boite suite{.rangees = rangee("l2", 45) + rangee("l3", 33.5)};
    poser(ecran(feuille(std::nullopt, "<table><tbody><tr><td>a</td><td>b</td><td>c</td></tr>"
                                      "</tbody></table>") +
                feuille(0, boite(premiere)) + feuille(1, boite(suite))));
    const auto r = mesurer(demande_vide());

    // Fractional heights are kept; a line on two sheets keeps its larger height; rows without an
    // id, or with an empty one, are not lines.
    EXPECT_EQ(r["rendues"], json::parse(R"({"l1":30.25,"l2":45,"l3":33.5})").value());

    // The table sample: the first body row of four cells or more (not the cover's three).
    const auto& t = r["table"];
    EXPECT_EQ(t["fontSize"], "10px");
    EXPECT_EQ(t["lineHeight"], "12px");
    EXPECT_EQ(t["paddingTop"], "0px");
    EXPECT_EQ(t["paddingLeft"], "0px");
    EXPECT_EQ(t["tableWidth"], 600);
    EXPECT_EQ(t["cellWidths"].size(), 8u);
    EXPECT_EQ(t["rowRectHeight"], 30.25);
    EXPECT_EQ(r["fantome"], json::Value::array());

    // The cover shows no lines table: only the two sheets of lines are checked.
    const auto& f = r["feuilles"];
    ASSERT_EQ(f.size(), 2u) << r;
    EXPECT_EQ(f[0]["feuille"], 2);
    EXPECT_EQ(f[0]["morceau"], 0);
    EXPECT_EQ(f[1]["feuille"], 3);
    EXPECT_EQ(f[1]["morceau"], 1);
}

// The check, row rectangles against their box: a row one pixel past the box is cut, a row that
// ends exactly at its edge is not; and the room the sheet leaves to rows.
TEST_F(MesureChromium, ControleEtPlaceDesFeuilles) {
    // 100 px down, 200 px of box, 20 px of header: 180 px for rows.
    struct Cas {
        const char* nom;
        Boite boite;
        std::string autour; // other elements of the sheet
        double place;
        double depassement;
        std::optional<std::string> ligne;
    };
    const Cas cas[] = {
        {"rows that end exactly at the box's edge", {.rangees = rangees(6, 30)}, "", 180, 0, {}},
        {"a row one pixel past the box",
         {.rangees = rangees(5, 30) + rangee("l6", 31)},
         "",
         180,
         1,
         "l6"},
        {"fractions of a pixel are kept", {.rangees = rangees(6, 30.125)}, "", 180, 0.75, "l6"},
        {"the first row cut is named, the overflow is the worst one",
         {.rangees = rangees(5, 30) + rangee("l6", 40) + rangee("l7", 30)},
         "",
         180,
         40,
         "l6"},
        {"a continuation notice above the table takes its room",
         {.rangees = rangees(6, 30), .avis = 16},
         "",
         164,
         16,
         "l6"},
        {"a filler keeps its border under the rows",
         {.hauteur = "height:200px", .rangees = rangees(3, 30), .bord_remplissage = 2},
         "",
         178,
         0,
         {}},
        // A growing box ends where its max-height says, a percentage being of the sheet.
        {"a max-height in percent",
         {.hauteur = "max-height:10%", .rangees = rangees(2, 30)},
         "",
         112.25 - 20,
         0,
         {}},
        // The footer band is kept clear of rows, but a row over it is not cut.
        {"a footer inside the box",
         {.rangees = rangees(6, 30)},
         R"(<div data-element-type="legalFooter" style="position:absolute;top:250px">pied</div>)",
         130,
         0,
         {}},
        {"a footer above the lines does not count",
         {.rangees = rangees(1, 30)},
         R"(<div data-element-type="pageNumber" style="position:absolute;top:10px">1</div>)",
         180,
         0,
         {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        poser(ecran(feuille(0, boite(c.boite) + c.autour)));
        const auto r = mesurer(demande_vide());
        const auto& f = r["feuilles"];
        ASSERT_EQ(f.size(), 1u) << r;
        EXPECT_NEAR(f[0]["place"].get<double>(), c.place, 0.02) << r;
        EXPECT_EQ(f[0]["depassement"].get<double>(), c.depassement) << r;
        EXPECT_EQ(f[0]["ligne"], c.ligne ? json::Value(*c.ligne) : json::Value()) << r;
    }
}

TEST_F(MesureChromium, LaMargeBasseArreteLesRangees) {
    // A box that reaches below the bottom margin: 12 mm of a 297 mm sheet leave 1077.17 px.
    const double ligne_de_marge = 1122.5 * (1 - 12.0 / 297);
    Boite b{.top = 1000, .hauteur = "max-height:300px", .rangees = rangees(3, 30)};
    poser(ecran(feuille(0, boite(b))));
    const auto r = mesurer(demande_vide());
    const auto& f = r["feuilles"];
    ASSERT_EQ(f.size(), 1u) << r;
    EXPECT_NEAR(f[0]["place"].get<double>(), ligne_de_marge - 1020, 0.1);
    EXPECT_NEAR(f[0]["depassement"].get<double>(), 1110 - ligne_de_marge, 0.1);
    EXPECT_EQ(f[0]["ligne"], "l2");
    // Without a margin the same rows are whole.
    const auto sans = mesurer(demande_vide(0));
    EXPECT_EQ(sans["feuilles"][0]["depassement"], 0) << sans;

    // What the calibration makes of it: the budget, and a verdict that fails.
    const auto releve = calibrer(r);
    ASSERT_TRUE(releve.mesures.budget);
    EXPECT_NEAR(releve.mesures.budget->first_page_max_height, ligne_de_marge - 1020, 0.1);
    ASSERT_EQ(releve.controle.size(), 1u);
    EXPECT_FALSE(releve.controle[0].entiere());
}

TEST_F(MesureChromium, TableFantomePourLesLignesQueNulleFeuilleNeMontre) {
    poser(ecran(feuille(0, boite({.rangees = rangee("R0", 30)}))));
    // 10 px text on 20 px lines with 2 px of padding above and below: a one-line row is 24 px.
    // The designation column is 300 px of a 700 px table; a designation of three lines (one
    // break kept by pre-line) and a long word-wrapped one take more. The line shown on the sheet
    // is not laid again, nor one sent by its id alone (the last pass found it on a sheet): the
    // next pass sends it whole.
    const std::string demande =
        R"({"config":{"font_size":10,"font_family":"monospace","line_height_px":20,)"
        R"("padding_v":2,"padding_h":3,"designation_ratio":0.5,"table_width_px":700,)"
        R"("designation_cell_width_px":300},"marge_basse_mm":12,"lignes":[)"
        R"({"id":"S","section":true,"cellules":["Gros œuvre"]},)"
        R"({"id":"R0","section":false,"cellules":["R0","Montrée","1","2","u","-","-","-"]},)"
        R"({"id":null,"section":false,"cellules":["R1","Dépose","1","2","u","-","-","-"]},)"
        R"({"id":"R2","section":false,)"
        R"("cellules":["R2","ligne 1\nligne 2\nligne 3","1","2","u","-","-","-"]},)"
        R"({"id":null,"section":false,"cellules":["-",")" +
        mots(60) + R"(","-","-","-","-","-","-"]},{"id":"R9"}]})";
    const auto r = mesurer(demande);
    const auto& f = r["fantome"];
    ASSERT_EQ(f.size(), 6u) << r;
    EXPECT_EQ(f[0], 24);
    EXPECT_TRUE(f[1].is_null()) << r;
    EXPECT_EQ(f[2], 24);
    EXPECT_EQ(f[3], 64);
    // 240 characters of text do not fit a 294 px cell: several lines.
    EXPECT_GT(f[4].get<double>(), 24);
    EXPECT_EQ(static_cast<int>(f[4].get<double>() - 4) % 20, 0) << f[4];
    EXPECT_TRUE(f[5].is_null()) << r;

    // The phantom table is gone afterwards.
    EXPECT_EQ(evaluer("return document.querySelectorAll('table').length;"), 1);

    // A request without lines (an unwritable one is sent as {}) makes the script fail.
    auto echec = ChromiumSansTete::evaluer(script_de_mesure("{}"));
    EXPECT_FALSE(echec);
}

// The press measures the sheets on screen and Chromium prints them under print media: the print
// rules must move no row. The sample quote's sheets, cut 25 lines a sheet, measured under both.
TEST_F(MesureChromium, LesReglesDImpressionNeChangentAucuneHauteur) {
    const auto devis = devis_exemple();
    ASSERT_TRUE(devis);
    // The print screen's bar, which the print rules hide.
    poser(ecran(devis->feuilles) + R"(<div class="print:hidden fixed inset-x-0 bottom-0 z-50 flex )"
                                   R"(items-center px-4 py-3"><p>Mise en page…</p></div>)");

    // Every row's rectangle within its sheet, and what the measuring script reads.
    const std::string rectangles =
        "await document.fonts.ready;"
        "return Array.from(document.querySelectorAll('.page-preview')).flatMap((p) => {"
        "  const t = p.getBoundingClientRect().top;"
        "  return Array.from(p.querySelectorAll('tr')).map((tr) => {"
        "    const r = tr.getBoundingClientRect(); return [r.top - t, r.height, r.width]; });"
        "});";
    const auto demande =
        texte_demande(presse::demande(*capacite_lignes(devis->modele), 12, devis->piece.lines));
    const auto ecran_rangees = evaluer(rectangles);
    const auto ecran_mesure = mesurer(demande);
    media("print");
    EXPECT_EQ(evaluer("return matchMedia('print').matches;"), true);
    const auto impression_rangees = evaluer(rectangles);
    const auto impression_mesure = mesurer(demande);
    media("");

    ASSERT_GT(ecran_rangees.size(), 60u);
    EXPECT_EQ(impression_rangees, ecran_rangees);
    EXPECT_EQ(impression_mesure, ecran_mesure);
    // Every sheet of lines measured; the cut of 25 lines overflows some of them.
    EXPECT_EQ(ecran_mesure["feuilles"].size(), devis->morceaux.size());
}

// A line that no sheet shows by its id is laid in a copy of the row of a shown line of its kind,
// its label replaced: that copy takes the height the line's own row takes on the sheets. The
// sample quote's sheets, cut 25 lines a sheet, all on screen; the request says that only the
// first line of each kind is shown, so every other goes to the copies, and each copy's height is
// compared with the line's own row (headings and priced lines, within their sheet: the last row
// of a sheet carries the table's bottom rule).
TEST_F(MesureChromium, LaCopieDUneRangeePrendSaHauteur) {
    const auto devis = devis_exemple();
    ASSERT_TRUE(devis);
    const auto& lignes = devis->piece.lines;
    poser(ecran(devis->feuilles));

    const auto f = formes(lignes);
    std::set<std::string> vues;
    std::vector<bool> montrees(lignes.size(), false);
    for (std::size_t i = 0; i < lignes.size(); ++i)
        montrees[i] = lignes[i].id && !designation(lignes[i]).empty() && vues.insert(f[i]).second;
    auto d = presse::demande(*capacite_lignes(devis->modele), 12, lignes,
                             [&](std::size_t i) { return montrees[i]; });
    // Under another id, the page finds no row of their own for the others.
    for (auto& l : d.lignes)
        if (!l.rendue && l.id)
            *l.id += "#copie";
    const auto r = mesurer(texte_demande(d));
    // Each row's own height, but for the last of its sheet.
    const auto propres = evaluer(
        "await document.fonts.ready; const h = {};"
        "document.querySelectorAll('.page-preview tbody').forEach((b) => {"
        "  Array.from(b.rows).slice(0, -1).forEach((tr) => {"
        "    h[tr.getAttribute('data-line-id')] = tr.getBoundingClientRect().height; }); });"
        "return h;");

    int comparees = 0;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (montrees[i] || !lignes[i].id || f[i].starts_with("t") ||
            !propres.contains(*lignes[i].id))
            continue;
        ++comparees;
        ASSERT_TRUE(r["fantome"][i].is_number()) << *lignes[i].id << r["fantome"];
        EXPECT_NEAR(r["fantome"][i].get<double>(), propres[*lignes[i].id].get<double>(), 0.01)
            << *lignes[i].id;
    }
    EXPECT_GT(comparees, 40);
    // The copies are gone afterwards: one table of lines per sheet of lines, no more.
    EXPECT_EQ(evaluer("return document.querySelectorAll('[data-testid=\"RenderLinesTable\"] "
                      "table').length;"),
              static_cast<int>(devis->morceaux.size()));
}

// A lines table of eight columns whose second (the designation) is 250 px wide and the first
// 40 px, with `rangees` in its body, in a box tall enough for all of them.
std::string table_de_huit(const std::string& rangees) {
    std::string t =
        R"(<div data-element-type="linesTable" style="position:absolute;left:20px;top:100px;)"
        R"(width:600px"><div data-testid="RenderLinesTable"><table style="width:600px;)"
        R"(border-collapse:collapse;table-layout:fixed;font-size:10px;line-height:12px">)"
        R"(<colgroup><col style="width:40px"><col style="width:250px">)";
    for (int i = 0; i < 6; ++i)
        t += R"(<col style="width:50px">)";
    t += R"(</colgroup><thead><tr><th>Réf.</th><th>Désignation</th>)";
    for (int i = 0; i < 6; ++i)
        t += "<th>C" + std::to_string(i) + "</th>";
    return t + "</tr></thead><tbody>" + rangees + "</tbody></table></div></div>";
}

// A priced line's row: its reference and its designation, then six short cells.
std::string rangee_de_prix(std::string_view id, const std::string& reference,
                           const std::string& designation) {
    std::string r = "<tr data-line-id=\"" + std::string(id) +
                    R"("><td style="padding:2px;vertical-align:top">)" + reference +
                    R"(</td><td style="padding:2px;vertical-align:top;white-space:pre-line">)" +
                    designation + "</td>";
    for (int i = 0; i < 6; ++i)
        r += R"(<td style="padding:2px">x</td>)";
    return r + "</tr>";
}

// The request without lines, with a threshold: rows taller than it give their text lines.
std::string demande_avec_seuil(double seuil, std::string_view longueurs = "") {
    auto d = demande_vide();
    d.pop_back();
    d += ",\"seuil\":" + std::to_string(seuil);
    if (!longueurs.empty())
        d += ",\"longueurs\":" + std::string(longueurs);
    return d + "}";
}

// The lines of every cell with a text, as a reading character by character finds them: a line
// starts at the first character whose box lies below the first box of the line before. Each
// cell by the id of its row and its place in it.
constexpr std::string_view lecture_par_caractere = R"(
await document.fonts.ready;
const plage = document.createRange();
const lignes = {};
for (const tr of document.querySelectorAll('.page-preview tr[data-line-id]')) {
  Array.from(tr.cells).forEach((td, k) => {
    const t = td.textContent;
    const debuts = [];
    let bas = null, decalage = 0;
    const marcheur = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
    for (let n = marcheur.nextNode(); n; n = marcheur.nextNode()) {
      for (let i = 0; i < n.data.length; ++i) {
        const c = n.data.charCodeAt(i);
        if (c >= 0xdc00 && c <= 0xdfff) continue;
        plage.setStart(n, i);
        plage.setEnd(n, c >= 0xd800 && c <= 0xdbff ? i + 2 : i + 1);
        const b = plage.getClientRects();
        if (b.length === 0) continue;
        if (bas === null || (b[0].top + b[0].bottom) / 2 > bas) {
          debuts.push(decalage + i);
          bas = b[0].bottom;
        }
      }
      decalage += n.data.length;
    }
    lignes[tr.getAttribute('data-line-id') + '/' + k] =
      { textes: debuts.map((d, j) => t.slice(j === 0 ? 0 : d, debuts[j + 1] ?? t.length)),
        noeuds: td.childNodes.length };
  });
}
return lignes;)";

// A row's long text is read line by line as a reading character by character reads it, in a
// fraction of its time: a designation of line feeds kept, a word of 700 characters, characters
// outside the basic plane and blanks in a row, then a paragraph of some 60 lines without a line
// feed; a note across the row, broken only where it wraps. Every cell is left as it was.
TEST_F(MesureChromium, LesLignesDUnLongTexteSontCellesDeSesCaracteres) {
    std::string designation;
    for (int i = 0; i < 1200; ++i) {
        designation += "pose" + std::to_string(i);
        designation += i % 37 == 36 ? "\n" : i % 53 == 0 ? "   " : " ";
        if (i == 400)
            designation += std::string(700, 'W') + ' ';
        if (i % 97 == 0)
            designation += "\xF0\x9F\x8E\xA8 ";
    }
    for (int i = 0; i < 900; ++i)
        designation += (i == 0 ? "\n" : " ") + std::string("enduit") + std::to_string(i);
    std::string note;
    for (int i = 0; i < 2000; ++i)
        note += (i == 0 ? "" : " ") + std::string("peinture") + std::to_string(i);
    const std::string rangees =
        rangee_de_prix("d", "R-1", designation) +
        R"(<tr data-line-id="n"><td colspan="8" style="padding:2px;white-space:pre-wrap">)" + note +
        "</td></tr>";
    poser(ecran(feuille(0, table_de_huit(rangees))));

    const auto r = mesurer(demande_avec_seuil(50));
    const auto attendues = evaluer(std::string(lecture_par_caractere));
    std::map<std::string, json::Value> lues;
    for (const auto& t : r["tranches"])
        lues[t["id"].get<std::string>()] = t;
    ASSERT_EQ(lues.size(), 2u) << r["tranches"];
    for (const auto& [id, cellule] : {std::pair{"d", "d/1"}, std::pair{"n", "n/0"}}) {
        SCOPED_TRACE(id);
        const auto& textes = attendues[cellule]["textes"];
        EXPECT_GT(textes.size(), 100u);
        EXPECT_EQ(lues[id]["textes"], textes);
        EXPECT_EQ(lues[id]["hauteurs"].size(), textes.size());
        EXPECT_EQ(attendues[cellule]["noeuds"], 1);
    }
    // The designation's line feeds end lines of their own.
    EXPECT_EQ(lues["d"]["textes"][36].get<std::string>().back(), '\n');
}

// A row's tallest cell that is not its line's text, by its length (a reference of 3,000
// characters in its narrow column): the page gives its column and its height, not its lines,
// which are never shared out. A line whose lengths the request does not give is read whole, an
// id that names a member every object has included.
TEST_F(MesureChromium, UneCelluleQuiNEstPasLeTexteDonneSaColonne) {
    std::string reference;
    for (int i = 0; reference.size() < 3000; ++i)
        reference += static_cast<char>('A' + i % 26) + std::to_string(i % 10);
    poser(ecran(feuille(0, table_de_huit(rangee_de_prix("r", reference, "Pose") +
                                         rangee_de_prix("constructor", reference, "Pose")))));

    const auto r = mesurer(demande_avec_seuil(50, R"({"r":[4]})"));
    ASSERT_EQ(r["tranches"].size(), 2u) << r["tranches"];
    const auto& t = r["tranches"][0];
    EXPECT_EQ(t["id"], "r");
    EXPECT_EQ(t["colonne"], "Réf.");
    EXPECT_EQ(t["textes"], json::Value::array());
    EXPECT_GT(t["autres"].get<double>(), 1000);
    EXPECT_EQ(r["tranches"][1]["id"], "constructor");
    EXPECT_GT(r["tranches"][1]["textes"].size(), 100u);
    EXPECT_EQ(r["tranches"][1]["colonneAutre"], "Désignation");
}

// On a shared line's sheets, its own row shows a part of it: the last row of its first sheet and
// the rows of the next ones are not its height. The rows above it on its first sheet are whole
// rows, each measured in its place.
TEST_F(MesureChromium, LesRangeesAuDessusDUneLignePartageeSontMesurees) {
    const auto sheet = [](int partie, const std::string& rangees) {
        return R"(<div class="morvelin-page page-preview" data-morceau="0" data-ligne="3" )"
               R"(data-partie=")" +
               std::to_string(partie) + R"("><div style="position:relative;width:100%;)" +
               R"(height:100%">)" + table_de_huit(rangees) + "</div></div>";
    };
    poser(ecran(sheet(0, rangee("a", 30) + rangee("s", 17) + rangee("t", 19) + rangee("n", 400)) +
                sheet(1, rangee("n", 600))));
    const auto r = mesurer(demande_vide());
    EXPECT_EQ(r["rendues"], json::parse(R"({"a":30,"s":17,"t":19})").value());
}

// The cell whose content reaches furthest past its column on each sheet, and why, as a look at
// every character of every cell finds it: characters each wider than their column (3,000 of
// them), a text that does not wrap, a table wider than its box; a wrapped note whose blanks hang
// past its edge reaches past nothing.
TEST_F(MesureChromium, LaCaseQuiDepasseEstCelleDeSesCaracteres) {
    constexpr std::string_view par_caractere = R"(
await document.fonts.ready;
return Array.from(document.querySelectorAll('.page-preview')).map((page) => {
  let pire = null;
  const plage = document.createRange();
  for (const boite of page.querySelectorAll('[data-element-type="linesTable"]')) {
    const bb = boite.getBoundingClientRect();
    for (const td of boite.querySelectorAll('tbody td')) {
      const r = td.getBoundingClientRect();
      const g = Math.max(r.left, bb.left), d = Math.min(r.right, bb.right);
      const s = getComputedStyle(td);
      const place = r.width - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) -
        parseFloat(s.borderLeftWidth) - parseFloat(s.borderRightWidth);
      const marcheur = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
      for (let n = marcheur.nextNode(); n; n = marcheur.nextNode()) {
        for (let i = 0; i < n.data.length; ++i) {
          if (/\s/.test(n.data[i])) continue;
          plage.setStart(n, i);
          plage.setEnd(n, i + 1);
          for (const b of plage.getClientRects()) {
            const hors = Math.max(b.right - d, g - b.left);
            if (!(hors > 0.01) || (pire && pire.depassement >= hors)) continue;
            const raison = r.left < bb.left - 0.01 || r.right > bb.right + 0.01 ? 'cadre'
              : b.width > place + 0.01 ? 'caractere' : 'texte';
            pire = { depassement: hors, raison };
          }
        }
      }
    }
  }
  return pire;
});)";
    const auto sheet = [](int morceau, const std::string& table) {
        return feuille(morceau, table);
    };
    std::string note;
    for (int i = 0; i < 800; ++i)
        note += "mot" + std::to_string(i) + "    ";
    const std::string tres_etroite =
        R"(<div data-element-type="linesTable" style="position:absolute;left:20px;top:100px;)"
        R"(width:600px"><div data-testid="RenderLinesTable"><table style="width:600px;)"
        R"(table-layout:fixed;font-size:10px"><colgroup><col style="width:3px"><col></colgroup>)"
        R"(<tbody><tr data-line-id="w"><td style="padding:0">)" +
        std::string(3000, 'W') + "</td><td>x</td></tr></tbody></table></div></div>";
    const std::string trop_large =
        R"(<div data-element-type="linesTable" style="position:absolute;left:20px;top:100px;)"
        R"(width:300px"><div data-testid="RenderLinesTable"><table style="width:600px;)"
        R"(table-layout:fixed;font-size:10px"><tbody><tr data-line-id="c"><td>a</td>)"
        R"(<td>Montant</td></tr></tbody></table></div></div>)";
    poser(ecran(
        sheet(0, tres_etroite) +
        sheet(1, table_de_huit(R"(<tr data-line-id="t"><td style="white-space:nowrap">)" +
                               std::string(400, 'x') + "</td><td>b</td></tr>")) +
        sheet(2, trop_large) +
        sheet(3, table_de_huit(R"(<tr data-line-id="n"><td colspan="8">)" + note + "</td></tr>"))));
    const auto r = mesurer(demande_vide());
    const auto attendus = evaluer(std::string(par_caractere));
    ASSERT_EQ(r["feuilles"].size(), 4u) << r["feuilles"];
    const char* raisons[] = {"caractere", "texte", "cadre", nullptr};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& debord = r["feuilles"][k]["debord"];
        if (raisons[k] == nullptr) {
            EXPECT_TRUE(debord.is_null()) << debord;
            EXPECT_TRUE(attendus[k].is_null()) << attendus[k];
            continue;
        }
        ASSERT_TRUE(debord.is_object()) << r["feuilles"][k];
        EXPECT_EQ(debord["raison"], raisons[k]);
        EXPECT_EQ(attendus[k]["raison"], raisons[k]);
        EXPECT_NEAR(debord["depassement"].get<double>(), attendus[k]["depassement"].get<double>(),
                    1e-3);
    }
}

} // namespace
} // namespace ormelis::presse
