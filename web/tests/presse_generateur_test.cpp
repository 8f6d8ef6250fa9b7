// The print press on generated pieces, in headless Chromium against the household stand-in: pieces
// of 50, 500 and 2,000 lines (designations of one to five lines, long words, headings three deep
// and in a row, notes, lines without a price) print with every row whole, checked in the page and
// in the PDF; a piece that no page can hold prints nothing and says why; the stand-in's own
// samples print without a cut block.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "essai_piece_generee.hpp"
#include "essai_programme.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/limites.hpp"
#include "racine.hpp"
#include "vue/pont.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <cstdint>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view jeton_du_generateur = "jeton-du-generateur";

using essai::donnees_de_la_maison;
using essai::Hasard;
using essai::piece_generee;
using essai::texte;

// Its first priced line taller than any page: a designation of some 150 lines.
json::Value piece_impossible() {
    auto piece = piece_generee(12, 7);
    Hasard h(11);
    for (auto& l : piece["lines"])
        if (l.contains("reference")) {
            l["label"] = texte(h, 150, false);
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

Marques marques_attendues(const json::Value& piece, const json::Value& decoupage) {
    Marques m;
    std::map<std::string, std::string> marque_de;
    for (const auto& l : piece["lines"]) {
        const auto marque = l.contains("reference") ? l["reference"].get<std::string>()
                                                    : l["label"].get<std::string>().substr(0, 7);
        m.dans_l_ordre.push_back(marque);
        marque_de[l["id"].get<std::string>()] = marque;
    }
    for (std::size_t k = 0; k < decoupage.size(); ++k)
        for (const auto& id_ligne : decoupage[k])
            m.feuille[marque_de.at(id_ligne.get<std::string>())] = static_cast<int>(k) + 2;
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

// A row taller than a whole page's room: no page can hold it whole, so no PDF is written and the
// status says so, within the print screen's limit (not "la mise en page ne s'est jamais conclue").
TEST_F(PresseGeneree, UneRangeePlusHauteQueLaPageNImprimeRien) {
    ORMELIS_EXIGER_MAISON(*maison);
    EXPECT_EQ(imprimer("IMPOSSIBLE"), plateforme::pas_converge);
    EXPECT_FALSE(fs::exists(telechargements / "IMPOSSIBLE.pdf"));
    const auto rapport = page("return window.__ormelis;");
    EXPECT_EQ(rapport["converge"], false);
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

} // namespace
} // namespace ormelis
