// The real program prints the demonstration quote in its native-print self-test, against the
// household stand-in, in headless Chromium: the verdict, the exit code, and a PDF whose sheets are
// the cut the print view reported.
#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "essai_piece_generee.hpp"
#include "essai_presse.hpp"
#include "essai_programme.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/refus.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Text with every run of blanks (no-break spaces included) made one space, none at the ends.
std::string normaliser(std::string_view t) {
    std::string s;
    s.reserve(t.size());
    bool blanc = false;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t n = 0;
        if (std::isspace(static_cast<unsigned char>(t[i])))
            n = 1;
        else if (t.substr(i, 2) == "\u00a0")
            n = 2;
        else if (t.substr(i, 3) == "\u202f")
            n = 3;
        if (n > 0) {
            blanc = true;
            i += n;
            continue;
        }
        if (blanc && !s.empty())
            s.push_back(' ');
        blanc = false;
        s.push_back(t[i++]);
    }
    return s;
}

class ProgrammeImpression : public ::testing::Test {
protected:
    void SetUp() override {
        telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Téléchargements");
    }

    std::vector<std::string> environnement(const std::string& origine) const {
        std::vector<std::string> e = domicile.environnement();
        e.insert(e.end(), {
                              "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH")
                                                                        : "/usr/bin:/bin"),
                              "ORMELIS_ORIGINE=" + origine,
                              "ORMELIS_MAISON=" + origine,
                              "ORMELIS_PREUVE_IMPRESSION=1",
                              "ORMELIS_DUMP_PAGINATION=1",
                          });
        if (const char* chromium = std::getenv("ORMELIS_CHROMIUM"))
            e.push_back(std::string("ORMELIS_CHROMIUM=") + chromium);
        return e;
    }

    std::vector<std::string> pages_du_pdf(const fs::path& pdf, int pages) {
        std::vector<std::string> textes;
        for (int i = 1; i <= pages; ++i) {
            // -raw keeps each cell's text together, in the order it was drawn.
            const auto t = essai::executer_programme(
                domicile.racine(), "/usr/bin/pdftotext",
                {"-raw", "-f", std::to_string(i), "-l", std::to_string(i), pdf.string(), "-"},
                {{"PATH=/usr/bin:/bin"}});
            EXPECT_EQ(t.code, 0) << t.erreur;
            textes.push_back(normaliser(t.sortie));
        }
        return textes;
    }

    // The test checks that the program leaves the home's temporary folder empty: its own
    // helpers keep theirs elsewhere.
    essai::DomicileTemporaire domicile{essai::Temporaires::Inchanges};
    fs::path telechargements;
};

#ifdef ORMELIS_BINARY
// With a TMPDIR of 200 characters: under it, the browser could not make its sockets (their paths
// hold 107 bytes at most), and the program ended with exit code 0 before it opened. It keeps its
// browser in the runtime folder instead.
TEST_F(ProgrammeImpression, LaPreuveImprimeLeDevisDeDemonstration) {
    essai::MaisonLancee maison;
    ORMELIS_EXIGER_MAISON(maison);
    const auto tmpdir_long =
        domicile.racine() / std::string(199 - domicile.racine().native().size(), 't');
    ASSERT_EQ(tmpdir_long.native().size(), 200u);
    fs::create_directory(tmpdir_long);
    auto e = environnement(maison.origine());
    std::ranges::replace_if(
        e, [](const std::string& v) { return v.starts_with("TMPDIR="); },
        "TMPDIR=" + tmpdir_long.string());
    const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {}, e);
    const auto pdf = telechargements / "preuve-impression-native.pdf";
    ASSERT_EQ(r.code, 0) << r.erreur;

    // Three lines: the report, the environment, the verdict.
    std::vector<std::string> lignes;
    std::istringstream flux(r.erreur);
    for (std::string l; std::getline(flux, l);)
        lignes.push_back(l);
    ASSERT_EQ(lignes.size(), 3u) << r.erreur;
    EXPECT_EQ(lignes[2], "[preuve-impression] OK : " + pdf.string());
    ASSERT_TRUE(lignes[0].starts_with("[ormelis-pagination] ")) << lignes[0];
    const auto rapport = json::parse(lignes[0].substr(21));
    ASSERT_TRUE(rapport) << lignes[0];
    EXPECT_EQ((*rapport)["converge"], true);
    EXPECT_LE((*rapport)["passes"].get<int>(), 3) << lignes[0];
    const auto& decoupage = (*rapport)["decoupage"];
    const auto morceaux = static_cast<int>(decoupage.size());
    ASSERT_GE(morceaux, 2) << "60 lines fit on one page: nothing was cut";
    // The dump carries the check of every sheet of lines: all whole.
    const auto& controle = (*rapport)["controle"];
    ASSERT_EQ(static_cast<int>(controle.size()), morceaux) << lignes[0];
    for (int k = 0; k < morceaux; ++k) {
        EXPECT_EQ(controle[static_cast<std::size_t>(k)]["feuille"], k + 2);
        EXPECT_EQ(controle[static_cast<std::size_t>(k)]["morceau"], k);
        EXPECT_EQ(controle[static_cast<std::size_t>(k)]["entiere"], true);
    }
    // The print rules are in force, with the template's own font.
    const auto environnement_vu = json::parse(lignes[1].substr(24));
    ASSERT_TRUE(environnement_vu) << lignes[1];
    EXPECT_EQ((*environnement_vu)["robe_appliquee"], true);
    EXPECT_EQ((*environnement_vu)["police"], "Barlow, sans-serif");

    // A cover, one content sheet per chunk, the terms.
    const auto infos = essai::executer_programme(domicile.racine(), "/usr/bin/pdfinfo",
                                                 {pdf.string()}, {{"PATH=/usr/bin:/bin"}});
    ASSERT_EQ(infos.code, 0) << infos.erreur;
    const int feuilles = morceaux + 2;
    EXPECT_NE(infos.sortie.find("Pages:           " + std::to_string(feuilles) + "\n"),
              std::string::npos)
        << infos.sortie;
    const auto pages = pages_du_pdf(pdf, feuilles);

    // Every line's designation once, in order, whole on the sheet of its chunk.
    const auto piece = json::parse(
        essai::contenu_fichier(fs::path(ORMELIS_WEB_ASSETS).parent_path().parent_path() / "tools" /
                               "maison" / "donnees" / "demo-devis.json"));
    ASSERT_TRUE(piece);
    std::map<std::string, int> feuille_de;
    for (int k = 0; k < morceaux; ++k)
        for (const auto& id : decoupage[static_cast<std::size_t>(k)])
            feuille_de[id.get<std::string>()] = k + 1;
    std::vector<std::string> designations;
    for (const auto& ligne : (*piece)["lines"])
        if (ligne.contains("label"))
            designations.push_back(normaliser(ligne["label"].get<std::string>()));
    ASSERT_GE(designations.size(), 60u);

    std::vector<std::size_t> debut_de_feuille;
    std::string corps;
    for (int k = 1; k <= morceaux; ++k) {
        debut_de_feuille.push_back(corps.size());
        corps += pages[static_cast<std::size_t>(k)];
        corps += '\f'; // no match can run over two sheets
    }
    std::size_t position = 0;
    std::size_t d = 0;
    for (const auto& ligne : (*piece)["lines"]) {
        if (!ligne.contains("label"))
            continue;
        const auto& texte = designations[d++];
        const auto trouve = corps.find(texte, position);
        ASSERT_NE(trouve, std::string::npos) << "missing, out of order or cut: " << texte;
        const auto feuille = static_cast<int>(
            std::upper_bound(debut_de_feuille.begin(), debut_de_feuille.end(), trouve) -
            debut_de_feuille.begin());
        EXPECT_EQ(feuille, feuille_de.at(ligne["id"].get<std::string>())) << texte;
        position = trouve + texte.size();

        // Once: as often as designations hold it (a section's title may be part of another).
        const auto attendu = static_cast<std::size_t>(
            std::ranges::count_if(designations, [&](const std::string& autre) {
                return autre.find(texte) != std::string::npos;
            }));
        EXPECT_EQ(essai::occurrences(corps, texte), attendu) << texte;
    }

    // The closing blocks on the last content sheet only; the continuation notice after the first.
    for (int k = 1; k <= morceaux; ++k) {
        const auto& page = pages[static_cast<std::size_t>(k)];
        const bool derniere = k == morceaux;
        for (std::string_view cloture :
             {"Montant T.T.C.", "Ventilation de la TVA", "Bon pour accord"})
            EXPECT_EQ(page.find(cloture) != std::string::npos, derniere) << k << ' ' << cloture;
        EXPECT_EQ(page.find("Suite du détail des travaux") != std::string::npos, k > 1) << k;
    }

    // The terms, on the last sheet: each heading has the start of its text right below it, in
    // its own column, never the foot of a column apart from it.
    const auto boites = essai::executer_programme(domicile.racine(), "/usr/bin/pdftotext",
                                                  {"-bbox", "-f", std::to_string(feuilles), "-l",
                                                   std::to_string(feuilles), pdf.string(), "-"},
                                                  {{"PATH=/usr/bin:/bin"}});
    ASSERT_EQ(boites.code, 0) << boites.erreur;
    struct Mot {
        double x, y, bas;
        std::string texte;
    };
    std::vector<Mot> mots;
    const std::regex mot(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(boites.sortie.begin(), boites.sortie.end(), mot), fin; it != fin;
         ++it)
        mots.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4].str()});
    std::size_t titres = 0;
    for (const Mot& titre : mots) {
        if (titre.texte != "Article")
            continue;
        ++titres;
        const double ligne = titre.bas - titre.y;
        const bool suivi = std::ranges::any_of(mots, [&](const Mot& m) {
            return std::abs(m.x - titre.x) < 2 && m.y > titre.y + ligne / 2 &&
                   m.y < titre.y + 2.5 * ligne;
        });
        EXPECT_TRUE(suivi) << "heading alone at the foot of its column, at x " << titre.x << ", y "
                           << titre.y;
    }
    EXPECT_GE(titres, 5u) << boites.sortie.substr(0, 2000);
    // Nothing was left behind in the temporary folder, nor where the browser went: its profile
    // went with it.
    EXPECT_TRUE(fs::is_empty(tmpdir_long));
    for (const auto& f : fs::directory_iterator(domicile.execution()))
        EXPECT_FALSE(f.path().filename().string().starts_with(vue::prefixe_dossier_navigateur))
            << f.path();
}

// The demonstration quote as the stand-in serves it, changed by `changer`, in a folder of its own.
std::filesystem::path donnees_changees(const essai::DomicileTemporaire& domicile,
                                       const std::string& nom,
                                       const std::function<void(json::Value&)>& changer) {
    const auto dossier = domicile.racine() / nom;
    fs::copy(essai::donnees_de_la_maison(), dossier, fs::copy_options::recursive);
    auto piece = json::parse(essai::contenu_fichier(dossier / "demo-devis.json")).value();
    changer(piece);
    std::ofstream(dossier / "demo-devis.json", std::ios::trunc) << json::write_compact(piece);
    return dossier;
}

std::vector<std::string> lignes_de(const std::string& texte) {
    std::vector<std::string> lignes;
    std::istringstream flux(texte);
    for (std::string l; std::getline(flux, l);)
        lignes.push_back(l);
    return lignes;
}

// The demonstration quote with a note of 2,500 words used to end the self-test only at its limit
// (two minutes and more, idle), since the note, taller than a sheet, made the layout refused:
// it now prints, the note over several sheets. A line that no sheet can hold (a reference of some
// hundred lines, which does not break) ends it at once, with the refusal that names the line, not
// at the limit.
TEST_F(ProgrammeImpression, LaPreuveDUnDevisALongueNoteOuALigneImpossible) {
    {
        const auto dossier = donnees_changees(domicile, "note", [](json::Value& piece) {
            std::string note = "Note :";
            essai::Hasard h(5);
            for (int i = 0; i < 2500; ++i)
                note += ' ' + std::string(essai::vocabulaire[h.entre(essai::vocabulaire.size())]);
            auto& lignes = piece["lines"];
            lignes.insert(lignes.begin() + 10,
                          json::Value{{"id", "note-longue"}, {"type", "text"}, {"label", note}});
        });
        essai::MaisonLancee maison({"--donnees", dossier.string()});
        ORMELIS_EXIGER_MAISON(maison);
        const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                                                 environnement(maison.origine()));
        const auto pdf = telechargements / "preuve-impression-native.pdf";
        ASSERT_EQ(r.code, 0) << r.erreur;
        const auto lignes = lignes_de(r.erreur);
        ASSERT_EQ(lignes.size(), 3u) << r.erreur;
        EXPECT_EQ(lignes[2], "[preuve-impression] OK : " + pdf.string());
        const auto rapport = json::parse(lignes[0].substr(21));
        ASSERT_TRUE(rapport) << lignes[0];
        ASSERT_TRUE(rapport->contains("partages")) << lignes[0];
        const auto& partage = (*rapport)["partages"][0];
        EXPECT_EQ(partage["ligne"], "note-longue");
        EXPECT_GE(partage["feuilles"].get<int>(), 2);
        // A cover, each chunk's sheet and the note's others, the terms.
        const int feuilles = static_cast<int>((*rapport)["decoupage"].size()) +
                             partage["feuilles"].get<int>() - 1 + 2;
        const auto infos = essai::executer_programme(domicile.racine(), "/usr/bin/pdfinfo",
                                                     {pdf.string()}, {{"PATH=/usr/bin:/bin"}});
        EXPECT_NE(infos.sortie.find("Pages:           " + std::to_string(feuilles) + "\n"),
                  std::string::npos)
            << infos.sortie;
        fs::remove(pdf);
    }
    {
        json::Value modifiee;
        const auto dossier = donnees_changees(domicile, "impossible", [&](json::Value& piece) {
            essai::Hasard h(11);
            for (auto& l : piece["lines"])
                if (l.contains("reference")) {
                    l["reference"] =
                        l["reference"].get<std::string>() + ' ' + essai::texte(h, 30, false);
                    break;
                }
            modifiee = piece;
        });
        essai::MaisonLancee maison({"--donnees", dossier.string()});
        ORMELIS_EXIGER_MAISON(maison);
        const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                                                 environnement(maison.origine()));
        EXPECT_EQ(r.code, 1) << r.erreur;
        const auto lignes = lignes_de(r.erreur);
        ASSERT_FALSE(lignes.empty());
        const auto piece = essai::piece_de(json::write_compact(modifiee));
        const auto premiere = static_cast<std::size_t>(
            std::ranges::find_if(piece.lines,
                                 [](const auto& l) { return l.reference.has_value(); }) -
            piece.lines.begin());
        auto nom = presse::nom_de_ligne(piece.lines, premiere);
        nom.front() = 'L';
        EXPECT_TRUE(lignes.back().starts_with(
            "[preuve-impression] ECHEC : " + std::string(plateforme::pas_converge) + " " + nom +
            " ne tient pas sur sa feuille : "))
            << r.erreur;
        EXPECT_EQ(lignes.back().find("délai"), std::string::npos) << lignes.back();
        EXPECT_FALSE(fs::exists(telechargements / "preuve-impression-native.pdf"));
    }
}

// With the household down and no content file in the cache, the self-test used to wait for ever
// (and `make run` without a display with it): it fails with the load's own message, exit code 1.
TEST_F(ProgrammeImpression, SansMaisonNiCopieLocaleLaPreuveEchoue) {
    const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                                             environnement("http://127.0.0.1:9"));
    EXPECT_EQ(r.code, 1) << r.erreur;
    std::string derniere;
    std::istringstream flux(r.erreur);
    for (std::string l; std::getline(flux, l);)
        derniere = l;
    EXPECT_TRUE(derniere.starts_with("[preuve-impression] ECHEC : default-quote.json: "))
        << r.erreur;
    EXPECT_TRUE(derniere.ends_with("(aucune copie locale)")) << r.erreur;
    EXPECT_FALSE(fs::exists(telechargements / "preuve-impression-native.pdf"));
}

#endif

} // namespace
} // namespace ormelis
