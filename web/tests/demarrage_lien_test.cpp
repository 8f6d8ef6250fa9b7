#include "demarrage/lien.hpp"
#include "essai_demarrage.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using demarrage::Renvoi;
using demarrage::Routage;
using essai::FauxReg;
using systeme::SortieReg;

struct Lancement {
    std::string programme;
    std::string lien;
    std::string chaine; // what the program gets in ORMELIS_LIEN_TRANSMIS
    bool operator==(const Lancement&) const = default;
};

struct CasLien {
    const char* nom;
    std::optional<std::string> candidat;
    std::vector<std::optional<SortieReg>> reponses;
    Routage attendu;
    std::vector<std::vector<std::string>> appels_attendus;
    std::vector<Lancement> lancements_attendus;
    std::string erreur_attendue = "";
    // The links of the hand-offs that led to this start, from the environment.
    std::string chaine = "";
    // What the count of hand-offs answers, when it is asked.
    Renvoi renvoi = Renvoi::Permis;
};

const SortieReg trouve_x{"\nHKEY_CURRENT_USER\\Software\\Zorvane\\apps\\other\n"
                         "    (Default)    REG_SZ    C:\\Apps\\x.exe\n\n",
                         "", 0};

// The program the tests take for this very one.
const SortieReg trouve_nous{"\nHKEY_CURRENT_USER\\Software\\Zorvane\\apps\\other\n"
                            "    (Default)    REG_SZ    /opt/zorvane/ormelis\n\n",
                            "", 0};

std::vector<std::string> requete_reg(const std::string& hote) {
    return {"query", "HKCU\\Software\\Zorvane\\apps\\" + hote, "/ve"};
}

TEST(RoutageLien, TableDesLiens) {
    const std::vector<CasLien> cas{
        {"aucun argument", std::nullopt, {}, Routage::Editeur, {}, {}},
        {"pas un lien", "/tmp/devis.json", {}, Routage::Editeur, {}, {}},
        {"le nôtre avec un chemin", "zorv://ormelis/x", {}, Routage::Editeur, {}, {}},
        {"le nôtre en capitales", "zorv://ORMELIS", {}, Routage::Editeur, {}, {}},
        {"le nôtre avec une requête", "zorv://Ormelis?doc=1", {}, Routage::Editeur, {}, {}},
        {"hôte vide", "zorv://", {}, Routage::Editeur, {}, {}},
        {"hôte vide et chemin", "zorv:///x", {}, Routage::Editeur, {}, {}},
        {"schéma en capitales", "ZORV://other/x", {}, Routage::Editeur, {}, {}},
        {"hôte étranger absent du registre",
         "zorv://other?x=1",
         {SortieReg{
             "", "ERROR: The system was unable to find the specified registry key or value.\n", 1}},
         Routage::Fin,
         {requete_reg("other")},
         {}},
        {"reg qui ne tourne pas",
         "zorv://other/x",
         {std::nullopt},
         Routage::Fin,
         {requete_reg("other")},
         {}},
        {"hôte étranger trouvé",
         "zorv://other/x#frag",
         {trouve_x},
         Routage::Fin,
         {requete_reg("other")},
         {{"C:\\Apps\\x.exe", "zorv://other/x#frag", "zorv%3A%2F%2Fother%2Fx%23frag"}}},
        {"hôte gardé tel quel dans la clé",
         "zorv://Autre.App/y",
         {trouve_x},
         Routage::Fin,
         {requete_reg("Autre.App")},
         {{"C:\\Apps\\x.exe", "zorv://Autre.App/y", "zorv%3A%2F%2FAutre.App%2Fy"}}},
        {"valeur faite de blancs",
         "zorv://other/x",
         {SortieReg{"\nHKEY_CURRENT_USER\\Software\\Zorvane\\apps\\other\n"
                    "    (Default)    REG_SZ    \t  \n\n",
                    "", 0}},
         Routage::Fin,
         {requete_reg("other")},
         {}},
        {"sortie sans REG_SZ",
         "zorv://other/x",
         {SortieReg{"rien\n", "", 0}},
         Routage::Fin,
         {requete_reg("other")},
         {}},
        // A link that the registry sends back here would be handed on for ever, a new process
        // each time: it ends here, said in one line.
        {"le registre renvoie à ce programme",
         "zorv://other/x",
         {trouve_nous},
         Routage::Fin,
         {requete_reg("other")},
         {},
         "[ormelis] lien non transmis : le registre le renvoie à ce programme-ci\n"},
        // The host is looked up as it was compared: the registry would drop the trailing
        // backslash and find our own key, so nothing is looked up at all.
        {"hôte terminé par une barre oblique inverse",
         "zorv://ormelis\\/x",
         {trouve_nous},
         Routage::Fin,
         {},
         {}},
        {"hôte qui descendrait dans une sous-clé",
         "zorv://other\\sous?x=1",
         {trouve_x},
         Routage::Fin,
         {},
         {}},
        // The program the link went to came back with it (a launcher script in front of this
        // program): handing it on again would start the round once more, for ever.
        {"lien revenu d'un renvoi",
         "zorv://other/x",
         {trouve_x},
         Routage::Fin,
         {requete_reg("other")},
         {},
         "[ormelis] lien non transmis : il revient d'un renvoi de ce même lien\n",
         "zorv%3A%2F%2Fother%2Fx"},
        // Two launchers that pass links to each other: the link comes back after a round, the
        // other link in between.
        {"lien revenu après un tour",
         "zorv://a/x",
         {trouve_x},
         Routage::Fin,
         {requete_reg("a")},
         {},
         "[ormelis] lien non transmis : il revient d'un renvoi de ce même lien\n",
         "zorv%3A%2F%2Fa%2Fx zorv%3A%2F%2Fb%2Fx"},
        // A new link goes on, the chain with it.
        {"autre lien après un renvoi",
         "zorv://other/y",
         {trouve_x},
         Routage::Fin,
         {requete_reg("other")},
         {{"C:\\Apps\\x.exe", "zorv://other/y", "zorv%3A%2F%2Fother%2Fx zorv%3A%2F%2Fother%2Fy"}},
         "",
         "zorv%3A%2F%2Fother%2Fx"},
        {"le nôtre après un renvoi",
         "zorv://ormelis/x",
         {},
         Routage::Editeur,
         {},
         {},
         "",
         "zorv%3A%2F%2Fother%2Fx zorv%3A%2F%2Formelis%2Fx"},
        // Launchers that hand each other a new link each time make no chain: the count of
        // hand-offs stops them.
        {"trop de liens transmis coup sur coup",
         "zorv://other/xxxxxxx",
         {trouve_x},
         Routage::Fin,
         {requete_reg("other")},
         {},
         "[ormelis] lien non transmis : déjà 8 liens transmis coup sur coup, chacun moins de 10 "
         "secondes après le précédent\n",
         "zorv%3A%2F%2Fother%2Fxxxxxx",
         Renvoi::TropRapproches},
        {"aucun dossier où compter",
         "zorv://other/x",
         {trouve_x},
         Routage::Fin,
         {requete_reg("other")},
         {},
         "[ormelis] lien non transmis : aucun dossier privé où compter les liens transmis\n",
         "",
         Renvoi::SansCompte},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        FauxReg reg;
        reg.reponses = c.reponses;
        std::vector<Lancement> lancements;
        int comptes = 0;
        ::testing::internal::CaptureStderr();
        const auto routage = demarrage::router_lien(
            c.candidat, reg.executeur(),
            [&](const std::string& p, const std::string& l, const std::string& chaine) {
                lancements.push_back({p, l, chaine});
            },
            [](const std::string& p) { return p == "/opt/zorvane/ormelis"; },
            [&] {
                ++comptes;
                return c.renvoi;
            },
            c.chaine);
        const std::string erreur = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(routage, c.attendu);
        EXPECT_EQ(reg.appels, c.appels_attendus);
        EXPECT_EQ(lancements, c.lancements_attendus);
        EXPECT_EQ(erreur, c.erreur_attendue);
        // Only a link about to go is counted: one refused for another reason takes no room.
        EXPECT_EQ(comptes, !c.lancements_attendus.empty() || c.renvoi != Renvoi::Permis ? 1 : 0);
    }
}

// A link is in the chain only as a whole: neither a link that begins another nor one that an
// encoded blank would split is taken for it.
TEST(RoutageLien, LienDansLaChaine) {
    const std::string chaine = demarrage::chaine_avec(demarrage::chaine_avec("", "zorv://a/xy"),
                                                      "zorv://b/x y?q=1&r=\"2\"");
    EXPECT_EQ(chaine, "zorv%3A%2F%2Fa%2Fxy zorv%3A%2F%2Fb%2Fx%20y%3Fq%3D1%26r%3D%222%22");
    const std::vector<std::pair<std::string, bool>> cas{
        {"zorv://a/xy", true}, {"zorv://b/x y?q=1&r=\"2\"", true},
        {"zorv://a/x", false}, {"zorv://a/xyz", false},
        {"zorv://b/x", false}, {"y?q=1&r=\"2\"", false},
        {"", false},
    };
    for (const auto& [lien, attendu] : cas)
        EXPECT_EQ(demarrage::dans_la_chaine(chaine, lien), attendu) << lien;
    EXPECT_FALSE(demarrage::dans_la_chaine("", "zorv://a/x"));
}

TEST(RoutageLien, HoteDuLien) {
    EXPECT_EQ(demarrage::hote_zorv("zorv://a/b?c#d"), "a");
    EXPECT_EQ(demarrage::hote_zorv("zorv://a?b/c"), "a");
    EXPECT_EQ(demarrage::hote_zorv("zorv://a#b"), "a");
    EXPECT_EQ(demarrage::hote_zorv("zorv://a.b:80"), "a.b:80");
    EXPECT_EQ(demarrage::hote_zorv("zorv://"), "");
    EXPECT_EQ(demarrage::hote_zorv("zorv:/a"), std::nullopt);
    EXPECT_EQ(demarrage::hote_zorv("Zorv://a"), std::nullopt);
}

TEST(RoutageLien, LectureDeLaSortieDeReg) {
    const std::vector<std::pair<std::string, std::string>> cas{
        // Windows line ends: one carriage return is removed with the line feed.
        {"\r\nHKEY_CURRENT_USER\\x\r\n    (Default)    REG_SZ    C:\\Apps\\x.exe\r\n\r\n",
         "C:\\Apps\\x.exe"},
        // The first line with the type decides, even when a later one holds another path.
        {"a REG_SZ /opt/un\nb REG_SZ /opt/deux\n", "/opt/un"},
        // A second REG_SZ on the line ends the value.
        {"x REG_SZ /opt/un REG_SZ /opt/deux\n", "/opt/un"},
        // A line with blanks after the type decides, and forwards nothing.
        {"x REG_SZ   \ny REG_SZ /opt/deux\n", ""},
        // Unicode blanks count as white space; inner blanks stay.
        {"x REG_SZ\xC2\xA0/opt/mon programme\xE3\x80\x80\n", "/opt/mon programme"},
        // Invalid bytes are replaced, not dropped, and the line still counts.
        {"x REG_SZ /opt/\xFF"
         "a\n",
         "/opt/\xEF\xBF\xBD"
         "a"},
        {"sans fin de ligne REG_SZ /opt/x", "/opt/x"},
        {"", ""},
    };
    for (const auto& [sortie, attendu] : cas) {
        SCOPED_TRACE(sortie);
        EXPECT_EQ(demarrage::programme_de_sortie_reg(sortie), attendu);
    }
}

// The count of hand-offs, on a clock of the test's: a run of hand-offs, each within ten seconds
// of the one before, holds eight; a pause of ten seconds starts a new run; a clock set back
// starts one too (the times it kept are after now).
TEST(CompteDesRenvois, UneSerieEnTientHuit) {
    essai::DossierTemporaire d;
    const auto compte = d.chemin() / "ormelis-renvois";
    const auto t0 = std::chrono::system_clock::time_point(std::chrono::hours(480'000));
    using std::chrono::milliseconds;
    const std::vector<std::pair<milliseconds, Renvoi>> pas{
        {0ms, Renvoi::Permis},
        {9'999ms, Renvoi::Permis},
        {19'998ms, Renvoi::Permis},
        {19'998ms, Renvoi::Permis},
        {20'000ms, Renvoi::Permis},
        {21'000ms, Renvoi::Permis},
        {22'000ms, Renvoi::Permis},
        {29'000ms, Renvoi::Permis},
        // The ninth: refused, and not counted, so the run still ends ten seconds after the
        // eighth.
        {29'001ms, Renvoi::TropRapproches},
        {38'999ms, Renvoi::TropRapproches},
        {39'000ms, Renvoi::Permis},
        {39'001ms, Renvoi::Permis},
        // The clock set back an hour.
        {-3'600'000ms, Renvoi::Permis},
    };
    for (const auto& [decalage, attendu] : pas)
        EXPECT_EQ(demarrage::compter_renvoi(compte, t0 + decalage), attendu) << decalage.count();
    // Only the current run is kept.
    EXPECT_EQ(essai::contenu_fichier(compte),
              std::to_string((t0 - 3'600'000ms).time_since_epoch() / 1ms) + "\n");

    // What is not a plain file of the user's counts nothing, and lets nothing go.
    fs::create_directory(d.chemin() / "dossier");
    fs::create_symlink(compte, d.chemin() / "lien");
    for (const char* nom : {"dossier", "lien"})
        EXPECT_EQ(demarrage::compter_renvoi(d.chemin() / nom, t0), Renvoi::SansCompte) << nom;
    // Lines that are not times are passed over.
    std::ofstream(compte, std::ios::trunc) << "x\n\n12a\n";
    EXPECT_EQ(demarrage::compter_renvoi(compte, t0), Renvoi::Permis);
}

TEST(CompteDesRenvois, GardeDansLeDossierDExecution) {
    essai::DomicileTemporaire domicile;
    EXPECT_EQ(demarrage::fichier_compte_renvois(), domicile.execution() / "ormelis-renvois");
}

} // namespace
} // namespace ormelis
