// The print view's loop against a bridge with scripted answers, in the in-memory document: how
// many passes it measures, what it publishes, and in which order.
#include "essai_presse.hpp"
#include "essai_ui.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/limites.hpp"
#include "presse/rotative.hpp"

#include <deque>

namespace ormelis {
namespace {

using essai::attribut;
using essai::json_de;
using essai::PontFactice;
using essai::rapport_publie;

// A cover without lines and a content page whose lines table has 100 mm of room (354 px once
// its 24 px header is taken off).
constexpr std::string_view modele_avec_table = R"({"key":"devis","type":"devis","themeConfig":{
  "primaryColor":"1f3a5f","secondaryColor":"b5562f","accentColor":"d9a441","textColor":"1f2937",
  "lightBgColor":"f5f2eb","fontFamily":"Barlow","baseFontSize":9,"pageMarginTop":10,
  "pageMarginBottom":10,"pageMarginLeft":10,"pageMarginRight":10},"pages":[
  {"pageType":"cover","title":"Garde","enabled":true,"elements":[
    {"id":"titre","type":"text","x":10,"y":10,"w":100,"h":10,"html":"<p>Garde</p>"}]},
  {"pageType":"content","title":"Détail","enabled":true,"elements":[
    {"id":"lignes","type":"linesTable","x":10,"y":20,"w":190,"h":100}]}]})";

constexpr std::string_view modele_sans_table = R"({"key":"lettre","type":"lettre","themeConfig":{
  "primaryColor":"1f3a5f","secondaryColor":"b5562f","accentColor":"d9a441","textColor":"1f2937",
  "lightBgColor":"f5f2eb","fontFamily":"Barlow","baseFontSize":9,"pageMarginTop":10,
  "pageMarginBottom":10,"pageMarginLeft":10,"pageMarginRight":10},"pages":[
  {"pageType":"cover","title":"Lettre","enabled":true,"elements":[]},
  {"pageType":"terms","title":"Conditions","enabled":true,"elements":[]},
  {"pageType":"terms","title":"Annexe","enabled":false,"elements":[]}]})";

// A heading, three priced lines, one without an id, and a second line "a" (a repeated id).
constexpr std::string_view cinq_lignes = R"({"lines":[
  {"id":"s","type":"section","label":"Lot 1"},
  {"id":"a","type":"line","label":"Dépose"},
  {"id":"b","type":"line","label":"Pose"},
  {"id":"c","type":"line","label":"Peinture"},
  {"type":"line","label":"Sans identifiant"},
  {"id":"a","type":"line","label":"Dépose encore"}]})";

// Measured: the rows a, b, c at 100 px, the heading's phantom row at 30; the sheet of the first
// chunk leaves 857 px to rows and holds them whole.
constexpr std::string_view mesures_a = R"({"rendues":{"a":100,"b":100,"c":100},
  "table":{"fontSize":"9px","lineHeight":"14px","fontFamily":"Barlow","paddingTop":"2px",
           "paddingLeft":"3px","tableWidth":700,"cellWidths":[50,300],"rowRectHeight":20.5},
  "feuilles":[{"feuille":2,"morceau":0,"place":857,"depassement":0,"ligne":null}],
  "fantome":[30,100,100,100,100,100]})";

// The same measurements, with the check finding the row "c" of the first chunk's sheet cut.
json::Value coupee(double depassement, std::optional<int> morceau = 0) {
    auto m = json_de(mesures_a);
    m["feuilles"][0]["depassement"] = depassement;
    m["feuilles"][0]["ligne"] = "c";
    m["feuilles"][0]["morceau"] = morceau ? json::Value(*morceau) : json::Value();
    return m;
}

struct BranchementRotative {
    PontFactice* pont = nullptr;
    std::optional<presse::LimitesPresse> limites;
    // Where the print screen counts the rows it lays out, when the test reads it.
    std::optional<plateforme::LignesAImprimer> lignes{};
    bool operator==(const BranchementRotative&) const = default;
};

ui::Node AvecFaux(ui::Scope& s, const BranchementRotative& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, essai::sources_en_memoire());
    if (b.limites)
        ui::provide_context(s, *b.limites);
    if (b.lignes)
        ui::provide_context(s, *b.lignes);
    return ui::component(presse::Rotative);
}

class Convergence : public essai::UiTest {
protected:
    // The print view, as it goes, gives the bridge back its memory: it goes while the bridge
    // is still here, as in the window, whose renderer goes before its bridge.
    ~Convergence() override { renderer.unmount(); }

    PontFactice pont;

    void imprimer(std::string_view modele, std::string_view piece,
                  std::optional<presse::LimitesPresse> limites = std::nullopt,
                  std::optional<plateforme::LignesAImprimer> lignes = std::nullopt) {
        essai::piece_en_memoire().modele = std::string(modele);
        essai::piece_en_memoire().donnees = essai::piece_de(piece);
        renderer.mount(ui::component(AvecFaux, BranchementRotative{&pont, limites, lignes}));
        settle();
    }

    std::size_t feuilles() {
        std::size_t n = 0;
        for (auto* e : doc.find_all_tag("div"))
            if (const auto* c = e->attr("class"); c && *c == "morvelin-page page-preview")
                ++n;
        return n;
    }

    // The print's two publications: this whole report, then the page's attribute.
    void publie(std::string_view rapport, bool converge) {
        const auto publications = pont.publications();
        ASSERT_EQ(publications.size(), 2u);
        EXPECT_EQ(rapport_publie(publications[0]), json_de(rapport));
        EXPECT_EQ(publications[1], attribut(converge));
    }

    std::string texte_de(std::string_view balise) {
        auto* e = doc.find_tag(balise);
        return e ? ui::MemoryDocument::text_content(*e) : std::string();
    }
};

TEST_F(Convergence, SeStabiliseALaDeuxiemePasse) {
    pont.mesures = {json_de(mesures_a)};
    imprimer(modele_avec_table, cinq_lignes);

    ASSERT_EQ(pont.passes_mesurees(), 2u);
    // The second pass lays its phantom rows with the calibration of the first.
    EXPECT_TRUE(pont.scripts[0].starts_with(R"(const DEMANDE = {"config":{"font_size":11.0,)"))
        << pont.scripts[0].substr(0, 80);
    EXPECT_TRUE(pont.scripts[1].starts_with(R"(const DEMANDE = {"config":{"font_size":9.0,)"
                                            R"("font_family":"Barlow","line_height_px":14.0,)"))
        << pont.scripts[1].substr(0, 120);

    // The report, then the attribute, and nothing else.
    const auto publications = pont.publications();
    ASSERT_EQ(publications.size(), 2u);
    EXPECT_TRUE(publications[0].starts_with(R"(window.__ormelis = {"budget":{"firstPage)"))
        << publications[0];
    EXPECT_EQ(rapport_publie(publications[0]),
              json_de(R"({"budget":{"firstPageMaxHeight":857,"otherPagesMaxHeight":857},
                          "controle":[{"depassement":0,"entiere":true,"feuille":2,"ligne":null,
                                       "morceau":0}],
                          "converge":true,"decoupage":[["s","a","b","c"],["a"]],
                          "hauteurs":{"a":100,"b":100,"c":100},"passes":1})"));
    EXPECT_EQ(publications[1], attribut(true));

    // Each sheet of lines says which chunk it shows, for the check in the page.
    std::vector<std::string> morceaux;
    for (auto* e : doc.find_all_tag("div"))
        if (const auto* m = e->attr("data-morceau"))
            morceaux.push_back(*m);
    EXPECT_EQ(morceaux, (std::vector<std::string>{"0", "1"}));

    // The 354 px of the table hold the heading and three rows (330 px); the line without an id
    // (100 px by its phantom row) and the repeated "a" (100 px, its rendered height) follow.
    EXPECT_EQ(feuilles(), 3u);
    EXPECT_EQ(texte_de("h1"), "La rotative découpe le devis");
    EXPECT_EQ(texte_de("p"), "6 lignes, 2 pages de corps — budgets mesurés dans le navigateur, "
                             "découpe par le cœur Talvo.");
}

// Measurements that alternate between two cuts never settle.
TEST_F(Convergence, MesuresQuiAlternentNeConvergentPas) {
    auto b = json_de(mesures_a);
    b["rendues"]["b"] = 200;
    for (int i = 0; i < 9; ++i)
        pont.mesures.push_back(i % 2 == 0 ? json_de(mesures_a) : b);
    imprimer(modele_avec_table, cinq_lignes);

    // Passes 0 to 8, then the ninth publishes what it measured.
    EXPECT_EQ(pont.passes_mesurees(), 9u);
    const auto publications = pont.publications();
    ASSERT_EQ(publications.size(), 2u);
    const auto r = rapport_publie(publications[0]);
    EXPECT_EQ(r["converge"], false);
    EXPECT_EQ(r["passes"], 8);
    EXPECT_EQ(r["hauteurs"]["b"], 100);
    EXPECT_EQ(r["decoupage"], json_de(R"([["s","a","b","c"],["a"]])"));
    EXPECT_EQ(publications[1], attribut(false));
    // The report names the line whose height keeps changing, for the print screen to say at once.
    EXPECT_EQ(r["refus"], std::string(plateforme::pas_converge) +
                              " La hauteur de la ligne 3 (« Pose ») change encore d'une passe à "
                              "l'autre (200 px, puis 100 px).");
}

// The measurements settle, but the check finds a row of the first chunk's sheet cut: one more
// pass with that chunk's limit lowered by the overflow, whose sheets are whole.
TEST_F(Convergence, UneRangeeCoupeeAbaisseLaLimiteDeSonMorceau) {
    pont.mesures = {json_de(mesures_a), coupee(40.5), json_de(mesures_a)};
    imprimer(modele_avec_table, cinq_lignes);

    ASSERT_EQ(pont.passes_mesurees(), 3u);
    const auto publications = pont.publications();
    ASSERT_EQ(publications.size(), 2u);
    const auto r = rapport_publie(publications[0]);
    EXPECT_EQ(r["converge"], true);
    EXPECT_EQ(r["passes"], 2);
    // 354 − 40.5 px hold the heading, a and b (230 px), not c (330 px): c starts the next chunk.
    EXPECT_EQ(r["decoupage"], json_de(R"([["s","a","b"],["c","a"]])"));
    EXPECT_EQ(r["controle"][0]["entiere"], true);
    EXPECT_EQ(publications[1], attribut(true));
}

// Rows still cut after every pass: the last pass publishes that the layout did not settle, with
// the verdict of the sheet, and the print screen writes no PDF.
TEST_F(Convergence, DesRangeesCoupeesJusquALaDernierePasse) {
    pont.mesures = {json_de(mesures_a), coupee(1)};
    imprimer(modele_avec_table, cinq_lignes);

    EXPECT_EQ(pont.passes_mesurees(), 9u);
    const auto publications = pont.publications();
    ASSERT_EQ(publications.size(), 2u);
    const auto r = rapport_publie(publications[0]);
    EXPECT_EQ(r["converge"], false);
    EXPECT_EQ(r["passes"], 8);
    EXPECT_EQ(r["controle"], json_de(R"([{"depassement":1,"entiere":false,"feuille":2,)"
                                     R"("ligne":"c","morceau":0}])"));
    EXPECT_EQ(r["refus"], std::string(plateforme::pas_converge) +
                              " La ligne 4 (« Peinture ») ne tient pas sur sa feuille : elle en "
                              "dépasse de 1 px.");
    EXPECT_EQ(publications[1], attribut(false));
}

// A cut row that no lower limit can help: a chunk of one line, or a sheet that shows all the
// lines. The layout is given up at once.
TEST_F(Convergence, UneRangeeCoupeeSansRemede) {
    constexpr std::string_view grande_ligne = R"({"lines":[{"id":"g","type":"line","label":"G"}]})";
    auto seule = coupee(146);
    seule["rendues"] = json_de(R"({"g":500})");
    pont.mesures = {seule};
    imprimer(modele_avec_table, grande_ligne);
    EXPECT_EQ(pont.passes_mesurees(), 2u);
    auto r = rapport_publie(pont.publications().at(0));
    EXPECT_EQ(r["converge"], false);
    EXPECT_EQ(r["decoupage"], json_de(R"([["g"]])"));
    EXPECT_EQ(pont.publications().at(1), attribut(false));
    // The row the check found is not on the piece: the chunk's one line is named, and the page
    // did not give its text line by line.
    EXPECT_EQ(r["refus"], std::string(plateforme::pas_converge) +
                              " La ligne 1 (« G ») ne tient pas sur sa feuille : elle en dépasse "
                              "de 146 px, et seul son texte se partage entre des feuilles, or "
                              "c'est une autre de ses colonnes qui la rend si haute.");

    pont.scripts.clear();
    renderer.unmount();
    pont.mesures = {coupee(3, std::nullopt)};
    imprimer(modele_avec_table, cinq_lignes);
    EXPECT_EQ(pont.passes_mesurees(), 2u);
    r = rapport_publie(pont.publications().at(0));
    EXPECT_EQ(r["converge"], false);
    EXPECT_EQ(r["refus"], std::string(plateforme::pas_converge) +
                              " La ligne 4 (« Peinture ») ne tient pas sur sa feuille : elle en "
                              "dépasse de 3 px.");
}

// The first cut comes from the sample sheets: the heading and "a" measured on them, the other
// lines laid in copies of their rows. Here the copy of "b" was wrong by a row: the sheets of that
// cut measure it taller and find "c" cut, and one corrective pass cuts again from the sheets' own
// heights. Those sheets are the cut of what they measure, and the check finds them whole.
TEST_F(Convergence, UneEstimationFausseEstCorrigeeParUnePasse) {
    const auto table = json_de(mesures_a)["table"];
    auto estimation = json_de(R"({"rendues":{"s":30,"a":100},
      "feuilles":[{"feuille":2,"morceau":0,"place":354,"depassement":0,"ligne":null},
                  {"feuille":3,"morceau":1,"place":354,"depassement":0,"ligne":null},
                  {"feuille":4,"morceau":2,"place":354,"depassement":0,"ligne":null}],
      "fantome":[null,null,100,100,100,null]})");
    estimation["table"] = table;
    auto premiere = json_de(R"({"rendues":{"s":30,"a":100,"b":200,"c":100},
      "feuilles":[{"feuille":2,"morceau":0,"place":354,"depassement":76,"ligne":"c"},
                  {"feuille":3,"morceau":1,"place":354,"depassement":0,"ligne":null}],
      "fantome":[null,null,null,null,100,null]})");
    premiere["table"] = table;
    auto corrigee = premiere;
    corrigee["feuilles"][0]["depassement"] = 0;
    corrigee["feuilles"][0]["ligne"] = nullptr;
    pont.mesures = {estimation, premiere, corrigee};
    imprimer(modele_avec_table, cinq_lignes);

    ASSERT_EQ(pont.passes_mesurees(), 3u);
    // The sample shows the heading and "a"; the others go whole, each with the row it copies.
    EXPECT_NE(pont.scripts[0].find(R"({"id":"s"},{"id":"a"},{"id":"b","section":false,)"),
              std::string::npos)
        << pont.scripts[0].substr(0, 600);
    EXPECT_NE(pont.scripts[0].find(R"("gabarit":"a"})"), std::string::npos);
    // Then every line is on a sheet: by its id alone, but for the one without an id.
    EXPECT_NE(pont.scripts[1].find(R"("lignes":[{"id":"s"},{"id":"a"},{"id":"b"},{"id":"c"},)"
                                   R"({"id":null,)"),
              std::string::npos)
        << pont.scripts[1].substr(0, 600);
    ASSERT_NO_FATAL_FAILURE(publie(
        R"({"budget":{"firstPageMaxHeight":354,"otherPagesMaxHeight":354},
            "controle":[{"depassement":0,"entiere":true,"feuille":2,"ligne":null,"morceau":0},
                        {"depassement":0,"entiere":true,"feuille":3,"ligne":null,"morceau":1}],
            "converge":true,"decoupage":[["s","a","b"],["c","a"]],
            "hauteurs":{"a":100,"b":200,"c":100,"s":30},"passes":2})",
        true));
    EXPECT_EQ(feuilles(), 3u);
}

// A note of ten text lines of 50 px (504 px with its row's 4) between two priced lines: taller than
// the 354 px of a sheet, it is shared out between two, seven lines on the first.
constexpr std::string_view avec_une_longue_note = R"({"lines":[
  {"id":"a","type":"line","label":"Dépose"},
  {"id":"n","type":"text","label":"L0 un. L1 deux. L2 trois. L3 quatre. L4 cinq. L5 six. L6 sept. L7 huit. L8 neuf. L9 dix."},
  {"id":"b","type":"line","label":"Pose"}]})";

// The note's text lines as the page lays them out, each of `hauteur` px.
json::Value lignes_de_la_note(double hauteur = 50) {
    const char* textes[] = {"L0 un. ",  "L1 deux. ", "L2 trois. ", "L3 quatre. ", "L4 cinq. ",
                            "L5 six. ", "L6 sept. ", "L7 huit. ",  "L8 neuf. ",   "L9 dix."};
    json::Value t{{"bords", 4},
                  {"autres", 0},
                  {"textes", json::Value::array()},
                  {"hauteurs", json::Value::array()}};
    for (const char* texte : textes) {
        t["textes"].push_back(texte);
        t["hauteurs"].push_back(hauteur);
    }
    return t;
}

std::string texte_des_lignes(int de, int a) {
    const auto t = lignes_de_la_note();
    std::string out;
    for (int i = de; i < a; ++i)
        out += t["textes"][static_cast<std::size_t>(i)].get<std::string>();
    return out;
}

json::Value feuille_de(int feuille, int morceau, std::optional<int> partie = std::nullopt,
                       double depassement = 0, const char* ligne = nullptr) {
    json::Value f{{"feuille", feuille},
                  {"morceau", morceau},
                  {"place", 354},
                  {"depassement", depassement},
                  {"ligne", ligne ? json::Value(ligne) : json::Value()}};
    if (partie)
        f["partie"] = *partie;
    return f;
}

// The sample's sheets: the note and "a" on the first, "b" laid in a copy of "a"'s row. The note's
// row, taller than the sheet's room, gives its text line by line.
json::Value echantillon_avec_note(json::Value lignes = lignes_de_la_note()) {
    auto m = json_de(R"({"rendues":{"n":504,"a":100},"feuilles":[],"fantome":[null,null,100],
                         "tranches":[]})");
    m["table"] = json_de(mesures_a)["table"];
    m["feuilles"].push_back(feuille_de(2, 0));
    lignes["id"] = "n";
    m["tranches"].push_back(lignes);
    return m;
}

// The sheets of the cut: "a", the note on as many sheets as `parts` says (the runs of its text
// lines), "b". The note is laid whole in a copy of its first sheet's row.
json::Value feuilles_avec_note(std::vector<std::pair<int, int>> parts) {
    auto m =
        json_de(R"({"rendues":{"n":504,"a":100,"b":100},"feuilles":[],"fantome":[null,null,null],
                         "tranches":[],"parties":[]})");
    m["table"] = json_de(mesures_a)["table"];
    m["feuilles"].push_back(feuille_de(2, 0));
    int feuille = 3;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        m["feuilles"].push_back(feuille_de(feuille, 1, static_cast<int>(j)));
        m["parties"].push_back({{"feuille", feuille},
                                {"ligne", 1},
                                {"partie", j},
                                {"texte", texte_des_lignes(parts[j].first, parts[j].second)}});
        ++feuille;
    }
    m["feuilles"].push_back(feuille_de(feuille, 2));
    auto lignes = lignes_de_la_note();
    lignes["ligne"] = 1;
    m["tranches"].push_back(lignes);
    return m;
}

// A note taller than a sheet goes over two: the first holds as many of its text lines as its room
// does, the second the rest; every other line stays whole on its sheet. The sheets of the cut
// show it in parts, the page lays it whole again to measure it, and reads each part back: the
// parts settle at once, and the report says how many sheets the note takes.
TEST_F(Convergence, UneNotePlusHauteQueSaFeuilleSePartage) {
    pont.mesures = {echantillon_avec_note(), feuilles_avec_note({{0, 7}, {7, 10}})};
    imprimer(modele_avec_table, avec_une_longue_note);

    ASSERT_EQ(pont.passes_mesurees(), 2u);
    // The second pass has the page lay the note whole, from the text its first sheet shows.
    EXPECT_NE(pont.scripts[1].find(R"("seuil":354.0,"partagees":[{"ligne":1.0,"id":"n","debut":")" +
                                   texte_des_lignes(0, 7) + R"(","texte":")" +
                                   texte_des_lignes(0, 10) + "\"}]"),
              std::string::npos)
        << pont.scripts[1].substr(0, 2000);
    const auto publications = pont.publications();
    ASSERT_EQ(publications.size(), 2u);
    const auto r = rapport_publie(publications[0]);
    EXPECT_EQ(r["converge"], true);
    EXPECT_EQ(r["passes"], 1);
    EXPECT_EQ(r["decoupage"], json_de(R"([["a"],["n"],["b"]])"));
    EXPECT_EQ(r["partages"], json_de(R"([{"feuilles":2,"ligne":"n","morceau":1}])"));
    EXPECT_EQ(r["controle"][1], json_de(R"({"depassement":0,"entiere":true,"feuille":3,)"
                                        R"("ligne":null,"morceau":1,"partie":0})"));
    EXPECT_FALSE(r.contains("refus"));
    EXPECT_EQ(publications[1], attribut(true));

    // A cover, "a", the note's two sheets, "b": each of the note's sheets says which part of
    // which line it shows, and shows that part alone.
    EXPECT_EQ(feuilles(), 5u);
    std::vector<std::pair<std::string, std::string>> parties;
    std::vector<std::string> textes;
    for (auto* e : doc.find_all_tag("div"))
        if (const auto* partie = e->attr("data-partie")) {
            parties.emplace_back(*partie, *e->attr("data-ligne"));
            textes.push_back(e->html);
        }
    ASSERT_EQ(parties, (std::vector<std::pair<std::string, std::string>>{{"0", "1"}, {"1", "1"}}));
    EXPECT_NE(textes[0].find(texte_des_lignes(0, 7)), std::string::npos) << textes[0];
    EXPECT_EQ(textes[0].find("L7"), std::string::npos) << textes[0];
    EXPECT_NE(textes[1].find(texte_des_lignes(7, 10)), std::string::npos) << textes[1];
    EXPECT_EQ(textes[1].find("L6"), std::string::npos) << textes[1];
    EXPECT_EQ(texte_de("p"), "3 lignes, 4 pages de corps — budgets mesurés dans le navigateur, "
                             "découpe par le cœur Talvo.");
}

// The sheets of a shared note lay its text out again, line by line: the rows that the print
// screen's limits count are the piece's lines and their labels' line breaks, then, once the cut
// shares the note out over two sheets, each of its ten text lines once more.
TEST_F(Convergence, UneLignePartageeCompteSesLignesDeTexte) {
    pont.mesures = {echantillon_avec_note(), feuilles_avec_note({{0, 7}, {7, 10}})};
    const plateforme::LignesAImprimer lignes;
    imprimer(modele_avec_table, avec_une_longue_note, std::nullopt, lignes);
    ASSERT_EQ(pont.publications().size(), 2u);
    EXPECT_EQ(*lignes.nombre, std::optional<std::size_t>(3 + 10));

    // Without a line shared out, the piece's lines alone.
    renderer.unmount();
    settle();
    pont = PontFactice{};
    pont.mesures = {json_de(mesures_a)};
    const plateforme::LignesAImprimer cinq;
    imprimer(modele_avec_table, cinq_lignes, std::nullopt, cinq);
    ASSERT_EQ(pont.publications().size(), 2u);
    EXPECT_EQ(*cinq.nombre, std::optional<std::size_t>(6));

    // A label's line breaks count from the start, before any pass reads its text lines.
    renderer.unmount();
    settle();
    pont = PontFactice{};
    pont.mesures = {json_de(mesures_a)};
    auto en_trois_lignes = json_de(cinq_lignes);
    en_trois_lignes["lines"][3]["label"] = "Peinture\nà deux couches\r\net vernis";
    const plateforme::LignesAImprimer avec_sauts;
    imprimer(modele_avec_table, json::write_compact(en_trois_lignes), std::nullopt, avec_sauts);
    ASSERT_EQ(pont.publications().size(), 2u);
    EXPECT_EQ(*avec_sauts.nombre, std::optional<std::size_t>(6 + 2));
}

// How a note taller than its sheet ends when something goes wrong: a part that the check finds
// cut lowers its chunk's limit and the note is shared out again, in shorter parts; a note whose
// text the page does not read whole on its sheets, or that cannot be shared at all, is refused,
// naming it.
TEST_F(Convergence, UneNotePartageeQuiNeTientPas) {
    auto coupee = feuilles_avec_note({{0, 7}, {7, 10}});
    coupee["feuilles"][1]["depassement"] = 60;
    coupee["feuilles"][1]["ligne"] = "n";
    auto mal_lue = feuilles_avec_note({{0, 7}, {7, 10}});
    mal_lue["parties"][1]["texte"] = texte_des_lignes(8, 10);
    // One line of 400 px: no sheet holds it.
    json::Value une_seule = lignes_de_la_note();
    une_seule["textes"] = json_de(R"(["L0 un. L1 deux. L2 trois. L3 quatre. L4 cinq. L5 six. )"
                                  R"(L6 sept. L7 huit. L8 neuf. L9 dix."])");
    une_seule["hauteurs"] = json_de("[500]");
    auto entiere = feuilles_avec_note({});
    entiere["feuilles"].push_back(feuille_de(3, 1, std::nullopt, 150, "n"));
    entiere["tranches"][0]["textes"] = une_seule["textes"];
    entiere["tranches"][0]["hauteurs"] = une_seule["hauteurs"];

    struct Cas {
        const char* nom;
        std::deque<PontFactice::Reponse> mesures;
        std::size_t passes;
        bool converge;
        std::optional<std::string> refus;
        std::optional<std::string_view> partages{};
    };
    const std::string note = std::string(plateforme::pas_converge) +
                             " La ligne 2 (« L0 un. L1 deux. L2 trois. L3 quatre. L4… »)";
    const Cas cas[] = {
        // 354 − 60 px hold five lines of the note a sheet.
        {"a part cut",
         {echantillon_avec_note(), coupee, feuilles_avec_note({{0, 5}, {5, 10}})},
         3,
         true,
         std::nullopt,
         R"([{"feuilles":2,"ligne":"n","morceau":1}])"},
        {"a part that reads otherwise",
         {echantillon_avec_note(), mal_lue},
         2,
         false,
         note + " ne se lit pas en entier sur les feuilles qui la partagent."},
        {"a text line taller than a sheet",
         {echantillon_avec_note(une_seule), entiere},
         2,
         false,
         note + " ne tient pas sur sa feuille : elle en dépasse de 150 px, et une seule ligne de "
                "son texte est plus haute que la place d'une feuille."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        renderer.unmount();
        pont.scripts.clear();
        pont.mesures = c.mesures;
        imprimer(modele_avec_table, avec_une_longue_note);
        EXPECT_EQ(pont.passes_mesurees(), c.passes);
        const auto publications = pont.publications();
        ASSERT_EQ(publications.size(), 2u);
        const auto r = rapport_publie(publications[0]);
        EXPECT_EQ(r["converge"], c.converge);
        EXPECT_EQ(publications[1], attribut(c.converge));
        if (c.refus) {
            EXPECT_EQ(r["refus"], *c.refus);
        } else {
            EXPECT_FALSE(r.contains("refus")) << r["refus"];
        }
        if (c.partages) {
            EXPECT_EQ(r["partages"], json_de(*c.partages));
        }
    }
}

// How a print ends, from what the piece is and what the page answers: the passes measured, the
// report and the attribute published, the sheets on screen and what the view says.
TEST_F(Convergence, IssuesDUneImpression) {
    struct Cas {
        const char* nom;
        std::string_view modele = modele_avec_table;
        std::string_view piece = cinq_lignes;
        std::deque<PontFactice::Reponse> mesures{};
        std::optional<presse::LimitesPresse> limites{};
        std::size_t passes = 0;
        bool converge = false;
        std::optional<std::string_view> rapport{}; // the whole report, when the case gives it
        std::size_t feuilles = 0;
        std::optional<std::string_view> titre{};
        std::optional<std::string_view> texte{}; // of the view's first paragraph
    };
    constexpr std::string_view rien_de_mesure =
        R"({"budget":null,"controle":[],"converge":false,"decoupage":[],"hauteurs":{},)"
        R"("passes":8})";
    const Cas cas[] = {
        // The pages measured are the sample's (the cover, a first, a middle and a last sheet of
        // lines): nothing was learnt to cut.
        {.nom = "a page that fails at every pass",
         .mesures = {std::unexpected(std::string("eval « const DEMANDE… » : TypeError"))},
         .passes = 9,
         .rapport = rien_de_mesure,
         .feuilles = 4},
        {.nom = "an unreadable answer counts as a failure",
         .mesures = {json_de(R"({"rendues":{"a":"100"}})")},
         .passes = 9,
         .rapport = rien_de_mesure,
         .feuilles = 4},
        // Nothing measured equals nothing known: settled at once, one empty chunk. The content
        // page is printed once all the same.
        {.nom = "a piece without lines",
         .piece = "{}",
         .mesures = {json_de(R"({"rendues":{},"table":null,"feuilles":[],"fantome":[]})")},
         .passes = 1,
         .converge = true,
         .rapport = R"({"budget":null,"controle":[],"converge":true,"decoupage":[[]],)"
                    R"("hauteurs":{},"passes":0})",
         .feuilles = 2},
        {.nom = "a template without a lines table",
         .modele = modele_sans_table,
         .converge = true,
         .rapport = R"({"budget":null,"controle":[],"converge":true,"decoupage":[],)"
                    R"("hauteurs":{},"passes":0})",
         .feuilles = 2,
         .titre = "La rotative imprime la pièce",
         .texte = "2 page(s) — sans table de lignes, il n'y a rien à découper : le document est "
                  "ses pages."},
        // A piece of more lines than the press lays out is not laid out at all: no sheet, no
        // pass, the reason in the view, and a report that nothing settled, so that no PDF is
        // written. The heading counts: it is a row laid out like the others.
        {.nom = "a piece beyond the lines",
         .mesures = {json_de(mesures_a)},
         .limites = presse::LimitesPresse{.lignes = 5},
         .rapport = R"({"budget":null,"controle":[],"converge":false,"decoupage":[],)"
                    R"("hauteurs":{},"passes":0})",
         .texte = "La rotative ne répond pas : cette pièce compte 6 lignes, titres et notes "
                  "compris : la rotative en met au plus 5 en page"},
        // At the limit itself it prints.
        {.nom = "a piece at the limit of the lines",
         .mesures = {json_de(mesures_a)},
         .limites = presse::LimitesPresse{.lignes = 6},
         .passes = 2,
         .converge = true,
         .feuilles = 3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        renderer.unmount();
        pont.scripts.clear();
        pont.mesures = c.mesures;
        imprimer(c.modele, c.piece, c.limites);

        EXPECT_EQ(pont.passes_mesurees(), c.passes);
        if (c.rapport) {
            ASSERT_NO_FATAL_FAILURE(publie(*c.rapport, c.converge));
        } else {
            const auto publications = pont.publications();
            ASSERT_EQ(publications.size(), 2u);
            EXPECT_EQ(rapport_publie(publications[0])["converge"], c.converge);
            EXPECT_EQ(publications[1], attribut(c.converge));
        }
        EXPECT_EQ(feuilles(), c.feuilles);
        if (c.titre) {
            EXPECT_EQ(texte_de("h1"), *c.titre);
        }
        if (c.texte) {
            EXPECT_EQ(texte_de("p"), *c.texte);
        }
    }
}

TEST_F(Convergence, ChargementEchoue) {
    essai::piece_en_memoire().modele = std::unexpected(std::string("default-quote.json: HTTP 500"));
    renderer.mount(ui::component(AvecFaux, BranchementRotative{&pont, std::nullopt}));
    EXPECT_EQ(texte_de("p"), "La rotative chauffe…");
    settle();

    // The attribute alone: there is no report to make.
    EXPECT_EQ(pont.scripts, std::vector<std::string>{attribut(false)});
    EXPECT_EQ(texte_de("p"), "La rotative ne répond pas : default-quote.json: HTTP 500");
    EXPECT_EQ(feuilles(), 0u);
}

// Past the memory limit after a pass, the press gives up: the report says that nothing settled,
// and the view drops its sheets (and the web view the memory they hold) for the reason.
TEST_F(Convergence, AuDelaDeLaMemoireLaRotativeSArrete) {
    constexpr std::uint64_t mo = 1024 * 1024;
    pont.mesures = {json_de(mesures_a)};
    pont.memoire_occupee = {900 * mo, 1500 * mo};
    imprimer(modele_avec_table, cinq_lignes, presse::LimitesPresse{.memoire = 1000 * mo});

    // The first pass stays within the limit, the second does not.
    EXPECT_EQ(pont.passes_mesurees(), 2u);
    const auto publications = pont.publications();
    ASSERT_EQ(publications.size(), 2u);
    const auto r = rapport_publie(publications[0]);
    EXPECT_EQ(r["converge"], false);
    EXPECT_EQ(r["passes"], 1);
    EXPECT_EQ(publications[1], attribut(false));
    EXPECT_EQ(feuilles(), 0u);
    EXPECT_EQ(texte_de("p"), "La rotative ne répond pas : la mise en page de cette pièce occupe "
                             "1\u202f500 Mo de mémoire, au-delà des 1\u202f000 Mo permis");

    // Within it all along, the same piece prints.
    pont.scripts.clear();
    renderer.unmount();
    pont.memoire_occupee = {1000 * mo};
    imprimer(modele_avec_table, cinq_lignes, presse::LimitesPresse{.memoire = 1000 * mo});
    EXPECT_EQ(pont.publications().at(1), attribut(true));
    EXPECT_EQ(feuilles(), 3u);
}

TEST_F(Convergence, UneVueDemonteeNePublieRien) {
    pont.mesures = {json_de(mesures_a)};
    pont.retenir_mesures = true;
    imprimer(modele_avec_table, cinq_lignes);
    ASSERT_EQ(pont.passes_mesurees(), 1u);
    // While the view is there, an answer leads to the next pass.
    pont.liberer();
    settle();
    ASSERT_EQ(pont.passes_mesurees(), 2u);

    // The user leaves while the page measures; the answer comes afterwards, and would settle.
    renderer.unmount();
    settle();
    pont.liberer();
    settle();
    EXPECT_EQ(pont.passes_mesurees(), 2u);
    EXPECT_TRUE(pont.publications().empty());
}

} // namespace
} // namespace ormelis
