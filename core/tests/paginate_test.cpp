#include "paginate.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>

namespace ormelis {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Limites limits(double first, double other, bool first_page_has_own_limit,
               std::vector<double> abaissements = {}) {
    return {first, other, first_page_has_own_limit, std::move(abaissements)};
}

struct CutCase {
    const char* name;
    std::vector<double> heights;
    std::vector<bool> sections; // empty: no headings
    Limites limites;
    std::vector<std::vector<std::size_t>> chunks;
};

TEST(Pagination, CutsMeasuredHeightsIntoChunks) {
    const CutCase cases[] = {
        {"no lines give one empty chunk", {}, {}, limits(100, 100, false), {{}}},
        {"equality fits", {40, 40, 20}, {}, limits(100, 100, false), {{0, 1, 2}}},
        {"one pixel over closes the chunk",
         {40, 40, 21},
         {},
         limits(100, 100, false),
         {{0, 1}, {2}}},
        {"the first page has its own limit",
         {30, 30, 30, 30},
         {},
         limits(50, 100, true),
         {{0}, {1, 2, 3}}},
        {"the first limit is ignored without a cover table",
         {30, 30, 30, 30},
         {},
         limits(50, 100, false),
         {{0, 1, 2}, {3}}},
        {"an oversized line gets a chunk of its own",
         {150, 10, 10},
         {},
         limits(100, 100, false),
         {{0}, {1, 2}}},
        {"an oversized line after others",
         {10, 150, 10},
         {},
         limits(100, 100, false),
         {{0}, {1}, {2}}},
        {"a heading moves on with the line that follows it",
         {20, 10, 80},
         {false, true, false},
         limits(100, 100, false),
         {{0}, {1, 2}}},
        {"a heading alone is closed, the line starts the next chunk",
         {10, 95},
         {true, false},
         limits(100, 100, false),
         {{0}, {1}}},
        {"a moved heading and its line that still do not fit",
         {50, 10, 95},
         {false, true, false},
         limits(100, 100, false),
         {{0}, {1}, {2}}},
        {"the first limit holds only until a chunk closes",
         {40, 10, 60, 30},
         {false, true, false, false},
         limits(55, 100, true),
         {{0}, {1, 2, 3}}},
        {"a NaN height never fits", {10, nan, 10}, {}, limits(100, 100, false), {{0}, {1}, {2}}},
        // A run of headings ("17 Revêtements", then "17.1 Sols") moves on as a whole: neither is
        // left at the foot of the page.
        {"two headings in a row move on together",
         {20, 10, 10, 80},
         {false, true, true, false},
         limits(100, 100, false),
         {{0}, {1, 2, 3}}},
        {"three headings in a row move on together",
         {20, 10, 10, 10, 70},
         {false, true, true, true, false},
         limits(100, 100, false),
         {{0}, {1, 2, 3, 4}}},
        {"only the trailing run moves, not an earlier heading",
         {10, 20, 10, 10, 80},
         {true, false, true, true, false},
         limits(100, 100, false),
         {{0, 1}, {2, 3, 4}}},
        {"a moved run that still does not fit: its last heading goes on with the line",
         {20, 10, 10, 85},
         {false, true, true, false},
         limits(100, 100, false),
         {{0}, {1}, {2, 3}}},
        {"a chunk of headings only keeps the old rule",
         {10, 10, 95},
         {true, true, false},
         limits(100, 100, false),
         {{0}, {1}, {2}}},
        // The next sheet's limit is lower: the whole run would not fit there, and closing all
        // but its last heading then made a chunk of two headings over its limit.
        {"a run moves on only as far as the next limit holds it",
         {5, 30, 30, 30, 10, 10},
         {false, true, true, true, false, false},
         limits(100, 100, true, {0, 50}),
         {{0, 1, 2}, {3, 4, 5}}},
        {"a chunk's limit lowered by what its sheet overflowed",
         {50, 50, 50, 50},
         {},
         limits(100, 100, false, {0, 30}),
         {{0, 1}, {2}, {3}}},
        {"a lowered first limit",
         {30, 30, 30, 30},
         {},
         limits(90, 100, true, {30.5}),
         {{0}, {1, 2, 3}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto chunks = decouper(
            c.heights.size(), c.limites, [&](std::size_t i) { return c.heights[i]; },
            [&](std::size_t i) { return !c.sections.empty() && c.sections[i]; });
        EXPECT_EQ(chunks, c.chunks);
    }
}

// A heading never stands alone at the foot of a sheet: when the line after it does not fit and
// can go on over the next sheets, the heading (or the run of them) takes it into its chunk, above
// its first part. The line is given the room that the lines above it leave on that sheet. A line
// that would not stand whole under its headings on the next sheet either starts under them where
// they are, when its first part fits there, rather than leave the foot of that sheet blank; a line
// that would stand whole moves on with them. A line that cannot go on keeps the old rule.
TEST(Pagination, AHeadingGoesWithTheFirstPartOfALineSharedOut) {
    struct Cas {
        const char* nom;
        std::vector<double> heights;
        std::vector<bool> sections;
        std::vector<std::vector<std::size_t>> chunks;
        std::vector<std::tuple<std::size_t, std::size_t, double>> asked; // line, chunk, room
        double least_room = 0; // the room the line's first part needs
    };
    const Cas cas[] = {
        {"a note taller than a sheet starts under its heading, at the foot of the sheet",
         {20, 10, 150},
         {false, true, false},
         {{0, 1, 2}},
         {{2, 0, 70}}},
        {"a run of headings stays with it",
         {20, 10, 15, 150},
         {false, true, true, false},
         {{0, 1, 2, 3}},
         {{3, 0, 55}}},
        {"a heading at the top of the piece", {10, 150}, {true, false}, {{0, 1}}, {{1, 0, 90}}},
        {"a line that fits a sheet alone but not under its heading",
         {50, 10, 95},
         {false, true, false},
         {{0, 1, 2}},
         {{2, 0, 40}}},
        {"a line that stands whole under its heading on the next sheet is not asked",
         {50, 10, 60},
         {false, true, false},
         {{0}, {1, 2}},
         {}},
        {"a first part that the sheet's foot cannot hold starts the next sheet under the heading",
         {60, 10, 150},
         {false, true, false},
         {{0}, {1, 2}},
         {{2, 0, 30}, {2, 1, 90}},
         50},
        {"lines that fit are not asked",
         {20, 10, 30, 40},
         {false, true, false, false},
         {{0, 1, 2, 3}},
         {}},
        {"a heading after a line that goes on: the line alone is not asked",
         {150, 10, 20},
         {false, true, false},
         {{0}, {1, 2}},
         {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<std::tuple<std::size_t, std::size_t, double>> asked;
        const auto chunks = decouper(
            c.heights.size(), limits(100, 100, false), [&](std::size_t i) { return c.heights[i]; },
            [&](std::size_t i) { return c.sections[i]; },
            [&](std::size_t i, std::size_t k, double room) {
                asked.emplace_back(i, k, room);
                return room >= c.least_room;
            });
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(asked, c.asked);
    }

    // A line that cannot go on over the next sheets (its text unknown, or too tall for the room
    // the heading leaves it): the heading is closed alone, as before.
    const auto alone = decouper(
        3, limits(100, 100, false),
        [](std::size_t i) {
            return std::vector{20.0, 10.0, 150.0}[i];
        },
        [](std::size_t i) { return i == 1; },
        [](std::size_t, std::size_t, double) { return false; });
    EXPECT_EQ(alone, (std::vector<std::vector<std::size_t>>{{0}, {1}, {2}}));
}

TEST(Pagination, MeasuredBudgetLowersTheLimits) {
    ConfigDecoupe config;
    config.first_page_max_height = 500;
    config.other_pages_max_height = 800;
    config.first_page_has_own_limit = true;
    Mesures mesures;
    mesures.budget = Budget{400, nan};
    Limites l = limites_de_coupe(config, mesures);
    EXPECT_EQ(l.first, 400);
    EXPECT_EQ(l.other, 800);
    EXPECT_TRUE(l.first_page_has_own_limit);
    EXPECT_EQ(limites_de_coupe(config, Mesures{}).first, 500);

    // What the check in the page took off a chunk follows the measurements into the cut.
    mesures.abaissements = {0, 12.5};
    l = limites_de_coupe(config, mesures);
    EXPECT_EQ(l.of_chunk(0), 400);
    EXPECT_EQ(l.of_chunk(1), 787.5);
    EXPECT_EQ(l.of_chunk(2), 800);

    // The first part of a line shared out from the first chunk has the first sheet's room, which
    // shows no notice that it continues, even where the lines that stay whole keep to the other
    // pages' limit; the parts after it, and every other chunk, the other pages'.
    const Limites sans = limits(660, 640, false, {10});
    EXPECT_EQ(sans.of_chunk(0), 630);
    EXPECT_EQ(sans.of_part(0, 0), 650);
    EXPECT_EQ(sans.of_part(0, 1), 630);
    EXPECT_EQ(sans.of_part(1, 0), 640);
    EXPECT_EQ(limits(600, 640, false).of_part(0, 0), 640);
    EXPECT_EQ(limits(nan, 640, false).of_part(0, 0), 640);
    EXPECT_EQ(limits(600, 640, true).of_part(0, 0), 600);
    std::vector<std::tuple<std::size_t, std::size_t, double>> asked;
    const auto chunks = decouper(
        3, limits(120, 100, false),
        [](std::size_t i) {
            return std::vector{20.0, 10.0, 150.0}[i];
        },
        [](std::size_t i) { return i == 1; },
        [&](std::size_t i, std::size_t k, double room) {
            asked.emplace_back(i, k, room);
            return true;
        });
    EXPECT_EQ(chunks, (std::vector<std::vector<std::size_t>>{{0, 1, 2}}));
    EXPECT_EQ(asked, (std::vector<std::tuple<std::size_t, std::size_t, double>>{{2, 0, 70}}));
}

TEST(Pagination, HeightOfALineTakesTheBestMeasureThereIs) {
    ConfigDecoupe config;
    config.line_height_px = 17;
    config.padding_v = 2;
    Mesures m;
    m.rendues = {{"a", 33}};
    m.fantome = {std::nullopt, 25, std::nullopt};
    EXPECT_EQ(hauteur_ligne(m, config, std::string("a"), 0), 33); // rendered
    EXPECT_EQ(hauteur_ligne(m, config, std::string("b"), 1), 25); // phantom
    EXPECT_EQ(hauteur_ligne(m, config, std::nullopt, 2), 21);     // one line of text
    config.row_height_px = 19;
    EXPECT_EQ(hauteur_ligne(m, config, std::nullopt, 2), 19); // calibrated row
    EXPECT_EQ(hauteur_ligne(m, config, std::nullopt, 7), 19); // beyond the phantom list
}

TEST(Pagination, CalibrationOverridesTypographyButNotTheLimits) {
    ConfigDecoupe config;
    config.font_family = "Arial";
    config.row_height_px = 5;
    config.first_page_max_height = 300;
    config.other_pages_max_height = 900;
    config.first_page_has_own_limit = true;
    CalibrageTable cal;
    cal.font_size = 12;
    cal.line_height_px = 18;
    cal.padding_v = 4;
    cal.padding_h = 6;
    cal.designation_ratio = 0.5;
    cal.table_width_px = 700;
    ConfigDecoupe out = apply_page_setup_overrides(config, cal);
    EXPECT_EQ(out.font_size, 12);
    EXPECT_EQ(out.line_height_px, 18);
    EXPECT_EQ(out.padding_h, 6);
    EXPECT_EQ(out.designation_ratio, 0.5);
    EXPECT_EQ(out.table_width_px, 700);
    EXPECT_EQ(out.font_family, "Arial"); // absent in the calibration: kept
    EXPECT_EQ(out.row_height_px, 5);
    EXPECT_EQ(out.first_page_max_height, 300);
    EXPECT_EQ(out.other_pages_max_height, 900);
    EXPECT_TRUE(out.first_page_has_own_limit);
}

TEST(Pagination, EqualMeasurementsSettleButNaNNeverDoes) {
    Mesures a;
    a.rendues = {{"l1", 20}};
    a.fantome = {std::nullopt, 18};
    Mesures b = a;
    EXPECT_TRUE(memes_mesures(a, b));
    b.fantome[0] = 18;
    EXPECT_FALSE(memes_mesures(a, b));
    a.budget = Budget{nan, 100};
    Mesures c = a;
    EXPECT_FALSE(memes_mesures(a, c));
}

donnees::FlatLine flat_line(std::optional<std::string> id, std::string type) {
    donnees::FlatLine line;
    line.id = std::move(id);
    line.type = std::move(type);
    return line;
}

std::vector<std::vector<std::string>>
ids_of(const std::vector<std::vector<donnees::FlatLine>>& chunks) {
    std::vector<std::vector<std::string>> out;
    for (const auto& chunk : chunks) {
        auto& ids = out.emplace_back();
        for (const auto& line : chunk)
            ids.push_back(line.id.value_or("?"));
    }
    return out;
}

TEST(Pagination, MeasuredLinesOfAPiece) {
    using Ids = std::vector<std::vector<std::string>>;
    ConfigDecoupe config;
    config.first_page_max_height = 100;
    config.other_pages_max_height = 100;
    config.row_height_px = 40; // replaced by the calibration below
    Mesures mesures;
    mesures.calibrage = CalibrageTable{};
    mesures.calibrage->row_height_px = 20;
    mesures.rendues = {{"big", 70}};

    // The calibrated row height is what unmeasured lines weigh: 20 × 5 = 100 fits one chunk; with
    // the configuration's own 40 it would not.
    const std::vector<donnees::FlatLine> five = {flat_line("a", "line"), flat_line("b", "line"),
                                                 flat_line("c", "line"), flat_line("d", "line"),
                                                 flat_line("e", "line")};
    EXPECT_EQ(ids_of(paginate_measured(five, config, mesures)), (Ids{{"a", "b", "c", "d", "e"}}));
    EXPECT_EQ(ids_of(paginate_measured(five, config, Mesures{})),
              (Ids{{"a", "b"}, {"c", "d"}, {"e"}}));

    // A heading (type exactly "section") moves on with the measured line that follows it; a type
    // that only looks like one stays where it is.
    const std::vector<donnees::FlatLine> with_heading = {
        flat_line("a", "line"), flat_line("s", "section"), flat_line("big", "line")};
    EXPECT_EQ(ids_of(paginate_measured(with_heading, config, mesures)), (Ids{{"a"}, {"s", "big"}}));
    const std::vector<donnees::FlatLine> not_heading = {
        flat_line("a", "line"), flat_line("s", "Section"), flat_line("big", "line")};
    EXPECT_EQ(ids_of(paginate_measured(not_heading, config, mesures)), (Ids{{"a", "s"}, {"big"}}));

    // The copies keep every member of the line.
    auto chunks = paginate_measured(with_heading, config, mesures);
    EXPECT_EQ(chunks.at(1).at(0).type, "section");
    EXPECT_EQ(paginate_measured({}, config, mesures).size(), 1u);
    EXPECT_TRUE(paginate_measured({}, config, mesures).front().empty());

    // The runs are the same chunks, as first index and length: the heading's move included.
    EXPECT_EQ(paginate_measured_ranges(with_heading, config, mesures),
              (std::vector<ChunkRange>{{0, 1}, {1, 2}}));
    EXPECT_EQ(paginate_measured_ranges(five, config, Mesures{}),
              (std::vector<ChunkRange>{{0, 2}, {2, 2}, {4, 1}}));
    EXPECT_EQ(paginate_measured_ranges({}, config, mesures), (std::vector<ChunkRange>{{0, 0}}));
}

// A text of `n` lines of `h` px in a row drawing `bords` px around them.
TexteDeLigne texte(std::size_t n, double h, double bords = 4, double autres = 0) {
    TexteDeLigne t;
    for (std::size_t i = 0; i < n; ++i) {
        t.textes.push_back("ligne " + std::to_string(i) + ' ');
        t.hauteurs.push_back(h);
    }
    t.bords = bords;
    t.autres = autres;
    return t;
}

TEST(Partage, LesLignesDeTexteVontAuxFeuillesQuiLesTiennent) {
    using Runs = std::vector<ChunkRange>;
    const auto limites = [](std::vector<double> l) {
        return [l](std::size_t j) { return l[std::min(j, l.size() - 1)]; };
    };
    struct Cas {
        const char* nom;
        TexteDeLigne texte;
        std::vector<double> limites;
        std::expected<Runs, Obstacle> parties;
    };
    const Cas cas[] = {
        // 4 + 8 × 12 = 100: equality fits, the ninth line goes on.
        {"equality fits", texte(9, 12), {100}, Runs{{0, 8}, {8, 1}}},
        {"all on one sheet", texte(3, 12), {100}, Runs{{0, 3}}},
        // The first sheet has less room than the next ones.
        {"each sheet its own room", texte(20, 10), {54, 104}, Runs{{0, 5}, {5, 10}, {15, 5}}},
        // The other cells come on the first sheet only: they fit it, or nothing does.
        {"other cells that fit", texte(5, 10, 4, 30), {40}, Runs{{0, 3}, {3, 2}}},
        {"other cells taller than the first sheet",
         texte(5, 10, 4, 60),
         {40},
         std::unexpected(Obstacle::AutresColonnes)},
        {"one text line taller than a sheet",
         texte(3, 200),
         {100},
         std::unexpected(Obstacle::LigneDeTexte)},
        {"a NaN room holds nothing",
         texte(3, 10),
         {nan},
         std::unexpected(Obstacle::AutresColonnes)},
        {"no text at all", texte(0, 10), {100}, Runs{}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(partager(c.texte, limites(c.limites)), c.parties);
    }
}

TEST(Partage, SeulLaLignePlusHauteQueSaFeuilleSePartage) {
    ConfigDecoupe config;
    config.first_page_max_height = 100;
    config.other_pages_max_height = 200;
    config.first_page_has_own_limit = true;
    const std::vector<donnees::FlatLine> lignes = {
        flat_line("a", "line"), flat_line("note", "text"), flat_line("b", "line"),
        flat_line("titre", "section"), flat_line("c", "line")};
    Mesures m;
    m.rendues = {{"a", 30}, {"note", 500}, {"b", 30}, {"titre", 300}, {"c", 30}};
    m.textes[1] = texte(41, 12, 8); // 8 + 41 × 12 = 500
    m.textes[3] = texte(25, 12);
    m.textes[4] = texte(2, 11);
    const auto morceaux = paginate_measured_ranges(lignes, config, m);
    ASSERT_EQ(morceaux, (std::vector<ChunkRange>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    // The note's chunk is not the first: every sheet of it has the other pages' 200 px, 16 lines
    // of 12 px and the row's 8.
    EXPECT_EQ(paginate_parts(lignes, config, m, morceaux),
              (std::vector<Partage>{{1, 1, {{0, 16}, {16, 16}, {32, 9}}}}));

    // Lowered by the check, the chunk's sheets hold less, the next ones as much as the first.
    m.abaissements = {0, 50};
    EXPECT_EQ(paginate_parts(lignes, config, m, morceaux),
              (std::vector<Partage>{{1, 1, {{0, 11}, {11, 11}, {22, 11}, {33, 8}}}}));

    // A line that fits its sheet, a heading, and a line whose text the page did not give stay
    // whole; so does a line whose text no sheet can hold.
    m.abaissements.clear();
    m.textes.erase(1);
    EXPECT_TRUE(paginate_parts(lignes, config, m, morceaux).empty());
    m.textes[1] = texte(2, 300);
    EXPECT_TRUE(paginate_parts(lignes, config, m, morceaux).empty());

    // On the first chunk, its first sheet has the first page's room, the next ones the others'.
    const std::vector<donnees::FlatLine> seule = {flat_line("note", "text")};
    Mesures n;
    n.rendues = {{"note", 500}};
    n.textes[0] = texte(41, 12, 8);
    EXPECT_EQ(paginate_parts(seule, config, n, paginate_measured_ranges(seule, config, n)),
              (std::vector<Partage>{{0, 0, {{0, 7}, {7, 16}, {23, 16}, {39, 2}}}}));
}

// Under the headings that go with it, a line's first sheet has the room of the lines above it
// less: its text is cut from what is left, its next sheets from their own room. A line that no
// sheet holds under its heading starts at the foot of the sheet where the heading stands.
TEST(Partage, LesTitresAuDessusPrennentLeurPlaceSurLaPremiereFeuille) {
    ConfigDecoupe config;
    config.first_page_max_height = 200;
    config.other_pages_max_height = 200;
    const std::vector<donnees::FlatLine> lignes = {
        flat_line("a", "line"), flat_line("titre", "section"), flat_line("note", "text")};
    Mesures m;
    m.rendues = {{"a", 30}, {"titre", 20}, {"note", 500}};
    m.textes[2] = texte(41, 12, 8); // 8 + 41 × 12 = 500
    const auto morceaux = paginate_measured_ranges(lignes, config, m);
    ASSERT_EQ(morceaux, (std::vector<ChunkRange>{{0, 3}}));
    // 200 − 30 − 20 px hold 11 lines of 12 px and the row's 8, the next sheets 16.
    EXPECT_EQ(paginate_parts(lignes, config, m, morceaux),
              (std::vector<Partage>{{0, 2, {{0, 11}, {11, 16}, {27, 14}}, 2}}));

    // When the line above leaves no room for a line of its text under the heading, the heading
    // and the note start the next sheet, the note with that sheet's room less the heading.
    m.rendues["a"] = 165;
    const auto plus_bas = paginate_measured_ranges(lignes, config, m);
    ASSERT_EQ(plus_bas, (std::vector<ChunkRange>{{0, 1}, {1, 2}}));
    // 200 − 20 px hold 14 lines of 12 px and the row's 8, the next sheets 16.
    EXPECT_EQ(paginate_parts(lignes, config, m, plus_bas),
              (std::vector<Partage>{{1, 2, {{0, 14}, {14, 16}, {30, 11}}, 1}}));

    // Its text unknown, the heading stays alone at the foot of its sheet, as before.
    m.rendues["a"] = 30;
    m.textes.clear();
    EXPECT_EQ(paginate_measured_ranges(lignes, config, m),
              (std::vector<ChunkRange>{{0, 1}, {1, 1}, {2, 1}}));
}

// Why a text cannot be shared out, with the sheet where it stops and its figures: a line taller
// than the room, the row's paddings that leave no room for a line that would fit alone, a next
// sheet with less room, other cells taller than the first sheet.
TEST(Partage, CeQuiEmpecheDePartagerEstDitAvecSesChiffres) {
    const auto limites = [](std::vector<double> l) {
        return [l](std::size_t j) { return l[std::min(j, l.size() - 1)]; };
    };
    struct Cas {
        const char* nom;
        TexteDeLigne texte;
        std::vector<double> limites;
        Empechement empechement;
    };
    const Cas cas[] = {
        {"a text line taller than a sheet",
         texte(3, 200),
         {100},
         {Obstacle::LigneDeTexte, 0, 100, 200}},
        {"the paddings leave no room", texte(3, 12, 95), {100}, {Obstacle::Bords, 0, 100, 12}},
        {"the next sheet has less room",
         texte(10, 12),
         {100, 10},
         {Obstacle::LigneDeTexte, 1, 10, 12}},
        {"other cells too tall", texte(5, 10, 4, 60), {40}, {Obstacle::AutresColonnes, 0, 40, 60}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto detail = partager_en_detail(c.texte, limites(c.limites));
        ASSERT_FALSE(detail.has_value());
        EXPECT_EQ(detail.error(), c.empechement);
        EXPECT_EQ(partager(c.texte, limites(c.limites)), std::unexpected(c.empechement.obstacle));
    }
}

} // namespace
} // namespace ormelis
