// The measuring pass on the program's side: the request sent to the page and the calibration of
// the page's answer.
#include "presse/mesure.hpp"

#include "json/reader.hpp"
#include <cmath>
#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

json::Value lire(std::string_view texte) {
    auto v = json::parse(texte);
    EXPECT_TRUE(v) << v.error().to_string();
    return v ? *v : json::Value();
}

donnees::FlatLine ligne(std::string_view json_ligne) {
    auto l = json::from_text<donnees::FlatLine>(json_ligne);
    EXPECT_TRUE(l) << l.error().to_string();
    return l ? *l : donnees::FlatLine{};
}

TEST(Demande, CellulesDesLignes) {
    struct Cas {
        const char* ligne;
        LigneDemande attendue;
    };
    const Cas cas[] = {
        {R"({"type":"section","label":"Cuisine"})", {true, {"Cuisine"}}},
        {R"({"type":"section"})", {true, {"-"}}},
        {R"({"type":"section","label":""})", {true, {"-"}}},
        // An absent label gives the empty text, every other absent member the placeholder.
        {R"({"type":"item"})", {false, {"-", "", "-", "-", "-", "-", "-", "-"}}},
        {R"({"type":"item","reference":"","label":"Pose","quantity":1.5,"unitPrice":2,)"
         R"("unit":{"label":"m²"}})",
         {false, {"", "Pose", "1.5", "2", "m²", "-", "-", "-"}}},
        {R"({"type":"item","quantity":1e21,"unitPrice":0.0000001,"unit":{}})",
         {false, {"-", "", "1e+21", "1e-7", "-", "-", "-", "-"}}},
        // Only the exact word makes a heading.
        {R"({"type":"Section","label":"X"})", {false, {"-", "X", "-", "-", "-", "-", "-", "-"}}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ligne_demande(ligne(c.ligne)), c.attendue) << c.ligne;
}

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
    config.row_height_px = 22;          // not sent
    config.first_page_max_height = 500; // not sent
    const donnees::FlatLine lignes[] = {ligne(R"({"type":"section","label":"A \"1\""})"),
                                        ligne(R"({"type":"item","label":"B"})")};
    EXPECT_EQ(texte_demande(demande(config, lignes)),
              R"({"config":{"font_size":9.0,"font_family":"Barlow, sans-serif",)"
              R"("line_height_px":14.0,"padding_v":2.0,"padding_h":3.0,"designation_ratio":0.5,)"
              R"("table_width_px":700.5,"designation_cell_width_px":0.0},)"
              R"("lignes":[{"section":true,"cellules":["A \"1\""]},)"
              R"({"section":false,"cellules":["-","B","-","-","-","-","-","-"]}]})");
    EXPECT_TRUE(script_de_mesure("{}").starts_with("const DEMANDE = {};\n"));
}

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

BrutMesures avec_table(std::string_view taille, std::string_view interligne,
                       std::string_view haut = "2px", std::string_view gauche = "3px") {
    BrutMesures b;
    b.table = BruteTable{std::string(taille),
                         std::string(interligne),
                         "Barlow",
                         std::string(haut),
                         std::string(gauche),
                         700,
                         {50, 315, 60},
                         21.5};
    return b;
}

TEST(Calibrage, InterligneDUnePoliceDe12) {
    const std::pair<const char*, double> cas[] = {
        {"normal", 18}, {"", 18},     {"  ", 18},  {"1.2", 14},   {"16px", 16},
        {"40px", 18},   {"10px", 18}, {"2", 24},   {"5px", 18},   {"30px", 30},
        {"0px", 18},    {"-3", 18},   {"abc", 18}, {"1.5px", 18},
    };
    for (const auto& [interligne, attendu] : cas) {
        const auto m = calibrer(avec_table("12px", interligne), 12);
        ASSERT_TRUE(m.calibrage) << interligne;
        EXPECT_EQ(m.calibrage->line_height_px, attendu) << '"' << interligne << '"';
    }
}

TEST(Calibrage, RemplissagesEtLargeurs) {
    const std::tuple<const char*, double> cas[] = {
        {"40px", 4}, {"-1px", 4}, {"2.5px", 2.5}, {"32px", 32}, {"0px", 0}, {"1em", 4},
    };
    for (const auto& [texte, attendu] : cas) {
        const auto m = calibrer(avec_table("12px", "normal", texte, texte), 12);
        EXPECT_EQ(m.calibrage->padding_v, attendu) << texte;
        EXPECT_EQ(m.calibrage->padding_h, attendu) << texte;
    }
    const auto m = calibrer(avec_table("9px", "normal"), 12);
    ASSERT_TRUE(m.calibrage);
    EXPECT_EQ(m.calibrage->font_size, 9);
    EXPECT_EQ(m.calibrage->designation_ratio, 315.0 / 700);
    EXPECT_EQ(m.calibrage->designation_cell_width_px, 315);
    EXPECT_EQ(m.calibrage->table_width_px, 700);
    EXPECT_EQ(m.calibrage->row_height_px, 21.5);
    EXPECT_EQ(m.calibrage->font_family, "Barlow");

    auto vide = avec_table("9px", "normal");
    vide.table->cell_widths = {0, -4};
    vide.table->table_width = 0;
    vide.table->row_rect_height = 0;
    vide.table->font_family.clear();
    const auto sans = calibrer(vide, 12).calibrage;
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->designation_ratio, 0.45);
    EXPECT_FALSE(sans->designation_cell_width_px);
    EXPECT_FALSE(sans->table_width_px);
    EXPECT_FALSE(sans->row_height_px);
    EXPECT_FALSE(sans->font_family);

    for (const char* taille : {"0px", "", "1em", "-3px"})
        EXPECT_FALSE(calibrer(avec_table(taille, "normal"), 12).calibrage) << taille;
}

TEST(Calibrage, BudgetsDeLaGeometrie) {
    BrutMesures b;
    b.geometrie = BruteGeometrie{1123, 300, 120, std::nullopt};
    auto m = calibrer(b, 10);
    ASSERT_TRUE(m.budget);
    EXPECT_EQ(m.budget->first_page_max_height, 757);
    EXPECT_EQ(m.budget->other_pages_max_height, 937);

    b.geometrie->footer_top = 1000;
    m = calibrer(b, 10);
    EXPECT_EQ(m.budget->first_page_max_height, 672);
    EXPECT_EQ(m.budget->other_pages_max_height, 852);

    // Little room left: never below 120 px.
    b.geometrie->footer_top = 200;
    m = calibrer(b, 10);
    EXPECT_EQ(m.budget->first_page_max_height, 120);
    EXPECT_EQ(m.budget->other_pages_max_height, 120);

    b.geometrie->page_height = 0;
    EXPECT_FALSE(calibrer(b, 10).budget);
}

TEST(Calibrage, ReponsesDeLaPage) {
    const auto m = calibrer(lire(R"({"rendues":{"a":24,"b":30.5},"table":null,"geometrie":null,)"
                                 R"("fantome":[24,null,31],"autre":1})"),
                            12);
    EXPECT_EQ(m.rendues, (std::unordered_map<std::string, double>{{"a", 24}, {"b", 30.5}}));
    EXPECT_EQ(m.fantome, (std::vector<std::optional<double>>{24, std::nullopt, 31}));
    EXPECT_FALSE(m.calibrage);
    EXPECT_FALSE(m.budget);

    // The array form, in member order.
    const auto t = calibrer(lire(R"([{"x":5},{"fontSize":"10px"},null,[]])"), 12);
    EXPECT_EQ(t.rendues.at("x"), 5);
    ASSERT_TRUE(t.calibrage);
    EXPECT_EQ(t.calibrage->line_height_px, 15);

    // Absent members are empty.
    EXPECT_EQ(calibrer(lire("{}"), 12), Mesures{});

    // Any unreadable member discards the whole answer.
    for (const char* illisible :
         {R"({"rendues":{"a":"24"},"fantome":[1]})", R"({"rendues":{"a":1},"fantome":["1"]})",
          R"({"rendues":{"a":1},"table":{"fontSize":12}})",
          R"({"rendues":{"a":1},"geometrie":{"pageHeight":"1"}})", R"({"rendues":null})", "null",
          "42", R"("texte")"})
        EXPECT_EQ(calibrer(lire(illisible), 12), Mesures{}) << illisible;
}

} // namespace
} // namespace ormelis::presse
