// The measuring pass on the program's side: the request sent to the page and the calibration of
// the page's answer.
#include "presse/mesure.hpp"

#include "json/reader.hpp"
#include <cmath>
#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

// Parses a fixture's text; on a parse error it records a test failure and returns a default Value,
// so the test goes on and fails on its own checks rather than stopping here.
json::Value lire(std::string_view texte) {
    auto v = json::parse(texte);
    EXPECT_TRUE(v) << v.error().to_string();
    return v ? *v : json::Value();
}

// Same pattern for one flat line of a quote: a default FlatLine when the text does not read, with
// the failure already recorded.
donnees::FlatLine ligne(std::string_view json_ligne) {
    auto l = json::from_text<donnees::FlatLine>(json_ligne);
    EXPECT_TRUE(l) << l.error().to_string();
    return l ? *l : donnees::FlatLine{};
}

// What ligne_demande makes of a line. A heading keeps one cell, its label (or "-"); any other line
// keeps eight cells in the order reference, label, quantity, unit price, unit, then three
// placeholders. An empty or absent id becomes no id.
TEST(Demande, CellulesDesLignes) {
    struct Cas {
        const char* ligne;
        LigneDemande attendue;
    };
    // Numbers are written in their shortest form: 1.5 stays "1.5", 1e21 gives "1e+21", 0.0000001
    // gives "1e-7".
    const Cas cas[] = {
        {R"({"id":"s1","type":"section","label":"Cuisine"})", {"s1", true, {"Cuisine"}}},
        {R"({"type":"section"})", {std::nullopt, true, {"-"}}},
        {R"({"type":"section","label":""})", {std::nullopt, true, {"-"}}},
        // An absent label gives the empty text, every other absent member the placeholder.
        {R"({"type":"item"})", {std::nullopt, false, {"-", "", "-", "-", "-", "-", "-", "-"}}},
        {R"({"id":"l1","type":"item","reference":"","label":"Pose","quantity":1.5,)"
         R"("unitPrice":2,"unit":{"label":"m²"}})",
         {"l1", false, {"", "Pose", "1.5", "2", "m²", "-", "-", "-"}}},
        {R"({"type":"item","quantity":1e21,"unitPrice":0.0000001,"unit":{}})",
         {std::nullopt, false, {"-", "", "1e+21", "1e-7", "-", "-", "-", "-"}}},
        // Only the exact word makes a heading.
        {R"({"type":"Section","label":"X"})",
         {std::nullopt, false, {"-", "X", "-", "-", "-", "-", "-", "-"}}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ligne_demande(ligne(c.ligne)), c.attendue) << c.ligne;
}

// The request's text is compact and its members come in a fixed order: config, marge_basse_mm,
// lignes, gabarits, with every config number written with a decimal part (9 gives 9.0). Quotes
// inside ids and labels are escaped.
TEST(Demande, TexteCompactDansLOrdre) {
    ConfigDecoupe config;
    config.font_family = "Barlow, sans-serif";
    config.font_size = 9;
    config.line_height_px = 14;
    config.padding_v = 2;
    config.padding_h = 3;
    config.designation_ratio = 0.5;
    config.table_width_px = 700.5;
    config.designation_cell_width_px = 0;
    // The two calibrated results stay in the config but are left out of the request; the expected
    // text below holds neither.
    config.row_height_px = 22;          // not sent
    config.first_page_max_height = 500; // not sent
    const donnees::FlatLine lignes[] = {
        ligne(R"({"id":"s\"1","type":"section","label":"A \"1\""})"),
        ligne(R"({"type":"item","label":"B"})")};
    EXPECT_EQ(texte_demande(demande(config, 12.5, lignes)),
              R"({"config":{"font_size":9.0,"font_family":"Barlow, sans-serif",)"
              R"("line_height_px":14.0,"padding_v":2.0,"padding_h":3.0,"designation_ratio":0.5,)"
              R"("table_width_px":700.5,"designation_cell_width_px":0.0},"marge_basse_mm":12.5,)"
              R"("lignes":[{"id":"s\"1","section":true,"cellules":["A \"1\""]},)"
              R"({"id":null,"section":false,"cellules":["-","B","-","-","-","-","-","-"]}],)"
              R"("gabarits":{}})");
    // The script starts by binding the request's text to a constant DEMANDE, so the text must be a
    // JSON object literal.
    EXPECT_TRUE(script_de_mesure("{}").starts_with("const DEMANDE = {};\n"));
}

// A line that a sheet shows goes by its id alone; a line without an id, or one no sheet shows,
// goes whole, with the id of a shown line of its kind whose row the page copies for it (none for
// a kind that no sheet shows, or whose shown lines have no label to replace).
TEST(Demande, LesLignesMontreesParLeurIdentifiantSeul) {
    const donnees::FlatLine lignes[] = {ligne(R"({"id":"a","type":"item","label":"A"})"),
                                        ligne(R"({"id":"b","type":"section","label":"B"})"),
                                        ligne(R"({"type":"item","label":"C"})"),
                                        ligne(R"({"id":"d","type":"item","label":"D"})"),
                                        ligne(R"({"id":"e","type":"section","depth":1})"),
                                        ligne(R"({"id":"f","type":"text","label":"F"})")};
    // With the predicate true for indices 0 and 1, lines "a" and "b" count as shown, so they are
    // sent by id alone with rendue set and no cells.
    const auto d = demande(ConfigDecoupe{}, 0, lignes, [](std::size_t i) { return i < 2; });
    ASSERT_EQ(d.lignes.size(), 6u);
    EXPECT_EQ(d.lignes[0], (LigneDemande{"a", false, {}, true}));
    EXPECT_EQ(d.lignes[1], (LigneDemande{"b", false, {}, true}));
    // Line C has no id and line d is not shown: both go whole, with gabarit "a", the first shown
    // item, whose row the page copies.
    auto attendue = ligne_demande(lignes[2]);
    attendue.gabarit = "a";
    EXPECT_EQ(d.lignes[2], attendue);
    attendue = ligne_demande(lignes[3]);
    attendue.gabarit = "a";
    EXPECT_EQ(d.lignes[3], attendue);
    // Neither e nor f gets a gabarit: no line of f's kind is shown, and e is sent whole with no
    // template even though heading b is shown.
    EXPECT_EQ(d.lignes[4], ligne_demande(lignes[4]));
    EXPECT_EQ(d.lignes[5], ligne_demande(lignes[5]));
    const auto texte = texte_demande(d);
    // The shown lines' labels end up in gabarits, keyed by id. The lengths give "a" one entry, the
    // length of "A", and "b" none, being a heading.
    EXPECT_TRUE(texte.ends_with(
        R"("lignes":[{"id":"a"},{"id":"b"},)"
        R"({"id":null,"section":false,"cellules":["-","C","-","-","-","-","-","-"],)"
        R"("gabarit":"a"},)"
        R"({"id":"d","section":false,"cellules":["-","D","-","-","-","-","-","-"],)"
        R"("gabarit":"a"},)"
        R"({"id":"e","section":true,"cellules":["-"]},)"
        R"({"id":"f","section":false,"cellules":["-","F","-","-","-","-","-","-"]}],)"
        R"("gabarits":{"a":"A"},"longueurs":{"a":[1],"b":[]}})"))
        << texte;

    // The lengths of a shown line's text, as the page counts them: in UTF-16 code units, its line
    // ends made line feeds; by its id, one for each line of that id (a heading none).
    const donnees::FlatLine montrees[] = {
        ligne(R"({"id":"g","type":"item","label":"é\ud83c\udfa8\r\nx\ry"})"),
        ligne(R"({"id":"g","type":"text","label":"Pose"})"),
        ligne(R"({"id":"g","type":"section","label":"Lot"})")};
    // Worked count for the first label: é is 1 unit, the emoji a surrogate pair of 2, "\r\n"
    // becomes one line feed, then x, the lone "\r" made a line feed, and y: 7. "Pose" adds 4, and
    // the heading adds nothing, so "g" maps to {7, 4}.
    EXPECT_EQ(demande(ConfigDecoupe{}, 0, montrees, [](std::size_t) { return true; }).longueurs,
              (std::map<std::string, std::vector<std::size_t>>{{"g", {7, 4}}}));
}

// lire_nombre_fini takes a finite number, trimming blanks around it and allowing a "px" after it.
// Other units, a blank before "px", a doubled sign, and infinite, NaN or overflowing values give
// no number.
TEST(Calibrage, LongueursCss) {
    const std::pair<const char*, std::optional<double>> cas[] = {
        {"12px", 12},
        {" 12.5px ", 12.5},
        {"12pxpx", 12},
        {"12", 12},
        {"-1px", -1},
        {"+2px", 2},
        {"1e1px", 10},
        {"", std::nullopt},
        {"px", std::nullopt},
        {"normal", std::nullopt},
        {"1em", std::nullopt},
        {"12 px", std::nullopt},
        {"infpx", std::nullopt},
        {"nan", std::nullopt},
        {"++1", std::nullopt},
        {"1e999px", std::nullopt},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(lire_nombre_fini(texte), attendu) << '"' << texte << '"';
}

// Raw measures holding only a table sample: a 700 px table whose second cell, 315 px wide, is the
// designation's, with a row rectangle of 21.5 px.
MesuresBrutes avec_table(std::string_view taille, std::string_view interligne,
                         std::string_view haut = "2px", std::string_view gauche = "3px") {
    MesuresBrutes b;
    b.table = TableBrute{std::string(taille),
                         std::string(interligne),
                         "Barlow",
                         std::string(haut),
                         std::string(gauche),
                         700,
                         {50, 315, 60},
                         21.5};
    return b;
}

// For a 12 px font, an unreadable, empty or "normal" line height falls back to 18 px, 1.5 times
// the size. A unitless factor is multiplied and rounded (1.2 gives 14.4, then 14). Pixel values
// are kept only within a range (16 and 30 are; 10, 40, 5 and 1.5 are not).
TEST(Calibrage, InterligneDUnePoliceDe12) {
    const std::pair<const char*, double> cas[] = {
        {"normal", 18}, {"", 18},     {"  ", 18},  {"1.2", 14},   {"16px", 16},
        {"40px", 18},   {"10px", 18}, {"2", 24},   {"5px", 18},   {"30px", 30},
        {"0px", 18},    {"-3", 18},   {"abc", 18}, {"1.5px", 18},
    };
    for (const auto& [interligne, attendu] : cas) {
        const auto m = calibrer(avec_table("12px", interligne)).mesures;
        ASSERT_TRUE(m.calibrage) << interligne;
        EXPECT_EQ(m.calibrage->line_height_px, attendu) << '"' << interligne << '"';
    }
}

// Paddings out of range or not in px fall back to 4 px: 40 and -1 do, while 0, 2.5 and 32 are
// kept. Both paddings go through the same rule.
TEST(Calibrage, RemplissagesEtLargeurs) {
    const std::tuple<const char*, double> cas[] = {
        {"40px", 4}, {"-1px", 4}, {"2.5px", 2.5}, {"32px", 32}, {"0px", 0}, {"1em", 4},
    };
    for (const auto& [texte, attendu] : cas) {
        const auto m = calibrer(avec_table("12px", "normal", texte, texte)).mesures;
        EXPECT_EQ(m.calibrage->padding_v, attendu) << texte;
        EXPECT_EQ(m.calibrage->padding_h, attendu) << texte;
    }
    const auto m = calibrer(avec_table("9px", "normal")).mesures;
    ASSERT_TRUE(m.calibrage);
    EXPECT_EQ(m.calibrage->font_size, 9);
    // The designation ratio is the second cell's width over the table's: 315 / 700 = 0.45.
    EXPECT_EQ(m.calibrage->designation_ratio, 315.0 / 700);
    EXPECT_EQ(m.calibrage->designation_cell_width_px, 315);
    EXPECT_EQ(m.calibrage->table_width_px, 700);
    EXPECT_EQ(m.calibrage->row_height_px, 21.5);
    EXPECT_EQ(m.calibrage->font_family, "Barlow");

    // Zero or negative widths, a zero row height and an empty font family each leave their result
    // absent, and the ratio falls back to 0.45; the calibration itself still exists.
    auto vide = avec_table("9px", "normal");
    vide.table->cell_widths = {0, -4};
    vide.table->table_width = 0;
    vide.table->row_rect_height = 0;
    vide.table->font_family.clear();
    const auto sans = calibrer(vide).mesures.calibrage;
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->designation_ratio, 0.45);
    EXPECT_FALSE(sans->designation_cell_width_px);
    EXPECT_FALSE(sans->table_width_px);
    EXPECT_FALSE(sans->row_height_px);
    EXPECT_FALSE(sans->font_family);

    // A font size that is zero, empty, negative or not in px leaves no calibration at all.
    for (const char* taille : {"0px", "", "1em", "-3px"})
        EXPECT_FALSE(calibrer(avec_table(taille, "normal")).mesures.calibrage) << taille;
}

// One sheet as the page reports it: its number, its chunk, its room for rows, the overflow, and
// the first line cut.
FeuilleBrute feuille(std::int64_t n, std::optional<std::int64_t> morceau,
                     std::optional<double> place, double depassement = 0,
                     std::optional<std::string> ligne = std::nullopt) {
    return {n, morceau, place, depassement, std::move(ligne)};
}

// The first budget is the least room among chunk 0's sheets and the second the least among the
// other chunks'. In the fifth case chunk 0's room is unreadable, so both take chunk 1's 500, and
// the sheet without a chunk counts for nothing.
TEST(Calibrage, BudgetsDesFeuilles) {
    struct Cas {
        const char* nom;
        std::vector<FeuilleBrute> feuilles;
        std::optional<Budget> budget;
    };
    const Cas cas[] = {
        {"no sheet shows lines", {}, std::nullopt},
        {"the first chunk's sheet and the least room of the others",
         {feuille(2, 0, 657.5), feuille(3, 1, 642.25), feuille(4, 2, 640.75), feuille(5, 3, 700)},
         Budget{657.5, 640.75}},
        {"one chunk: the others take its room until a sheet of theirs is measured",
         {feuille(2, 0, 657.5)},
         Budget{657.5, 657.5}},
        {"a chunk printed on two content pages: the smaller room",
         {feuille(2, 0, 600), feuille(3, 1, 580), feuille(4, 0, 590), feuille(5, 1, 585)},
         Budget{590, 580}},
        // A sheet that prints all the lines, or whose room could not be read, cuts nothing.
        {"sheets without a chunk are not budgets",
         {feuille(2, std::nullopt, 100), feuille(3, 0, std::nullopt), feuille(4, 1, 500)},
         Budget{500, 500}},
        // No floor: a box smaller than its rows' need says so, and the check refuses the print.
        {"little room stays little", {feuille(1, 0, 40), feuille(2, 1, -3)}, Budget{40, -3}},
    };
    for (const auto& c : cas) {
        MesuresBrutes b;
        b.feuilles = c.feuilles;
        EXPECT_EQ(calibrer(b).mesures.budget, c.budget) << c.nom;
    }
}

// One verdict per reported sheet, including a sheet without a chunk. A negative overflow is taken
// as 0, and a sheet is whole when its overflow is 0.
TEST(Calibrage, VerdictsDesFeuilles) {
    MesuresBrutes b;
    b.feuilles = {feuille(2, 0, 600), feuille(3, 1, 580, 7.546875, "l53"),
                  feuille(4, std::nullopt, 580, -0.5)};
    const auto r = calibrer(b);
    ASSERT_EQ(r.controle.size(), 3u);
    EXPECT_TRUE(r.controle[0].entiere());
    EXPECT_EQ(r.controle[1], (VerdictFeuille{3, 1, 7.546875, "l53"}));
    EXPECT_FALSE(r.controle[1].entiere());
    EXPECT_EQ(r.controle[2].depassement, 0);
    EXPECT_TRUE(r.controle[2].entiere());
}

TEST(Calibrage, ReponsesDeLaPage) {
    // Unknown members such as "autre" are ignored. A null table gives no calibration, and an empty
    // list of sheets gives no budget.
    const auto m = calibrer(lire(R"({"rendues":{"a":24,"b":30.5},"table":null,"feuilles":[],)"
                                 R"("fantome":[24,null,31],"autre":1})"))
                       .mesures;
    EXPECT_EQ(m.rendues, (std::unordered_map<std::string, double>{{"a", 24}, {"b", 30.5}}));
    EXPECT_EQ(m.fantome, (std::vector<std::optional<double>>{24, std::nullopt, 31}));
    EXPECT_FALSE(m.calibrage);
    EXPECT_FALSE(m.budget);

    // The array form, in member order.
    const auto t = calibrer(lire(R"([{"x":5},{"fontSize":"10px"},[],[]])")).mesures;
    EXPECT_EQ(t.rendues.at("x"), 5);
    ASSERT_TRUE(t.calibrage);
    EXPECT_EQ(t.calibrage->line_height_px, 15);

    // Absent members are empty.
    EXPECT_EQ(calibrer(lire("{}")), Releve{});

    // Any unreadable member discards the whole answer.
    for (const char* illisible :
         {R"({"rendues":{"a":"24"},"fantome":[1]})", R"({"rendues":{"a":1},"fantome":["1"]})",
          R"({"rendues":{"a":1},"table":{"fontSize":12}})",
          R"({"rendues":{"a":1},"feuilles":[{"feuille":1,"place":"1"}]})",
          R"({"rendues":{"a":1},"feuilles":[{"feuille":1,"morceau":0.5}]})", R"({"rendues":null})",
          "null", "42", R"("texte")"})
        EXPECT_EQ(calibrer(lire(illisible)), Releve{}) << illisible;
}

} // namespace
} // namespace ormelis::presse
