// The lines taller than a sheet, on the program's side: which rows' text the press takes for a
// line's, the copies each sheet of a shared line shows, the proof that the sheets read the whole
// text in order, and how a refusal names its line.
#include "plateforme/ecran_impression.hpp"
#include "presse/partage.hpp"
#include "presse/refus.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

donnees::FlatLine ligne_lue(std::string_view json_ligne) {
    auto l = json::from_text<donnees::FlatLine>(json_ligne);
    EXPECT_TRUE(l) << l.error().to_string();
    return l ? *l : donnees::FlatLine{};
}

TrancheBrute tranche_lue(std::optional<std::string> id, std::optional<std::int64_t> index,
                         std::vector<std::string> textes) {
    std::vector<double> hauteurs(textes.size(), 12);
    return {std::move(id), index, 4, 0, std::move(textes), std::move(hauteurs)};
}

// A row's text is the line's only when it reads the line's label exactly, once the page has made
// every line end a line feed.
TEST(Partage, LeTexteDUneRangeeEstCeluiDeSaLigne) {
    const std::vector<donnees::FlatLine> lignes = {
        ligne_lue(R"({"id":"n","type":"text","label":"un deux\r\ntrois\rquatre"})"),
        ligne_lue(R"({"id":"d","type":"line","reference":"R-1","label":"Pose"})"),
        ligne_lue(R"({"id":"s","type":"section","label":"Lot"})"),
        ligne_lue(R"({"type":"text","label":"sans id"})"),
        ligne_lue(R"({"id":"d","type":"line","label":"Autre"})")};
    EXPECT_EQ(texte_lu(lignes[0]), "un deux\ntrois\nquatre");
    const std::vector<TrancheBrute> tranches = {
        tranche_lue("n", std::nullopt, {"un deux\n", "trois\n", "quatre"}),
        // The tallest cell of "d" is its reference: not its text.
        tranche_lue("d", std::nullopt, {"R-", "1"}),
        tranche_lue("s", std::nullopt, {"Lot"}),
        tranche_lue(std::nullopt, 3, {"sans ", "id"}),
        tranche_lue(std::nullopt, 4, {"Aut", "re"}),
        tranche_lue(std::nullopt, 9, {"hors"}),
    };
    const auto textes = textes_des_lignes(lignes, tranches);
    ASSERT_EQ(textes.size(), 3u);
    EXPECT_EQ(textes.at(0).textes, (std::vector<std::string>{"un deux\n", "trois\n", "quatre"}));
    EXPECT_EQ(textes.at(0).bords, 4);
    EXPECT_TRUE(textes.contains(3));
    EXPECT_TRUE(textes.contains(4));

    // By its id, a row stands for every line of that id whose label it reads.
    EXPECT_EQ(textes_des_lignes(lignes, std::vector{tranche_lue("d", std::nullopt, {"Po", "se"})})
                  .begin()
                  ->first,
              1u);
}

// Each sheet of a shared line shows its copy: the first with every cell, the next ones with their
// text alone; the sheets as the page read them must show the parts in order, each its own text.
TEST(Partage, LesFeuillesDUneLignePartagee) {
    const std::vector<donnees::FlatLine> lignes = {
        ligne_lue(R"({"id":"a","type":"line","label":"A"})"),
        ligne_lue(
            R"({"id":"d","type":"line","reference":"R-1","label":"un deux trois","quantity":2,)"
            R"("unitPrice":100,"amountHt":200,"depth":2})")};
    Mesures m;
    m.textes[1] = TexteDeLigne{{"un ", "deux ", "trois"}, {12, 12, 12}, 4, 0};
    const std::vector<Partage> partages = {{1, 1, {{0, 2}, {2, 1}}}};
    const auto partagees = lignes_partagees(lignes, m, partages);
    ASSERT_EQ(partagees.size(), 1u);
    const auto& p = partagees[0].parties;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].label, "un deux ");
    EXPECT_EQ(p[0].reference, "R-1");
    EXPECT_EQ(p[0].quantity, 2);
    EXPECT_EQ(p[1].label, "trois");
    EXPECT_EQ(p[1].id, "d");
    EXPECT_EQ(p[1].depth, 2);
    EXPECT_FALSE(p[1].reference);
    EXPECT_FALSE(p[1].quantity);
    EXPECT_FALSE(p[1].amount_ht);

    struct Cas {
        const char* nom;
        std::vector<PartieBrute> lues;
        bool entiere;
    };
    const Cas cas[] = {
        {"in order", {{3, 1, 0, "R-1un deux 2"}, {4, 1, 1, "trois"}}, true},
        // A piece printed on two content pages shows its parts again on the second.
        {"twice over",
         {{3, 1, 0, "R-1un deux 2"},
          {4, 1, 1, "trois"},
          {8, 1, 0, "R-1un deux "},
          {9, 1, 1, "trois"}},
         true},
        {"a part missing", {{3, 1, 0, "R-1un deux 2"}}, false},
        {"out of order", {{3, 1, 1, "trois"}, {4, 1, 0, "R-1un deux 2"}}, false},
        {"a part that reads otherwise",
         {{3, 1, 0, "R-1un deux 2"}, {4, 1, 1, "trois quatre"}},
         false},
        {"a sheet that cut the first part", {{3, 1, 0, "R-1un 2"}, {4, 1, 1, "trois"}}, false},
        {"nothing read", {}, false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(premiere_ligne_mal_lue(partagees, c.lues),
                  c.entiere ? std::nullopt : std::optional<std::size_t>(1))
            << c.nom;
}

TEST(Refus, LeNomDUneLigne) {
    const std::vector<donnees::FlatLine> lignes = {
        ligne_lue(R"({"type":"line","label":"  Pose   de\ncarrelage  "})"),
        ligne_lue(
            R"({"type":"line","label":"Fourniture et pose d'un mitigeur thermostatique à cartouche céramique"})"),
        ligne_lue(
            R"({"type":"line","label":"Imperméabilisationhydrofugeanticondensationmultiprocédé et plus"})"),
        ligne_lue(R"({"type":"line","reference":"R-7"})"), ligne_lue(R"({"type":"line"})")};
    EXPECT_EQ(nom_de_ligne(lignes, 0), "la ligne 1 (« Pose de carrelage »)");
    // Some forty characters, cut at a word's end.
    EXPECT_EQ(nom_de_ligne(lignes, 1), "la ligne 2 (« Fourniture et pose d'un mitigeur… »)");
    // A single word longer than that is cut where it must.
    EXPECT_EQ(nom_de_ligne(lignes, 2),
              "la ligne 3 (« Imperméabilisationhydrofugeanticondensat… »)");
    EXPECT_EQ(nom_de_ligne(lignes, 3), "la ligne 4 (« R-7 »)");
    EXPECT_EQ(nom_de_ligne(lignes, 4), "la ligne 5");
}

// A refusal names its true cause: a cell too narrow for one of its characters names the line and
// its column; a note under its heading whose first sheet, or whose next one, has less room than
// a line of its text says so with the figures, and so do the row's paddings when they leave no
// room for a line that would fit; a line of text taller than a whole sheet keeps its sentence.
TEST(Refus, LaVraieCause) {
    const std::vector<donnees::FlatLine> lignes = {
        ligne_lue(R"({"id":"a","type":"line","reference":"REF0123456789","label":"Pose"})"),
        ligne_lue(R"({"id":"t","type":"section","label":"Lot"})"),
        ligne_lue(R"({"id":"n","type":"text","label":"Note"})")};
    const std::string debut = std::string(plateforme::pas_converge) + " ";
    EXPECT_EQ(refus_de_largeur(lignes, 0, 2, {"a", "Réf.", false, false, 3.5, "caractere"}),
              debut +
                  "La ligne 1 (« Pose ») ne tient pas dans la largeur de sa colonne « Réf. » : "
                  "son texte en dépasse de 3,5 px, car un seul de ses caractères est plus large "
                  "que la colonne.");
    EXPECT_EQ(refus_de_largeur(lignes, 2, 3, {"n", std::nullopt, true, false, 12, "cadre"}),
              debut + "La ligne 3 (« Note ») ne tient pas dans la largeur du tableau : son texte "
                      "en dépasse de 12 px, car le tableau est plus large que son cadre.");
    EXPECT_EQ(refus_de_largeur(lignes, std::nullopt, 4,
                               {std::nullopt, "Montant", false, true, 2, "texte"}),
              debut + "Sur la feuille 4, une case du tableau de données ne tient pas dans la "
                      "largeur de sa colonne « Montant » : son contenu en dépasse de 2 px, et il "
                      "ne se coupe pas à cette largeur.");

    ConfigDecoupe config;
    config.first_page_max_height = 100;
    config.other_pages_max_height = 100;
    Mesures m;
    m.rendues = {{"a", 20}, {"t", 90}, {"n", 400}};
    // Under a heading of 90 px, 10 px are left on the note's first sheet: less than a line.
    m.textes[2] = {{"x", "y", "z"}, {12, 12, 12}, 4, 0};
    auto p = cause_du_refus(lignes, config, m, 1, 1, 2);
    EXPECT_EQ(p.cause, Cause::PlaceReduite);
    EXPECT_EQ(refus_de_feuille(lignes, 2, 3, 5, p),
              debut +
                  "La ligne 3 (« Note ») ne tient pas sur sa feuille : elle en dépasse de 5 px, "
                  "et les titres au-dessus d'elle ne laissent sur sa première feuille que 10 "
                  "px, moins qu'une ligne de son texte (12 px).");
    // Paddings of 95 px leave no room for a line of 12 px that would fit the sheet alone.
    m.rendues["t"] = 2;
    m.textes[2].bords = 95;
    p = cause_du_refus(lignes, config, m, 1, 1, 2);
    EXPECT_EQ(p.cause, Cause::Bords);
    EXPECT_EQ(refus_de_feuille(lignes, 2, 3, 5, p),
              debut +
                  "La ligne 3 (« Note ») ne tient pas sur sa feuille : elle en dépasse de 5 px, "
                  "et sur sa première feuille (98 px de place), ses marges et ses filets (95 "
                  "px) ne laissent pas la place d'une ligne de son texte (12 px).");
    // A line of its text taller than any sheet.
    m.textes[2] = {{"x"}, {300}, 4, 0};
    EXPECT_EQ(cause_du_refus(lignes, config, m, 1, 1, 2).cause, Cause::LigneDeTexte);
    // Not the last of its chunk after headings only: nothing is counted above it from before its
    // chunk.
    m.rendues["t"] = 90;
    m.textes[2] = {{"x", "y", "z"}, {12, 12, 12}, 4, 0};
    EXPECT_EQ(cause_du_refus(lignes, config, m, 2, 2, 2).cause, Cause::Aucune);
}

// A line no sheet can hold is refused from the first pass that measured its row in its place,
// naming the column the page gave: a tallest cell that is not its text, other cells taller than
// a sheet, a heading. A copy of a row, a row that fits some sheet, and a text that can be shared
// out are no cause.
TEST(Refus, UneCelluleTropHauteEstRefuseeDesQuUneRangeeLaMontre) {
    const std::vector<donnees::FlatLine> lignes = {
        ligne_lue(R"({"id":"a","type":"line","reference":"R-1","label":"Pose"})"),
        ligne_lue(R"({"id":"t","type":"section","label":"Lot"})"),
        ligne_lue(R"({"id":"n","type":"text","label":"Note"})"),
        ligne_lue(R"({"id":"c","type":"line","label":"Court"})")};
    ConfigDecoupe config;
    config.first_page_max_height = 100;
    config.other_pages_max_height = 100;
    Mesures m;
    m.rendues = {{"a", 400}, {"t", 150}, {"n", 400}, {"c", 50}};
    const auto tranche = [](std::optional<std::string> id, std::optional<std::int64_t> ligne,
                            std::vector<std::string> textes, double autres,
                            std::optional<std::string> colonne,
                            std::optional<std::string> colonne_autre = std::nullopt) {
        std::vector<double> hauteurs(textes.size(), 12);
        return TrancheBrute{
            std::move(id), ligne,        4, autres, std::move(textes), std::move(hauteurs),
            colonne,       colonne_autre};
    };
    const std::string debut = std::string(plateforme::pas_converge) + " ";
    struct Cas {
        const char* nom;
        TrancheBrute tranche;
        std::optional<std::string> refus;
    };
    const Cas cas[] = {
        {"a reference taller than a sheet", tranche("a", std::nullopt, {}, 396, "Réf."),
         debut + "La ligne 1 (« Pose ») ne tient pas sur sa feuille : elle en dépasse de 300 px, "
                 "et seul son texte se partage entre des feuilles, or c'est sa colonne « Réf. » "
                 "qui la rend si haute."},
        {"a cell whose column the page did not name",
         tranche("a", std::nullopt, {}, 396, std::nullopt),
         debut + "La ligne 1 (« Pose ») ne tient pas sur sa feuille : elle en dépasse de 300 px, "
                 "et seul son texte se partage entre des feuilles, or c'est une autre de ses "
                 "colonnes qui la rend si haute."},
        {"a heading taller than a sheet", tranche("t", std::nullopt, {}, 146, std::nullopt),
         debut + "La ligne 2 (« Lot ») ne tient pas sur sa feuille : elle en dépasse de 50 px, et "
                 "un titre ne se partage pas entre des feuilles."},
        {"a text beside a taller cell",
         tranche("n", std::nullopt, {"No", "te"}, 150, std::nullopt, "Montant HT"),
         debut + "La ligne 3 (« Note ») ne tient pas sur sa feuille : elle en dépasse de 300 px, "
                 "et sa colonne « Montant HT » est plus haute que la place d'une feuille."},
        {"a text that can be shared out", tranche("n", std::nullopt, {"No", "te"}, 20, {}), {}},
        {"a copy of another line's row", tranche(std::nullopt, 0, {}, 396, "Réf."), {}},
        {"a row that fits a sheet", tranche("c", std::nullopt, {}, 46, "Réf."), {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The loop gives the cut the texts its rows read whole, before it asks.
        const std::vector tranches{c.tranche};
        m.textes = textes_des_lignes(lignes, tranches);
        EXPECT_EQ(refus_immediat(lignes, config, m, tranches), c.refus);
    }

    // A first sheet of its own that holds the row: no refusal yet.
    config.first_page_max_height = 500;
    config.first_page_has_own_limit = true;
    m.textes.clear();
    EXPECT_EQ(refus_immediat(lignes, config, m, std::vector{cas[0].tranche}), std::nullopt);
}

} // namespace
} // namespace ormelis::presse
