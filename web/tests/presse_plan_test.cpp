// What the print view prints: the cutting configuration of the template's lines table, the page
// plan, and the facts each planned page's render data carries.
#include "presse/plan.hpp"

#include "json/record.hpp"
#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

constexpr std::string_view theme =
    R"({"primaryColor":"111111","secondaryColor":"222222","accentColor":"333333",)"
    R"("textColor":"444444","lightBgColor":"555555","fontFamily":"Barlow","baseFontSize":9,)"
    R"("pageMarginTop":10,"pageMarginBottom":10,"pageMarginLeft":10,"pageMarginRight":10})";

std::string page(std::string_view genre, bool active, std::string_view elements) {
    return std::string(R"({"pageType":")") + std::string(genre) + R"(","title":"t","enabled":)" +
           (active ? "true" : "false") + R"(,"elements":[)" + std::string(elements) + "]}";
}

std::string tableau(std::string_view type, double y, double h, std::string_view reglages = "") {
    std::string t = R"({"id":"t","x":10,"y":)" + std::to_string(y) + R"(,"w":190,"h":)" +
                    std::to_string(h) + R"(,"type":")" + std::string(type) + '"';
    if (!reglages.empty())
        t += "," + std::string(reglages);
    return t + "}";
}

kinds::Template modele(std::initializer_list<std::string> pages) {
    std::string t =
        R"({"key":"k","type":"devis","themeConfig":)" + std::string(theme) + R"(,"pages":[)";
    bool premiere = true;
    for (const auto& p : pages) {
        if (!premiere)
            t += ',';
        premiere = false;
        t += p;
    }
    auto lu = json::from_text<kinds::Template>(t + "]}");
    EXPECT_TRUE(lu) << lu.error().to_string();
    return lu ? *lu : kinds::Template{};
}

TEST(CapaciteLignes, DuTableauDeContenu) {
    const auto c = capacite_lignes(modele({
        page("content", true,
             R"({"type":"shape","id":"s","x":0,"y":0,"w":1,"h":1},"brut",)" +
                 tableau("quoteLinesTable", 100, 150) + "," + tableau("linesTable", 0, 10)),
    }));
    ASSERT_TRUE(c);
    // min(297 − 100 − 10, 150) = 150 mm, less the default 24 px header.
    EXPECT_EQ(c->first_page_max_height, 543);
    EXPECT_EQ(c->other_pages_max_height, 543);
    EXPECT_FALSE(c->first_page_has_own_limit);
    EXPECT_EQ(c->font_size, 11);
    EXPECT_EQ(c->line_height_px, 17); // round(16.5)
    EXPECT_EQ(c->padding_v, 2);
    EXPECT_EQ(c->padding_h, 3);
    EXPECT_EQ(c->designation_ratio, 0.45);
    EXPECT_EQ(c->row_height_px, 0);
    EXPECT_EQ(c->table_width_px, 0);
    EXPECT_EQ(c->designation_cell_width_px, 0);
    EXPECT_EQ(c->font_family, "");
}

TEST(CapaciteLignes, TaillesEtBudgets) {
    struct Cas {
        std::string reglages;
        double y, h;
        double budget, interligne;
    };
    const Cas cas[] = {
        // A 10 px header is round(15) + 6 = 21 px; 9 px body text has 14 px lines.
        {R"("headerFontSize":10,"bodyFontSize":9)", 100, 150,
         std::floor(150 * pixels_par_mm - 21 + 0.5), 14},
        // The bottom margin cuts a table that runs into it.
        {"", 200, 150, std::floor(87 * pixels_par_mm - 24 + 0.5), 17},
        // A short table still gets 120 px.
        {"", 100, 20, 120, 17},
        {R"("headerFontSize":7)", 260, 40, 120, 17},
    };
    for (const auto& k : cas) {
        const auto c = capacite_lignes(
            modele({page("content", true, tableau("invoiceLinesTable", k.y, k.h, k.reglages))}));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->first_page_max_height, k.budget) << k.reglages << ' ' << k.y;
        EXPECT_EQ(c->line_height_px, k.interligne) << k.reglages;
    }
}

TEST(CapaciteLignes, PartDeLaDesignation) {
    const auto ratio = [](std::string_view colonnes) {
        return capacite_lignes(modele({page("content", true,
                                            tableau("linesTable", 50, 200,
                                                    R"("columns":)" + std::string(colonnes)))}))
            ->designation_ratio;
    };
    EXPECT_EQ(ratio(R"([{"key":"ref","visible":true,"width":35},)"
                    R"({"key":"designation","visible":true,"width":190},)"
                    R"({"key":"qty","visible":true,"width":35}])"),
              190.0 / 260);
    // A hidden designation, or one without a width, leaves the default share.
    EXPECT_EQ(ratio(R"([{"key":"ref","visible":true,"width":35},)"
                    R"({"key":"designation","visible":false,"width":190}])"),
              0.45);
    EXPECT_EQ(ratio(R"([{"key":"ref","visible":true,"width":35},)"
                    R"({"key":"designation","visible":true}])"),
              0.45);
    // Columns without `visible: true` count for nothing; the first designation wins.
    EXPECT_EQ(ratio(R"([{"key":"ref","width":100},{"key":"designation","visible":true,"width":50},)"
                    R"({"key":"designation","visible":true,"width":150}])"),
              0.25);
    EXPECT_EQ(ratio("[]"), 0.45);
}

TEST(CapaciteLignes, CouvertureEtContenu) {
    // A cover table alone sets both limits and the cover's own limit, even on a disabled page.
    auto c = capacite_lignes(modele({page("cover", false, tableau("linesTable", 100, 50)),
                                     page("terms", true, tableau("linesTable", 0, 200))}));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->first_page_has_own_limit);
    EXPECT_EQ(c->first_page_max_height, std::floor(50 * pixels_par_mm - 24 + 0.5));
    EXPECT_EQ(c->other_pages_max_height, c->first_page_max_height);

    // Both: the cover for the first page, the content for the others and for the settings.
    c = capacite_lignes(
        modele({page("cover", true, tableau("linesTable", 100, 50, R"("bodyFontSize":20)")),
                page("content", true, tableau("linesTable", 50, 200, R"("bodyFontSize":8)")),
                page("content", true, tableau("linesTable", 0, 10))}));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->first_page_has_own_limit);
    EXPECT_EQ(c->first_page_max_height, std::floor(50 * pixels_par_mm - 24 + 0.5));
    EXPECT_EQ(c->other_pages_max_height, std::floor(200 * pixels_par_mm - 24 + 0.5));
    EXPECT_EQ(c->font_size, 8);

    // Only the first page of each type is looked at.
    EXPECT_FALSE(capacite_lignes(
        modele({page("content", true, ""), page("content", true, tableau("linesTable", 0, 10)),
                page("terms", true, tableau("linesTable", 0, 10))})));
    EXPECT_FALSE(capacite_lignes(modele({})));
}

TEST(Plan, PagesParType) {
    const auto m =
        modele({page("cover", true, ""), page("content", true, ""), page("terms", false, ""),
                page("content", true, ""), page("annexe", true, "")});
    // Every chunk on each content page: A0 A1 A2 B0 B1 B2.
    const std::vector<PageDuPlan> attendu{
        {0, LignesDePage::aucune()},      {1, LignesDePage::du_morceau(0)},
        {1, LignesDePage::du_morceau(1)}, {1, LignesDePage::du_morceau(2)},
        {3, LignesDePage::du_morceau(0)}, {3, LignesDePage::du_morceau(1)},
        {3, LignesDePage::du_morceau(2)}, {4, LignesDePage::toutes()}};
    EXPECT_EQ(plan_avec_decoupe(m, 3), attendu);
    // Without chunks, a content page is still printed once.
    EXPECT_EQ(plan_avec_decoupe(m, 0).size(), 4u);
    EXPECT_EQ(plan_sans_decoupe(m), (std::vector<PageDuPlan>{{0, LignesDePage::toutes()},
                                                             {1, LignesDePage::toutes()},
                                                             {3, LignesDePage::toutes()},
                                                             {4, LignesDePage::toutes()}}));
    EXPECT_EQ(pages_actives(m).size(), 4u);
}

donnees::FlatLine ligne_nommee(std::string id) {
    donnees::FlatLine l;
    l.id = std::move(id);
    l.type = "item";
    l.label = "L";
    return l;
}

TEST(Plan, NumerosEtFaitsDesMorceaux) {
    const std::vector<donnees::FlatLine> toutes{ligne_nommee("a"), ligne_nommee("b"),
                                                ligne_nommee("c")};
    const std::vector<ChunkRange> morceaux{{0, 2}, {2, 1}};
    const std::vector<PageDuPlan> plan{{0, LignesDePage::aucune()},
                                       {1, LignesDePage::du_morceau(0)},
                                       {1, LignesDePage::du_morceau(1)},
                                       {2, LignesDePage::toutes()},
                                       {1, LignesDePage::du_morceau(5)}};
    const auto e = entrees_du_plan(plan, toutes, morceaux);
    ASSERT_EQ(e.size(), 5u);
    for (std::size_t k = 0; k < e.size(); ++k) {
        EXPECT_EQ(e[k].numero, static_cast<std::int64_t>(k) + 1);
        EXPECT_EQ(e[k].total, 5);
    }
    EXPECT_TRUE(e[0].lignes.empty());
    ASSERT_EQ(e[1].lignes.size(), 2u);
    EXPECT_EQ(e[1].lignes[1].id, "b");
    ASSERT_EQ(e[2].lignes.size(), 1u);
    EXPECT_EQ(e[2].lignes[0].id, "c");
    EXPECT_EQ(e[3].lignes.size(), 3u);
    EXPECT_TRUE(e[4].lignes.empty());

    // The totals close the last chunk only; the pages after the first continue the table.
    EXPECT_EQ(e[1].dernier_morceau, false);
    EXPECT_EQ(e[1].suite, false);
    EXPECT_EQ(e[2].dernier_morceau, true);
    EXPECT_EQ(e[2].suite, true);
    // Pages without lines, or with all of them, say nothing of chunks.
    for (std::size_t k : {0u, 3u, 4u}) {
        EXPECT_FALSE(e[k].dernier_morceau) << k;
        EXPECT_FALSE(e[k].suite) << k;
    }
    // One chunk without lines (a piece without lines) is no chunk to speak of.
    const std::vector<ChunkRange> vide{{0, 0}};
    const auto seule = entrees_du_plan(std::span(plan).subspan(1, 1), {}, vide);
    EXPECT_FALSE(seule[0].dernier_morceau);
    EXPECT_FALSE(seule[0].suite);
}

TEST(Plan, DonneesDUnePage) {
    donnees::BuildParams piece;
    piece.document_code = "D-1";
    donnees::FlatLine section;
    section.id = "s";
    section.type = "section";
    section.label = "Lot";
    donnees::FlatLine l = ligne_nommee("a");
    l.quantity = 2;
    l.unit_price = 1000;
    l.amount_ht = 2000;
    piece.lines = {section, l, ligne_nommee("b")};
    const DonneesDesPages donnees(piece);

    EntreePage entree;
    const std::vector<donnees::FlatLine> page_lignes{piece.lines[2]};
    entree.lignes = page_lignes;
    entree.numero = 2;
    entree.total = 3;
    entree.dernier_morceau = true;
    entree.suite = true;
    const auto d = donnees.preparer_donnees_rendu(entree);
    EXPECT_EQ(d.page_number, 2);
    EXPECT_EQ(d.total_pages, 3);
    EXPECT_EQ(d.is_last_chunk, true);
    EXPECT_EQ(d.is_continuation, true);
    EXPECT_EQ(d.document.code, "D-1");
    ASSERT_EQ(d.lines.size(), 1u);
    ASSERT_EQ(d.lines[0].items.size(), 1u);
    EXPECT_EQ(d.lines[0].items[0].id, "b");
    EXPECT_FALSE(d.totals_row_range);
    EXPECT_FALSE(d.element_content_ranges);
}

// A chunk whose one line is shared out takes as many sheets as it has parts: each sheet shows its
// copy of the line, numbered among all the sheets; the closing blocks come after its last part
// only, and every part after the first continues the table with the line's text alone.
TEST(Plan, LesFeuillesDUneLignePartagee) {
    const auto m = modele({page("cover", true, ""), page("content", true, "")});
    const std::size_t feuilles[] = {1, 3};
    EXPECT_EQ(plan_avec_decoupe(m, feuilles),
              (std::vector<PageDuPlan>{{0, LignesDePage::aucune()},
                                       {1, LignesDePage::du_morceau(0)},
                                       {1, LignesDePage::du_morceau(1, 0)},
                                       {1, LignesDePage::du_morceau(1, 1)},
                                       {1, LignesDePage::du_morceau(1, 2)}}));

    const std::vector<donnees::FlatLine> toutes{ligne_nommee("a"), ligne_nommee("b")};
    const std::vector<ChunkRange> morceaux{{0, 1}, {1, 1}};
    LignePartagee b{1, 1, {ligne_nommee("b"), ligne_nommee("b"), ligne_nommee("b")}};
    for (std::size_t j = 0; j < 3; ++j)
        b.parties[j].label = "partie " + std::to_string(j);
    const std::vector<LignePartagee> partagees{b};
    const auto plan = plan_avec_decoupe(m, feuilles);
    const auto e = entrees_du_plan(plan, toutes, morceaux, partagees);
    ASSERT_EQ(e.size(), 5u);
    for (std::size_t k = 0; k < e.size(); ++k) {
        EXPECT_EQ(e[k].numero, static_cast<std::int64_t>(k) + 1);
        EXPECT_EQ(e[k].total, 5);
    }
    EXPECT_EQ(e[1].lignes[0].id, "a");
    EXPECT_EQ(e[1].dernier_morceau, false);
    EXPECT_FALSE(e[1].suite_de_ligne);
    for (std::size_t j = 0; j < 3; ++j) {
        const auto& f = e[2 + j];
        ASSERT_EQ(f.lignes.size(), 1u);
        EXPECT_EQ(f.lignes[0].label, "partie " + std::to_string(j));
        EXPECT_EQ(f.dernier_morceau, j == 2) << j;
        EXPECT_EQ(f.suite, true);
        EXPECT_EQ(f.suite_de_ligne, j > 0) << j;
    }
}

// The nine lines of a short quote cut after the fourth priced line: the note that starts the
// second sheet stands in the level-2 section opened on the first, and keeps its indent there
// (2 × 10 + 3 px), as on the first sheet; it used to come in at 3 px, narrower on one sheet than
// on the other, and the cut never settled. A shared line's sheets keep its section's level, the
// heading above it on its first one.
TEST(Plan, UneLigneGardeLeNiveauDeSaSectionSurLaFeuilleSuivante) {
    donnees::FlatLine titre;
    titre.id = "s";
    titre.type = "section";
    titre.label = "Salle d'eau";
    titre.depth = 2;
    donnees::FlatLine note = ligne_nommee("n");
    note.type = "text";
    std::vector<donnees::FlatLine> toutes{titre};
    for (const char* id : {"p1", "p2", "p3", "p4"})
        toutes.push_back(ligne_nommee(id));
    toutes.push_back(note);
    for (const char* id : {"p5", "p6", "p7"})
        toutes.push_back(ligne_nommee(id));
    donnees::BuildParams piece;
    piece.lines = toutes;
    const DonneesDesPages donnees(piece);

    const std::vector<ChunkRange> morceaux{{0, 5}, {5, 4}};
    const std::vector<PageDuPlan> plan{{0, LignesDePage::du_morceau(0)},
                                       {0, LignesDePage::du_morceau(1)}};
    const auto e = entrees_du_plan(plan, toutes, morceaux);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].niveau, 2u);
    const auto suite = donnees.preparer_donnees_rendu(e[1]);
    ASSERT_EQ(suite.lines.size(), 1u);
    EXPECT_EQ(suite.lines[0].section, "");
    EXPECT_EQ(suite.lines[0].level, 2.0);
    EXPECT_EQ(suite.lines[0].items.front().id, "n");

    // The note shared out over two sheets after its heading: the first shows the heading above
    // it, the second its text alone, at the heading's level.
    LignePartagee n{1, 5, {note, note}, {titre, note}};
    n.parties[1].label = "suite";
    const std::vector<ChunkRange> avec_titre{{0, 4}, {4, 2}, {6, 3}};
    std::vector<donnees::FlatLine> lignes(toutes.begin(), toutes.begin() + 4);
    lignes.push_back(titre);
    lignes.push_back(note);
    lignes.insert(lignes.end(), toutes.begin() + 6, toutes.end());
    const std::vector<LignePartagee> partagees{n};
    const std::vector<PageDuPlan> feuilles{{0, LignesDePage::du_morceau(1, 0)},
                                           {0, LignesDePage::du_morceau(1, 1)}};
    const auto f = entrees_du_plan(feuilles, lignes, avec_titre, partagees);
    ASSERT_EQ(f.size(), 2u);
    ASSERT_EQ(f[0].lignes.size(), 2u);
    EXPECT_EQ(f[0].lignes[0].id, "s");
    EXPECT_EQ(f[0].lignes[1].id, "n");
    ASSERT_EQ(f[1].lignes.size(), 1u);
    EXPECT_EQ(f[1].lignes[0].label, "suite");
    EXPECT_EQ(f[1].niveau, 2u);
}

// The sheets after a shared line's first show its text alone: whatever a column's own format
// would show for an absent quantity or amount stays off them.
TEST(Plan, UneSuiteDeLigneNeMontreQueSonTexte) {
    donnees::BuildParams piece;
    auto l = ligne_nommee("a");
    l.reference = "R-1";
    l.quantity = 2;
    l.unit_price = 1000;
    l.amount_ht = 2000;
    piece.lines = {l};
    const DonneesDesPages donnees(piece);
    EntreePage entree;
    entree.lignes = piece.lines;
    for (const bool suite : {false, true}) {
        entree.suite_de_ligne = suite;
        const auto d = donnees.preparer_donnees_rendu(entree);
        ASSERT_EQ(d.lines.size(), 1u);
        ASSERT_EQ(d.lines[0].items.size(), 1u);
        const auto& item = d.lines[0].items[0];
        EXPECT_EQ(item.id, "a");
        EXPECT_EQ(item.designation, "L");
        EXPECT_EQ(item.ref == "R-1", !suite);
        EXPECT_EQ(item.qty.has_value(), !suite);
        EXPECT_EQ(item.ht.has_value(), !suite);
    }
}

} // namespace
} // namespace ormelis::presse
