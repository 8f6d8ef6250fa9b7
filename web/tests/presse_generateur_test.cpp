// The print press on generated pieces, in headless Chromium against the household stand-in: pieces
// of 50, 500 and 2,000 lines (designations of one to five lines, long words, headings three deep
// and in a row, notes, lines without a price) print with every row whole, checked in the page and
// in the PDF; a piece that no page can hold prints nothing and says why; the stand-in's own
// samples print without a cut block.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "essai_piece_generee.hpp"
#include "essai_presse.hpp"
#include "essai_programme.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/limites.hpp"
#include "presse/refus.hpp"
#include "racine.hpp"
#include "vue/pont.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <cstdint>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view jeton_du_generateur = "jeton-du-generateur";

using essai::donnees_de_la_maison;
using essai::Hasard;
using essai::piece_generee;
using essai::texte;

// `n` words of the trade, each with `marque` and its rank ("carrelageN0042"): each is found once
// in the PDF, in order, and none breaks at a hyphen.
std::vector<std::string> mots_numerotes(char marque, int n) {
    constexpr std::string_view sans_trait[] = {"dépose",  "fourniture", "pose",    "enduit",
                                               "plâtre",  "carrelage",  "faïence", "peinture",
                                               "cloison", "doublage",   "isolant", "mitigeur"};
    std::vector<std::string> mots;
    for (int i = 0; i < n; ++i)
        mots.push_back(
            fmt::format("{}{}{:04}", sans_trait[static_cast<std::size_t>(i) % 12], marque, i));
    return mots;
}

std::string bout_a_bout(const std::vector<std::string>& mots) {
    std::string t;
    for (const auto& m : mots)
        t += (t.empty() ? "" : " ") + m;
    return t;
}

// A note of `mots` words after the twentieth line of a 50-line piece, under the lot open there:
// its mark first ("N-90000"), as the generated notes have.
json::Value piece_a_la_longue_note(int mots) {
    auto piece = piece_generee(50, 50);
    auto& lignes = piece["lines"];
    lignes.insert(lignes.begin() + 20,
                  json::Value{{"id", "note-longue"},
                              {"type", "text"},
                              {"label", "N-90000 " + bout_a_bout(mots_numerotes('N', mots))},
                              {"depth", 3}});
    return piece;
}

// The words of a note that leaves a little room on its sheet: some 90 % of it.
constexpr int mots_juste_sous_une_feuille = 640;

// Two lines taller than a sheet: the first priced line's designation of 1,800 words (some 150
// lines of its column), and a note of 6,000 words further on.
json::Value piece_aux_lignes_plus_hautes() {
    auto piece = piece_a_la_longue_note(6000);
    for (auto& l : piece["lines"])
        if (l.contains("reference")) {
            l["label"] = bout_a_bout(mots_numerotes('D', 1800));
            break;
        }
    return piece;
}

// Its first priced line taller than any page, by its reference (some 150 lines of its narrow
// column): only a designation's or a note's text breaks between sheets.
json::Value piece_impossible() {
    auto piece = piece_generee(12, 7);
    Hasard h(11);
    for (auto& l : piece["lines"])
        if (l.contains("reference")) {
            l["reference"] = l["reference"].get<std::string>() + ' ' + texte(h, 30, false);
            break;
        }
    return piece;
}

// References that wrap in their narrow column, past the first priced lines: the copies of the
// sample's priced row, whose reference takes one line, give those rows too little height.
json::Value piece_aux_longues_references() {
    auto piece = piece_generee(300, 300);
    int prix = 0;
    for (auto& l : piece["lines"])
        if (l.contains("reference") && ++prix > 20 && prix % 5 == 0)
            l["reference"] = l["reference"].get<std::string>() +
                             " LONGUE-REFERENCE-FOURNISSEUR ABCDEFGH 0123456789 QRSTUVWXYZ";
    return piece;
}

// The demonstration quote as it is, read from the stand-in's papers.
json::Value devis_de_demonstration() {
    return json::parse(essai::contenu_fichier(donnees_de_la_maison() / "demo-devis.json")).value();
}

// Words wider than their cell, as suppliers and clients write them, in the demonstration quote.
struct MotsLongs {
    std::string lien_designation; // a supplier's link of 86 digits in INS-01's designation
    std::string lien_note;        // a link of 250 characters with underscores, in a note
    std::string mot_note;         // a note of one word of 3,000 characters
    std::string reference;        // a reference of 36 characters, in INS-02
};

MotsLongs mots_longs() {
    MotsLongs m;
    m.lien_designation = "https://fournisseur.example/fiche/";
    for (int i = 0; i < 86; ++i)
        m.lien_designation += static_cast<char>('0' + (i * 7 + 3) % 10);
    m.lien_note =
        "https://documents.fournisseur.example/notices/notice_de_pose_et_d_entretien_"
        "du_receveur_extra_plat_90_x_140_en_resine_minerale_version_du_le_12_mars_2025.pdf"
        "?jeton=";
    for (int i = 0; m.lien_note.size() < 250; ++i)
        m.lien_note += "0123456789abcdef"[(i * 5 + 1) % 16];
    // Letters in runs that never repeat within a few hundred characters: a part printed twice, or
    // one lost, shows.
    for (int i = 0; m.mot_note.size() < 3000; ++i)
        m.mot_note += fmt::format("{}{:03}", static_cast<char>('A' + i % 26), i);
    m.mot_note.resize(3000);
    m.reference = "REF0123456789ABCDEFGHIJKLMNOPQRSTUVW";
    return m;
}

// The demonstration quote with the long words above: the designation's link, the note's link
// added to the note under the load-bearing wall, the note of one word after the paint lot's.
json::Value devis_aux_mots_longs() {
    auto piece = devis_de_demonstration();
    const auto m = mots_longs();
    auto& lignes = piece["lines"];
    for (auto& l : lignes) {
        const auto id = l["id"].get<std::string>();
        if (id == "l-001")
            l["label"] = "Voir " + m.lien_designation;
        else if (id == "l-002")
            l["reference"] = m.reference;
        else if (id == "l-012")
            l["label"] = l["label"].get<std::string>() + " Notice : " + m.lien_note;
    }
    for (std::size_t i = 0; i < lignes.size(); ++i)
        if (lignes[i]["id"] == "l-051") {
            lignes.insert(lignes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          json::Value{{"id", "note-mot-long"},
                                      {"type", "freeText"},
                                      {"label", m.mot_note},
                                      {"depth", 1}});
            break;
        }
    return piece;
}

// A heading of the third level right above a note taller than a sheet, after the twentieth line
// of a 50-line piece: the heading stands above the note's first part, never alone at a sheet's
// foot.
json::Value piece_au_titre_sur_la_note() {
    auto piece = piece_a_la_longue_note(2500);
    auto& lignes = piece["lines"];
    lignes.insert(lignes.begin() + 20, json::Value{{"id", "titre-note"},
                                                   {"type", "section"},
                                                   {"label", "T-90000 Notice de pose"},
                                                   {"depth", 2}});
    return piece;
}

// Nine lines: a heading of the second level, four priced lines whose designations take nine and
// ten lines of their column, a note of 152 words, three priced lines. The designations bring the
// note to the foot of the first sheet of lines, where under its heading's indent (23 px) it is one
// line of text taller than it is without it (160 px, 148 px): when a sheet that went on with a
// section lost its level's indent, the note fitted there once moved on, came back, no longer
// fitted, and the cut never settled ("change encore d'une passe à l'autre (148 px, puis 160
// px)"). Its designations' words are numbered on from one line to the next, so that each is
// found once.
constexpr int mots_des_designations[] = {52, 52, 48, 48};

json::Value devis_de_neuf_lignes() {
    auto piece = devis_de_demonstration();
    json::Value lignes = json::Value::array();
    lignes.push_back(
        {{"id", "s-neuf"}, {"type", "section"}, {"label", "T-00001 Salle d'eau"}, {"depth", 2}});
    const auto designations = mots_numerotes('D', 200);
    std::size_t suivant = 0;
    const auto prix = [&](int n, int mots) {
        std::string designation = "Fourniture et pose d'un receveur de douche extra-plat";
        for (int k = 0; k < mots; ++k)
            designation += ' ' + designations.at(suivant++);
        lignes.push_back({{"id", fmt::format("p{}", n)},
                          {"type", "line"},
                          {"reference", fmt::format("R-0000{}", n)},
                          {"label", designation},
                          {"depth", 3},
                          {"unit", {{"label", "u"}}},
                          {"quantity", n},
                          {"unitPrice", 45000},
                          {"vat", {{"rate", 0.1}}},
                          {"amountHt", 45000 * n},
                          {"amountInclTaxes", 49500 * n}});
    };
    for (int n = 1; n <= 4; ++n)
        prix(n, mots_des_designations[n - 1]);
    lignes.push_back({{"id", "note-neuf"},
                      {"type", "text"},
                      {"label", "N-00001 " + bout_a_bout(mots_numerotes('W', 152))},
                      {"depth", 3}});
    for (int n = 5; n <= 7; ++n)
        prix(n, 0);
    piece["lines"] = std::move(lignes);
    return piece;
}

// The demonstration quote with a note of 2,500 words right under INS-04 and the headings after
// it: "Démolition et dépose" and "Cuisine" (two headings); "Cuisine" alone, the lot's heading
// taken out (one); or with a third heading under them (three).
json::Value devis_a_la_note_sous_ses_titres(int titres) {
    auto piece = devis_de_demonstration();
    auto& lignes = piece["lines"];
    if (titres == 1)
        lignes.erase(std::ranges::find_if(lignes, [](const auto& l) { return l["id"] == "s-02"; }));
    auto ici = std::ranges::find_if(lignes, [](const auto& l) { return l["id"] == "s-02-1"; });
    ++ici;
    if (titres == 3)
        ici = lignes.insert(ici, json::Value{{"id", "s-02-1-1"},
                                             {"type", "section"},
                                             {"label", "Meubles et plan de travail"},
                                             {"depth", 2}}) +
              1;
    lignes.insert(ici, json::Value{{"id", "note-longue"},
                                   {"type", "text"},
                                   {"label", "N-90000 " + bout_a_bout(mots_numerotes('N', 2500))},
                                   {"depth", 2}});
    return piece;
}

// The demonstration quote with one cell of 200,000 characters without a blank: INS-04's reference
// or its unit.
json::Value devis_a_la_case_enorme(std::string_view champ) {
    auto piece = devis_de_demonstration();
    std::string enorme;
    for (int i = 0; enorme.size() < 200'000; ++i)
        enorme += fmt::format("{}{:03}", static_cast<char>('A' + i % 26), i % 1000);
    enorme.resize(200'000);
    for (auto& l : piece["lines"])
        if (l["id"] == "l-004") {
            if (champ == "reference")
                l["reference"] = enorme;
            else
                l["unit"] = {{"label", enorme}};
        }
    return piece;
}

// A line shared out between sheets, as a test expects it: its id and its words.
struct LignePartagee {
    std::string id;
    std::vector<std::string> mots;
};

struct Branchement {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    std::string nom;
    int essais = 0;
    std::optional<presse::LimitesPresse> limites;
    bool operator==(const Branchement&) const = default;
};

// The print screen under the bridge to this web view and the services, with the press's limits
// when the test gives its own. Its limit is the test's own patience (looks of at most 150 ms): a
// loaded machine may lay thousands of lines out slower than the program's 30 seconds, and what is
// checked is the outcome, not the time.
ui::Node Fenetre(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, *b.services);
    if (b.limites)
        ui::provide_context(s, *b.limites);
    auto reglages = reglages_impression();
    reglages.essais = b.essais;
    ui::provide_context(s, reglages);
    return plateforme::monter_impression(b.nom, ui::Callback<>(std::function<void()>([] {})));
}

// The stand-in's sample papers plus the generated pieces, each printed with the quote template.
class PresseGeneree : public essai::ChromiumSansTete<> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure())
            return;
        telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");

        const auto dossier = domicile.racine() / "papiers";
        fs::copy(donnees_de_la_maison(), dossier, fs::copy_options::recursive);
        auto foyer = json::parse(essai::contenu_fichier(dossier / "foyer.json")).value();
        const auto ajouter = [&](const std::string& id, const json::Value& piece) {
            std::ofstream(dossier / "pieces" / (id + ".json")) << json::write_compact(piece);
            foyer["documents"].push_back({{"id", id},
                                          {"name", id},
                                          {"type", "Devis"},
                                          {"modele", "default-quote.json"},
                                          {"donnees", "pieces/" + id + ".json"}});
        };
        for (int n : {50, 500, 2000, 5000})
            ajouter("GEN-" + std::to_string(n), piece_generee(n, static_cast<std::uint64_t>(n)));
        ajouter("IMPOSSIBLE", piece_impossible());
        ajouter("REFERENCES", piece_aux_longues_references());
        ajouter("NOTE-2500", piece_a_la_longue_note(2500));
        ajouter("NOTE-JUSTE", piece_a_la_longue_note(mots_juste_sous_une_feuille));
        ajouter("LIGNES-HAUTES", piece_aux_lignes_plus_hautes());
        ajouter("MOTS-LONGS", devis_aux_mots_longs());
        ajouter("TITRE-NOTE", piece_au_titre_sur_la_note());
        ajouter("NEUF-LIGNES", devis_de_neuf_lignes());
        for (int titres = 1; titres <= 3; ++titres)
            ajouter("NOTE-SOUS-" + std::to_string(titres), devis_a_la_note_sous_ses_titres(titres));
        ajouter("REFERENCE-ENORME", devis_a_la_case_enorme("reference"));
        ajouter("UNITE-ENORME", devis_a_la_case_enorme("unit"));
        std::ofstream(dossier / "foyer.json") << json::write_compact(foyer);

        maison = std::make_unique<essai::MaisonLancee>(std::vector<std::string>{
            "--donnees", dossier.string(), "--jeton", std::string(jeton_du_generateur)});
        if (maison->origine().empty())
            return;
        ::setenv("ORMELIS_ORIGINE", maison->origine().c_str(), 1);
        ASSERT_TRUE(plateforme::enregistrer_laissez_passer(
            {std::string(jeton_du_generateur), "Maison Rivaud"}));
    }

    // The stand-in goes before the home that holds its papers.
    void TearDown() override {
        plateforme::poser_cible(std::nullopt);
        maison.reset();
        ChromiumSansTete::TearDown();
    }

    // Prints the document `id` to `<id>.pdf` and gives the status bar's last word (or what it
    // says when the test's own patience, far beyond the print screen's, runs out).
    std::string imprimer(const std::string& id,
                         std::optional<presse::LimitesPresse> limites = std::nullopt,
                         std::chrono::seconds patience = 240s) {
        plateforme::poser_cible(plateforme::Cible::document(id));
        const auto essais =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(patience) /
                             plateforme::pause_mise_en_page);
        renderer->mount(ui::component(
            Fenetre, Branchement{pont.get(), &services, id + ".pdf", essais, limites}));
        std::string vu;
        (void)tourner_jusqu_a(
            [&] {
                const auto t =
                    page("const p = document.querySelector('.morvelin-impression > div > p');"
                         "return p ? p.textContent : '';");
                vu = t.is_string() ? t.get<std::string>() : "";
                return !vu.empty() && vu != "Mise en page…" && vu != "Impression…";
            },
            patience);
        return vu;
    }

    // The standard output of one of poppler's tools.
    std::string sortie_de(const std::string& outil, std::vector<std::string> arguments) {
        return essai::executer_programme(domicile.racine(), "/usr/bin/" + outil,
                                         std::move(arguments), {{"PATH=/usr/bin:/bin"}})
            .sortie;
    }

    std::vector<std::string> pages_du_pdf(const fs::path& pdf, int n) {
        std::vector<std::string> textes;
        for (int i = 1; i <= n; ++i)
            textes.push_back(sortie_de("pdftotext", {"-raw", "-f", std::to_string(i), "-l",
                                                     std::to_string(i), pdf.string(), "-"}));
        return textes;
    }

    int pages_de(const fs::path& pdf) {
        const auto infos = sortie_de("pdfinfo", {pdf.string()});
        std::smatch m;
        if (!std::regex_search(infos, m, std::regex(R"(Pages:\s+(\d+))")))
            return -1;
        return std::stoi(m[1]);
    }

    void verifier_lignes_partagees(const std::string& id, const json::Value& piece,
                                   const std::vector<LignePartagee>& partagees);

    fs::path telechargements;
    std::unique_ptr<essai::MaisonLancee> maison;
    plateforme::Services services = essai::services_essai();
};

class PresseGenereeParTaille : public PresseGeneree, public ::testing::WithParamInterface<int> {};

// Each line's mark (its reference, or the start of its label) in the piece's order, and the sheet
// its chunk of the cut prints it on: the cover is sheet 1.
struct Marques {
    std::vector<std::string> dans_l_ordre;
    std::map<std::string, int> feuille;
};

// The first sheet of each chunk of the report's cut: the cover is sheet 1, and a chunk whose line
// is shared out takes as many sheets as the report says.
std::vector<int> premieres_feuilles(const json::Value& rapport) {
    std::vector<int> feuilles(rapport["decoupage"].size(), 1);
    if (rapport.contains("partages"))
        for (const auto& p : rapport["partages"])
            feuilles.at(p["morceau"].get<std::size_t>()) = p["feuilles"].get<int>();
    std::vector<int> premieres;
    int feuille = 2;
    for (int n : feuilles) {
        premieres.push_back(feuille);
        feuille += n;
    }
    return premieres;
}

Marques marques_attendues(const json::Value& piece, const json::Value& decoupage,
                          std::vector<int> premieres = {}) {
    Marques m;
    std::map<std::string, std::string> marque_de;
    for (const auto& l : piece["lines"]) {
        const auto marque = l.contains("reference") ? l["reference"].get<std::string>().substr(0, 7)
                                                    : l["label"].get<std::string>().substr(0, 7);
        m.dans_l_ordre.push_back(marque);
        marque_de[l["id"].get<std::string>()] = marque;
    }
    for (std::size_t k = 0; k < decoupage.size(); ++k)
        for (const auto& id_ligne : decoupage[k])
            m.feuille[marque_de.at(id_ligne.get<std::string>())] =
                premieres.empty() ? static_cast<int>(k) + 2 : premieres.at(k);
    return m;
}

// The marks the pages show, in order, each checked to stand on the sheet expected of it.
std::vector<std::string> marques_vues(const std::vector<std::string>& pages, const Marques& m) {
    const std::regex motif(R"([RNT]-\d{5})");
    std::vector<std::string> vus;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::sregex_iterator it(pages[p].begin(), pages[p].end(), motif), fin; it != fin;
             ++it) {
            vus.push_back(it->str());
            const auto attendue = m.feuille.find(it->str());
            EXPECT_EQ(attendue == m.feuille.end() ? 0 : attendue->second, static_cast<int>(p) + 1)
                << it->str();
        }
    return vus;
}

TEST_P(PresseGenereeParTaille, ChaqueRangeeEntiereEtUneSeuleFois) {
    ORMELIS_EXIGER_MAISON(*maison);
    const std::string id = "GEN-" + std::to_string(GetParam());
    const auto pdf = telechargements / (id + ".pdf");
    // Two thousand lines take minutes on a loaded machine: patience to match.
    ASSERT_EQ(imprimer(id, std::nullopt, 900s), "PDF enregistré : " + pdf.string());

    // Settled, and the check in the page found every sheet whole.
    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], true);
    EXPECT_LE(rapport["passes"].get<int>(), 2) << "measured more than once per change";
    const auto morceaux = static_cast<int>(rapport["decoupage"].size());
    ASSERT_EQ(static_cast<int>(rapport["controle"].size()), morceaux);
    for (const auto& verdict : rapport["controle"])
        EXPECT_EQ(verdict["entiere"], true) << verdict;

    // A cover, one sheet per chunk, the terms: as many PDF pages as sheets.
    const auto feuilles = page("return document.querySelectorAll('.morvelin-page').length;");
    ASSERT_EQ(feuilles, morceaux + 2);
    ASSERT_EQ(pages_de(pdf), morceaux + 2);

    // Every heading, note and priced line once, in the piece's order, on the sheet of its chunk;
    // the closing blocks on the last content sheet only.
    const auto piece = piece_generee(GetParam(), static_cast<std::uint64_t>(GetParam()));
    const auto attendues = marques_attendues(piece, rapport["decoupage"]);
    const auto pages = pages_du_pdf(pdf, morceaux + 2);
    EXPECT_EQ(marques_vues(pages, attendues), attendues.dans_l_ordre);
    for (int p = 1; p <= morceaux + 2; ++p) {
        const bool derniere = p == morceaux + 1;
        EXPECT_EQ(pages[static_cast<std::size_t>(p - 1)].find("Montant T.T.C.") !=
                      std::string::npos,
                  derniere)
            << p;
    }

    // In the PDF itself, every line's mark lies inside the lines table's box (28 to 206 mm).
    const auto boites = sortie_de("pdftotext", {"-bbox", pdf.string(), "-"});
    const std::regex mot(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([RNT]-\d{5})</word>)re");
    int marques = 0;
    for (std::sregex_iterator it(boites.begin(), boites.end(), mot), fin; it != fin; ++it) {
        ++marques;
        const double haut = std::stod((*it)[1]) / 72 * 25.4;
        const double bas = std::stod((*it)[2]) / 72 * 25.4;
        EXPECT_GE(haut, 28) << (*it)[3];
        EXPECT_LE(bas, 206) << (*it)[3];
    }
    EXPECT_EQ(marques, static_cast<int>(attendues.dans_l_ordre.size()));
}

INSTANTIATE_TEST_SUITE_P(Tailles, PresseGenereeParTaille, ::testing::Values(50, 500, 2000),
                         [](const auto& taille) {
                             return std::to_string(taille.param) + "Lignes";
                         });

// The whole text of a PDF, its pages apart.
std::vector<std::string> pages_du_texte(const std::string& texte) {
    std::vector<std::string> pages;
    std::size_t debut = 0;
    for (std::size_t fin; (fin = texte.find('\f', debut)) != std::string::npos; debut = fin + 1)
        pages.push_back(texte.substr(debut, fin - debut));
    return pages;
}

// A piece of 5,000 lines, ten times the largest paper of the trade, prints whole: every heading,
// note and priced line once, in order, on the sheet of its chunk. The test's patience is generous;
// what it checks is the content.
TEST_F(PresseGeneree, CinqMilleLignesChacuneUneFois) {
    ORMELIS_EXIGER_MAISON(*maison);
    const auto pdf = telechargements / "GEN-5000.pdf";
    ASSERT_EQ(imprimer("GEN-5000", std::nullopt, 900s), "PDF enregistré : " + pdf.string());

    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], true);
    const auto morceaux = static_cast<int>(rapport["decoupage"].size());
    for (const auto& verdict : rapport["controle"])
        EXPECT_EQ(verdict["entiere"], true) << verdict;

    const auto piece = piece_generee(5000, 5000);
    ASSERT_EQ(piece["lines"].size(), 5000u);
    const auto attendues = marques_attendues(piece, rapport["decoupage"]);
    EXPECT_EQ(attendues.feuille.size(), attendues.dans_l_ordre.size())
        << "a line missing from the cut";

    // A cover, one sheet per chunk, the terms.
    ASSERT_EQ(pages_de(pdf), morceaux + 2);
    const auto pages = pages_du_texte(sortie_de("pdftotext", {"-raw", pdf.string(), "-"}));
    ASSERT_EQ(static_cast<int>(pages.size()), morceaux + 2);
    EXPECT_EQ(marques_vues(pages, attendues), attendues.dans_l_ordre);
}

// The first cut's heights are wrong by a row or more on some sheets (references that wrap, which
// the copies of the sample's row do not): the sheets of that cut measure otherwise, one corrective
// pass cuts again from their own heights, and the sheets printed are checked whole, every line
// once, in order, on the sheet of its chunk.
TEST_F(PresseGeneree, UnePremiereDecoupeFausseEstCorrigee) {
    ORMELIS_EXIGER_MAISON(*maison);
    const auto pdf = telechargements / "REFERENCES.pdf";
    ASSERT_EQ(imprimer("REFERENCES"), "PDF enregistré : " + pdf.string());

    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], true);
    // The sample, the first cut, the corrective pass.
    EXPECT_EQ(rapport["passes"], 2) << "no corrective pass, or more than one";
    const auto morceaux = static_cast<int>(rapport["decoupage"].size());
    ASSERT_EQ(static_cast<int>(rapport["controle"].size()), morceaux);
    for (const auto& verdict : rapport["controle"])
        EXPECT_EQ(verdict["entiere"], true) << verdict;

    ASSERT_EQ(pages_de(pdf), morceaux + 2);
    // Each line's mark is its reference's number.
    auto piece = piece_aux_longues_references();
    for (auto& l : piece["lines"])
        if (l.contains("reference"))
            l["reference"] = l["reference"].get<std::string>().substr(0, 7);
    const auto attendues = marques_attendues(piece, rapport["decoupage"]);
    EXPECT_EQ(attendues.feuille.size(), attendues.dans_l_ordre.size());
    EXPECT_EQ(marques_vues(pages_du_pdf(pdf, morceaux + 2), attendues), attendues.dans_l_ordre);
}

// What a print of a piece with lines taller than a sheet must show: settled, every sheet whole, a
// sheet per chunk and as many more as each shared line takes; every mark once, in order, on the
// first sheet of its chunk; each shared line's words once in the whole PDF, in order, on its own
// sheets only, each of which shows the table's head; every word of them inside the lines table's
// box; the folios of the whole PDF; the closing blocks on the last content sheet only.
void PresseGeneree::verifier_lignes_partagees(const std::string& id, const json::Value& piece,
                                              const std::vector<LignePartagee>& partagees) {
    const auto pdf = telechargements / (id + ".pdf");
    ASSERT_EQ(imprimer(id), "PDF enregistré : " + pdf.string());
    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], true);
    EXPECT_FALSE(rapport.contains("refus"));
    for (const auto& verdict : rapport["controle"])
        EXPECT_EQ(verdict["entiere"], true) << verdict;
    ASSERT_TRUE(rapport.contains("partages")) << rapport;
    ASSERT_EQ(rapport["partages"].size(), partagees.size()) << rapport["partages"];

    const auto premieres = premieres_feuilles(rapport);
    int feuilles = 2;
    for (const auto& p : rapport["partages"])
        feuilles += p["feuilles"].get<int>() - 1;
    feuilles += static_cast<int>(rapport["decoupage"].size());
    ASSERT_EQ(pages_de(pdf), feuilles);
    ASSERT_EQ(page("return document.querySelectorAll('.morvelin-page').length;"), feuilles);
    EXPECT_EQ(static_cast<int>(rapport["controle"].size()), feuilles - 2);

    const auto pages = pages_du_pdf(pdf, feuilles);
    const auto attendues = marques_attendues(piece, rapport["decoupage"], premieres);
    EXPECT_EQ(attendues.feuille.size(), attendues.dans_l_ordre.size());
    EXPECT_EQ(marques_vues(pages, attendues), attendues.dans_l_ordre);

    // Every word of the PDF, with its sheet, in reading order.
    std::multimap<std::string, std::pair<int, int>> ou; // word → (sheet, rank)
    int rang = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::istringstream flux(pages[p]);
        for (std::string mot; flux >> mot;)
            ou.emplace(mot, std::pair(static_cast<int>(p) + 1, rang++));
    }
    for (std::size_t n = 0; n < partagees.size(); ++n) {
        const auto& attendue = partagees[n];
        SCOPED_TRACE(attendue.id);
        const auto& partage = rapport["partages"][n];
        EXPECT_EQ(partage["ligne"], attendue.id);
        const int premiere = premieres.at(partage["morceau"].get<std::size_t>());
        const int derniere = premiere + partage["feuilles"].get<int>() - 1;
        EXPECT_GE(derniere, premiere + 1) << "not shared out";
        int avant = -1;
        std::size_t perdus = 0;
        for (const auto& mot : attendue.mots) {
            const auto [debut, fin] = ou.equal_range(mot);
            if (std::distance(debut, fin) != 1) {
                if (++perdus <= 5)
                    ADD_FAILURE() << mot << " found " << std::distance(debut, fin) << " times";
                continue;
            }
            const auto [feuille, r] = debut->second;
            EXPECT_TRUE(feuille >= premiere && feuille <= derniere) << mot << " on " << feuille;
            EXPECT_GT(r, avant) << mot << " out of order";
            avant = r;
        }
        EXPECT_EQ(perdus, 0u);
        // Each of its sheets shows the table's head, and says that it continues the detail but
        // the first sheet of lines (sheet 2, after the cover), where the line may start under
        // the lines above it.
        for (int f = premiere; f <= derniere; ++f) {
            const auto& texte = pages[static_cast<std::size_t>(f - 1)];
            EXPECT_NE(texte.find("Réf. Désignation Qté Unité P.U. HT TVA Montant HT"),
                      std::string::npos)
                << "no table head on sheet " << f;
            EXPECT_EQ(texte.find("Suite du détail des travaux") != std::string::npos, f > 2) << f;
        }
    }

    // In the PDF itself, every word of the shared lines lies inside the lines table's box (28 to
    // 206 mm): nothing drawn past its sheet's edge.
    std::set<std::string> des_lignes;
    for (const auto& l : partagees)
        des_lignes.insert(l.mots.begin(), l.mots.end());
    const auto boites = sortie_de("pdftotext", {"-bbox", pdf.string(), "-"});
    const std::regex mot(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
    std::size_t dans_la_boite = 0;
    for (std::sregex_iterator it(boites.begin(), boites.end(), mot), fin; it != fin; ++it) {
        if (!des_lignes.contains((*it)[3].str()))
            continue;
        ++dans_la_boite;
        const double haut = std::stod((*it)[1]) / 72 * 25.4;
        const double bas = std::stod((*it)[2]) / 72 * 25.4;
        EXPECT_GE(haut, 28) << (*it)[3];
        EXPECT_LE(bas, 206) << (*it)[3];
    }
    EXPECT_EQ(dans_la_boite, des_lignes.size());

    // The folios count every sheet; the closing blocks close the last content sheet only.
    for (int p = 1; p <= feuilles; ++p) {
        const auto& texte = pages[static_cast<std::size_t>(p - 1)];
        EXPECT_NE(texte.find(fmt::format("{} / {}", p, feuilles)), std::string::npos) << p;
        if (p > 1) {
            EXPECT_EQ(texte.find("Montant T.T.C.") != std::string::npos, p == feuilles - 1) << p;
        }
    }
}

// A 50-line quote whose one note of 2,500 words is taller than a sheet: it used to make the whole
// piece unprintable (its sheet refused by the check, and the print screen waiting out its limit).
// The note goes on as many sheets as it needs, cut between its text lines, the lines around it
// whole on theirs.
TEST_F(PresseGeneree, UneNotePlusHauteQuUneFeuilleSImprimeSurPlusieurs) {
    ORMELIS_EXIGER_MAISON(*maison);
    verifier_lignes_partagees("NOTE-2500", piece_a_la_longue_note(2500),
                              {{"note-longue", mots_numerotes('N', 2500)}});
}

// A designation of 1,800 words and a note of 6,000, each over several sheets: the designation's
// reference and amounts on its first sheet, its text going on alone.
TEST_F(PresseGeneree, DeuxLignesPlusHautesQueLeursFeuilles) {
    ORMELIS_EXIGER_MAISON(*maison);
    verifier_lignes_partagees(
        "LIGNES-HAUTES", piece_aux_lignes_plus_hautes(),
        {{"l1", mots_numerotes('D', 1800)}, {"note-longue", mots_numerotes('N', 6000)}});
}

// The same note just under a sheet's room prints as any line does: whole, on one sheet, in the
// passes of an ordinary piece.
TEST_F(PresseGeneree, UneNoteJusteSousUneFeuilleSImprimeEntiere) {
    ORMELIS_EXIGER_MAISON(*maison);
    const auto pdf = telechargements / "NOTE-JUSTE.pdf";
    ASSERT_EQ(imprimer("NOTE-JUSTE"), "PDF enregistré : " + pdf.string());
    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], true);
    EXPECT_LE(rapport["passes"].get<int>(), 2);
    EXPECT_FALSE(rapport.contains("partages")) << rapport["partages"];
    // Just under: the note takes most of its sheet's room.
    const double note = rapport["hauteurs"]["note-longue"].get<double>();
    const double place = rapport["budget"]["otherPagesMaxHeight"].get<double>();
    EXPECT_LE(note, place);
    EXPECT_GE(note, 0.8 * place) << "no longer just under a sheet: make the note longer";

    const auto morceaux = static_cast<int>(rapport["decoupage"].size());
    ASSERT_EQ(pages_de(pdf), morceaux + 2);
    const auto pages = pages_du_pdf(pdf, morceaux + 2);
    const auto piece = piece_a_la_longue_note(mots_juste_sous_une_feuille);
    const auto attendues = marques_attendues(piece, rapport["decoupage"]);
    EXPECT_EQ(marques_vues(pages, attendues), attendues.dans_l_ordre);
    // Its words on one sheet, once, in order.
    const auto feuille = static_cast<std::size_t>(attendues.feuille.at("N-90000") - 1);
    std::size_t position = 0;
    for (const auto& mot : mots_numerotes('N', mots_juste_sous_une_feuille)) {
        const auto trouve = pages[feuille].find(mot, position);
        ASSERT_NE(trouve, std::string::npos) << mot;
        position = trouve + mot.size();
    }
}

// Past one of the press's limits (here made small), nothing is printed; the view and the status
// say why, and nothing of a layout. Within them the same piece prints (above).
TEST_F(PresseGeneree, UneLimiteAtteinteNImprimeRien) {
    ORMELIS_EXIGER_MAISON(*maison);
    struct Cas {
        const char* nom;
        presse::LimitesPresse limites;
        const char* raison;
    };
    const Cas cas[] = {
        {"lignes", {.lignes = 49}, "cette pièce compte 50 lignes"},
        {"memoire", {.memoire = 1024 * 1024}, "la mise en page de cette pièce occupe "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto statut = imprimer("GEN-50", c.limites);
        EXPECT_TRUE(statut.starts_with(c.raison)) << statut;
        EXPECT_FALSE(fs::exists(telechargements / "GEN-50.pdf"));
        EXPECT_EQ(page("return window.__ormelis.converge;"), false);
        const auto panne = page("return document.querySelector('.morvelin-panne')?.textContent;");
        EXPECT_EQ(panne, std::string(plateforme::prefixe_panne_rotative) + statut);
        EXPECT_EQ(page("return document.querySelectorAll('.morvelin-page').length;"), 0);
        renderer->unmount();
        laisser_passer();
    }
}

// A row taller than a whole page's room by a cell that does not break between sheets (a
// reference): no page can hold it whole, so no PDF is written and the status says so, naming the
// line, its column and why, within the print screen's limit (not "la mise en page ne s'est jamais
// conclue").
TEST_F(PresseGeneree, UneRangeePlusHauteQueLaPageNImprimeRien) {
    ORMELIS_EXIGER_MAISON(*maison);
    const auto statut = imprimer("IMPOSSIBLE");
    const auto piece = essai::piece_de(json::write_compact(piece_impossible()));
    const auto l1 = static_cast<std::size_t>(
        std::ranges::find_if(piece.lines, [](const auto& l) { return l.id == "l1"; }) -
        piece.lines.begin());
    // The screen's own sentence first, then the line to mend, as a sentence of its own.
    auto nom = presse::nom_de_ligne(piece.lines, l1);
    nom.front() = 'L';
    EXPECT_TRUE(statut.starts_with(std::string(plateforme::pas_converge) + " " + nom +
                                   " ne tient pas sur sa feuille : elle en dépasse de "))
        << statut;
    EXPECT_TRUE(statut.ends_with(", et seul son texte se partage entre des feuilles, or c'est sa "
                                 "colonne « Réf. » qui la rend si haute."))
        << statut;
    EXPECT_FALSE(fs::exists(telechargements / "IMPOSSIBLE.pdf"));
    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], false);
    EXPECT_EQ(rapport["refus"], statut);
    // The sheet of that line is the one the check found cut.
    bool coupee = false;
    for (const auto& verdict : rapport["controle"])
        coupee = coupee || (verdict["entiere"] == false && verdict["ligne"] == "l1");
    EXPECT_TRUE(coupee) << rapport["controle"];
}

// Every block of every sheet of the stand-in's samples holds its content: nothing reaches out of
// its element's box.
TEST_F(PresseGeneree, LesPapiersDeLaMaisonSansBlocCoupe) {
    ORMELIS_EXIGER_MAISON(*maison);
    for (const std::string id : {"DEV-2025-0142", "FAC-2025-0318", "AV-2025-0021"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(imprimer(id), "PDF enregistré : " + (telechargements / (id + ".pdf")).string());
        const auto coupes = page(R"(
            const coupes = [];
            document.querySelectorAll('.page-preview').forEach((feuille, i) => {
              feuille.querySelectorAll('[data-element-type]').forEach((boite) => {
                const b = boite.getBoundingClientRect();
                for (const e of boite.querySelectorAll('*')) {
                  const r = e.getBoundingClientRect();
                  if (r.height > 0 && r.bottom > b.bottom + 0.01) {
                    coupes.push([i + 1, boite.getAttribute('data-element-type'),
                                 e.textContent.slice(0, 40), r.bottom - b.bottom]);
                    break;
                  }
                }
              });
            });
            return coupes;)");
        EXPECT_EQ(coupes, json::Value::array()) << coupes;
        EXPECT_EQ(page("return window.__ormelis.converge;"), true);
        renderer->unmount();
        laisser_passer();
    }
}

// The text of a PDF without its blanks: a word broken over lines of its cell reads whole again.
std::string sans_blancs(std::string_view texte) {
    std::string t;
    for (char c : texte)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r' && c != '\t')
            t += c;
    return t;
}

// One word of the PDF as poppler boxes it, in millimetres, with its sheet.
struct MotPlace {
    int feuille = 0;
    double gauche = 0, haut = 0, droite = 0, bas = 0;
    std::string texte;
};

std::vector<MotPlace> mots_places(const std::string& boites) {
    std::vector<MotPlace> mots;
    const std::regex mot(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    const auto mm = [](const std::ssub_match& pt) { return std::stod(pt.str()) / 72 * 25.4; };
    int feuille = 0;
    std::size_t debut = 0;
    for (std::size_t page; (page = boites.find("<page ", debut)) != std::string::npos;) {
        ++feuille;
        const auto fin = boites.find("</page>", page);
        const auto bloc = boites.substr(page, fin - page);
        for (std::sregex_iterator it(bloc.begin(), bloc.end(), mot), n; it != n; ++it)
            mots.push_back(
                {feuille, mm((*it)[1]), mm((*it)[2]), mm((*it)[3]), mm((*it)[4]), (*it)[5].str()});
        debut = fin;
    }
    return mots;
}

// No two words of one printed line of the lines tables (28 to 206 mm down the sheet) over each
// other, and none past the table's right edge (198 mm): a word too wide for its cell runs over
// its neighbours or off the sheet.
void verifier_mots_a_leur_place(const std::vector<MotPlace>& mots) {
    std::vector<const MotPlace*> du_tableau;
    for (const auto& m : mots)
        if (m.haut >= 28 && m.bas <= 206)
            du_tableau.push_back(&m);
    ASSERT_FALSE(du_tableau.empty());
    std::size_t fautes = 0;
    for (std::size_t a = 0; a < du_tableau.size(); ++a) {
        const auto& x = *du_tableau[a];
        if (x.droite > 198.5 && ++fautes <= 10)
            ADD_FAILURE() << x.texte << " past the table's edge on sheet " << x.feuille << " at "
                          << x.droite << " mm";
        for (std::size_t b = a + 1; b < du_tableau.size(); ++b) {
            const auto& y = *du_tableau[b];
            if (y.feuille != x.feuille)
                break;
            // On one printed line: their heights overlap by more than half the smaller one.
            const double vertical = std::min(x.bas, y.bas) - std::max(x.haut, y.haut);
            if (!(vertical > 0.5 * std::min(x.bas - x.haut, y.bas - y.haut)))
                continue;
            const double horizontal = std::min(x.droite, y.droite) - std::max(x.gauche, y.gauche);
            if (horizontal > 0.1 && ++fautes <= 10)
                ADD_FAILURE() << x.texte << " over " << y.texte << " on sheet " << x.feuille
                              << " by " << horizontal << " mm";
        }
    }
    EXPECT_EQ(fautes, 0u);
}

// Words wider than their cell break inside it, in print: a supplier's link in a designation, a
// link with underscores and a word of 3,000 characters in notes, a reference of 36 characters.
// Each is printed once, whole and in order, inside the table, over no other word; the lines
// around them print as they are. In the same session, a heading above a note taller than a sheet
// stands on the note's first sheet, and a short quote whose note once changed its indent with
// its sheet prints every word once.
TEST_F(PresseGeneree, ChaqueMotSurLePapierUneFoisEtDansSaCase) {
    ORMELIS_EXIGER_MAISON(*maison);
    {
        SCOPED_TRACE("MOTS-LONGS");
        const auto pdf = telechargements / "MOTS-LONGS.pdf";
        ASSERT_EQ(imprimer("MOTS-LONGS"), "PDF enregistré : " + pdf.string());
        const auto rapport = page("return window.__ormelis;");
        EXPECT_EQ(rapport["converge"], true);
        for (const auto& verdict : rapport["controle"])
            EXPECT_EQ(verdict["entiere"], true) << verdict;

        const auto texte = sans_blancs(sortie_de("pdftotext", {"-raw", pdf.string(), "-"}));
        const auto m = mots_longs();
        for (const auto& mot : {"Voir" + m.lien_designation, m.lien_note, m.mot_note, m.reference})
            EXPECT_EQ(essai::occurrences(texte, mot), 1u) << mot.substr(0, 60);
        // The lines around them as they are: every other reference and text once.
        const auto piece = devis_aux_mots_longs();
        for (const auto& l : piece["lines"]) {
            const auto id = l["id"].get<std::string>();
            if (id == "l-001" || id == "l-002" || id == "l-012" || id == "note-mot-long")
                continue;
            if (l.contains("reference")) {
                EXPECT_GE(essai::occurrences(texte, l["reference"].get<std::string>()), 1u) << id;
            }
            EXPECT_GE(essai::occurrences(texte, sans_blancs(l["label"].get<std::string>())), 1u)
                << id;
        }
        // INS-01's reference and amounts stand beside its link, over none of it (below).
        EXPECT_EQ(essai::occurrences(texte, "INS-01"), 1u);
        verifier_mots_a_leur_place(
            mots_places(sortie_de("pdftotext", {"-bbox", pdf.string(), "-"})));
        renderer->unmount();
        laisser_passer();
    }
    {
        SCOPED_TRACE("TITRE-NOTE");
        verifier_lignes_partagees("TITRE-NOTE", piece_au_titre_sur_la_note(),
                                  {{"note-longue", mots_numerotes('N', 2500)}});
        // The heading and the note's first part share their chunk; no chunk ends on a heading
        // but the last, whose heading (s11) is the piece's last line, with nothing to go with.
        const auto rapport = page("return window.__ormelis;");
        const auto& morceaux = rapport["decoupage"];
        bool ensemble = false;
        for (std::size_t k = 0; k < morceaux.size(); ++k) {
            const auto& morceau = morceaux[k];
            ASSERT_FALSE(morceau.empty());
            const auto derniere = morceau.back().get<std::string>();
            if (k + 1 < morceaux.size()) {
                EXPECT_FALSE(derniere == "titre-note" ||
                             std::regex_match(derniere, std::regex("s\\d+")))
                    << "a heading alone at the foot of a sheet: " << morceau;
            }
            ensemble = ensemble || (morceau.size() >= 2 && morceau.back() == "note-longue" &&
                                    morceau[morceau.size() - 2] == "titre-note");
        }
        EXPECT_TRUE(ensemble) << rapport["decoupage"];
        renderer->unmount();
        laisser_passer();
    }
    {
        SCOPED_TRACE("NEUF-LIGNES");
        const auto pdf = telechargements / "NEUF-LIGNES.pdf";
        ASSERT_EQ(imprimer("NEUF-LIGNES"), "PDF enregistré : " + pdf.string());
        const auto rapport = page("return window.__ormelis;");
        EXPECT_EQ(rapport["converge"], true);
        // The note starts the second sheet of lines: the piece still puts it where its indent
        // decides between the two.
        EXPECT_EQ(rapport["decoupage"],
                  json::parse(R"([["s-neuf","p1","p2","p3","p4"],["note-neuf","p5","p6","p7"]])")
                      .value());
        const auto texte = sortie_de("pdftotext", {"-raw", pdf.string(), "-"});
        std::istringstream flux(texte);
        std::vector<std::string> vus;
        for (std::string mot; flux >> mot;)
            if (std::regex_search(mot, std::regex("[DW]\\d{4}$")) || mot.starts_with("R-0000") ||
                mot.starts_with("T-0000") || mot.starts_with("N-0000"))
                vus.push_back(mot);
        std::vector<std::string> attendus = {"T-00001"};
        const auto designations = mots_numerotes('D', 200);
        auto designation = designations.begin();
        for (int n = 1; n <= 4; ++n) {
            attendus.push_back(fmt::format("R-0000{}", n));
            attendus.insert(attendus.end(), designation,
                            designation + mots_des_designations[n - 1]);
            designation += mots_des_designations[n - 1];
        }
        attendus.emplace_back("N-00001");
        for (auto& mot : mots_numerotes('W', 152))
            attendus.push_back(mot);
        for (int n = 5; n <= 7; ++n)
            attendus.push_back(fmt::format("R-0000{}", n));
        EXPECT_EQ(vus, attendus);
    }
}

// A note taller than a sheet right under its headings starts under them at the foot of INS-04's
// sheet, and its first part fills that sheet: its last line there stands within one text line of
// where the note's last line stands on its next sheet, which it fills. With two headings, one and
// three; every word of the note once, in order, on the note's own sheets.
TEST_F(PresseGeneree, UneNoteSousSesTitresRemplitLaFeuilleOuIlsSeTiennent) {
    ORMELIS_EXIGER_MAISON(*maison);
    const std::vector<std::vector<std::string>> titres = {
        {"s-02-1"}, {"s-02", "s-02-1"}, {"s-02", "s-02-1", "s-02-1-1"}};
    const std::vector<std::vector<std::string>> textes = {
        {"Cuisine"},
        {"Démolition et dépose", "Cuisine"},
        {"Démolition et dépose", "Cuisine", "Meubles et plan de travail"}};
    const auto mots = mots_numerotes('N', 2500);
    for (std::size_t n = 0; n < titres.size(); ++n) {
        const std::string id = "NOTE-SOUS-" + std::to_string(n + 1);
        SCOPED_TRACE(id);
        const auto pdf = telechargements / (id + ".pdf");
        ASSERT_EQ(imprimer(id), "PDF enregistré : " + pdf.string());
        const auto rapport = page("return window.__ormelis;");
        EXPECT_EQ(rapport["converge"], true);
        for (const auto& verdict : rapport["controle"])
            EXPECT_EQ(verdict["entiere"], true) << verdict;
        // INS-04's sheet, the first of lines, ends with the headings and the note's first part.
        json::Value premier = json::parse(R"(["s-01","l-001","l-002","l-003","l-004"])").value();
        for (const auto& t : titres[n])
            premier.push_back(t);
        premier.push_back("note-longue");
        ASSERT_FALSE(rapport["decoupage"].empty());
        EXPECT_EQ(rapport["decoupage"][0], premier);
        ASSERT_EQ(rapport["partages"].size(), 1u) << rapport;
        EXPECT_EQ(rapport["partages"][0]["morceau"], 0);
        const int feuilles_note = rapport["partages"][0]["feuilles"].get<int>();
        ASSERT_GE(feuilles_note, 3);

        const auto pages = pages_du_pdf(pdf, pages_de(pdf));
        ASSERT_GE(pages.size(), 4u);
        for (const auto& t : textes[n])
            EXPECT_NE(pages[1].find(t), std::string::npos) << t;
        EXPECT_NE(pages[1].find("INS-04"), std::string::npos);
        EXPECT_NE(pages[1].find("N-90000"), std::string::npos);
        // Every word of the note once, in order, on its three sheets or more.
        std::string tout;
        for (const auto& p : pages)
            tout += p;
        std::size_t position = 0;
        for (const auto& mot : mots) {
            EXPECT_EQ(essai::occurrences(tout, mot), 1u) << mot;
            const auto trouve = tout.find(mot, position);
            ASSERT_NE(trouve, std::string::npos) << mot << " out of order";
            position = trouve + mot.size();
        }

        // The foot of the note on its first two sheets (2 and 3), and the step of its lines.
        std::map<int, std::set<double>> hauts;
        std::map<int, double> bas;
        const std::set<std::string> de_la_note(mots.begin(), mots.end());
        for (const auto& m : mots_places(sortie_de("pdftotext", {"-bbox", pdf.string(), "-"}))) {
            if (!de_la_note.contains(m.texte))
                continue;
            hauts[m.feuille].insert(m.haut);
            bas[m.feuille] = std::max(bas[m.feuille], m.bas);
        }
        ASSERT_TRUE(hauts.contains(2) && hauts.contains(3));
        double pas = 1e9;
        for (auto it = std::next(hauts[3].begin()); it != hauts[3].end(); ++it)
            pas = std::min(pas, *it - *std::prev(it));
        ASSERT_GT(pas, 1.0);
        EXPECT_LT(bas[3] - bas[2], pas)
            << "the note's first sheet ends " << bas[3] - bas[2]
            << " mm above the next one, whose lines are " << pas << " mm apart";
        renderer->unmount();
        laisser_passer();
    }
}

// A cell of 200,000 characters without a blank (a reference, a unit) makes a row no sheet holds,
// and only a line's text is shared out: the print is refused by the first pass that lays the row
// out on its sheet, naming its line and its column, and nothing is printed.
TEST_F(PresseGeneree, UneCaseEnormeEstRefuseeAussitotEnNommantSaColonne) {
    ORMELIS_EXIGER_MAISON(*maison);
    const std::pair<std::string, std::string> cas[] = {{"REFERENCE-ENORME", "Réf."},
                                                       {"UNITE-ENORME", "Unité"}};
    for (const auto& [id, colonne] : cas) {
        SCOPED_TRACE(id);
        const auto statut = imprimer(id);
        EXPECT_TRUE(statut.starts_with(std::string(plateforme::pas_converge) +
                                       " La ligne 5 (« Nettoyage de fin de chantier, vitrerie… ») "
                                       "ne tient pas sur sa feuille : elle en dépasse de "))
            << statut;
        EXPECT_TRUE(statut.ends_with(", et seul son texte se partage entre des feuilles, or c'est "
                                     "sa colonne « " +
                                     colonne + " » qui la rend si haute."))
            << statut;
        EXPECT_FALSE(fs::exists(telechargements / (id + ".pdf")));
        const auto rapport = page("return window.__ormelis;");
        EXPECT_EQ(rapport["converge"], false);
        EXPECT_EQ(rapport["refus"], statut);
        // The sample's sheets, then the first cut's, where the row stands: no pass more.
        EXPECT_LE(rapport["passes"].get<int>(), 1);
        renderer->unmount();
        laisser_passer();
    }
}

// The text and the sheets of a piece printed before words could break inside their cell, kept in
// web/tests/donnees/avant: a piece without long words or lines taller than a sheet prints the
// same. ORMELIS_ESSAI_ECRIRE_AVANT=1 writes them again from the build under test.
TEST_F(PresseGeneree, SansMotLongNiLigneHauteLeMemePdfQuAvant) {
    ORMELIS_EXIGER_MAISON(*maison);
    const auto avant = fs::path(ORMELIS_WEB_ASSETS).parent_path() / "tests" / "donnees" / "avant";
    const char* ecrire = std::getenv("ORMELIS_ESSAI_ECRIRE_AVANT");
    for (const std::string id : {"DEV-2025-0142", "FAC-2025-0318", "AV-2025-0021"}) {
        SCOPED_TRACE(id);
        const auto pdf = telechargements / (id + ".pdf");
        ASSERT_EQ(imprimer(id), "PDF enregistré : " + pdf.string());
        const auto vu = fmt::format("{} feuilles\n{}", pages_de(pdf),
                                    sortie_de("pdftotext", {"-raw", pdf.string(), "-"}));
        const auto fichier = avant / (id + ".txt");
        if (ecrire != nullptr && std::string_view(ecrire) == "1") {
            fs::create_directories(avant);
            std::ofstream(fichier, std::ios::binary) << vu;
        } else {
            EXPECT_EQ(vu, essai::contenu_fichier(fichier));
        }
        renderer->unmount();
        laisser_passer();
    }
}

} // namespace
} // namespace ormelis
