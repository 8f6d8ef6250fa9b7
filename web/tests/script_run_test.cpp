// `make run` on a machine without a display: the stand-in starts, the demonstration quote is
// printed by the native-print self-test, and the script says where the PDF is.
#include "essai_domicile.hpp"
#include "essai_processus.hpp"
#include "essai_programme.hpp"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(ORMELIS_BINARY) && defined(ORMELIS_MAISON_BINAIRE)
// A clean environment in the home: no display, nothing of the test's own household variables.
std::vector<std::string> environnement_propre(const essai::DomicileTemporaire& domicile) {
    auto e = domicile.environnement();
    e.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
    return e;
}

TEST(ScriptRun, SansAffichageLaPreuveDImpressionDitOuEstLePdf) {
    essai::DomicileTemporaire domicile{essai::Temporaires::Inchanges};
    const fs::path depot = fs::path(ORMELIS_WEB_ASSETS).parent_path().parent_path();
    const fs::path build = fs::path(ORMELIS_BINARY).parent_path().parent_path();
    const fs::path telechargements =
        domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Telechargements");
    const auto r = essai::executer_programme(domicile.racine(), "/bin/bash",
                                             {(depot / "scripts" / "run").string(), build.string()},
                                             environnement_propre(domicile), 5min);
    const auto pdf = telechargements / "preuve-impression-native.pdf";
    EXPECT_EQ(r.code, 0) << r.erreur;
    EXPECT_NE(r.sortie.find("run: household stand-in at http://127.0.0.1:"), std::string::npos)
        << r.sortie;
    EXPECT_NE(r.sortie.find("run: the PDF is " + pdf.string() + "\n"), std::string::npos)
        << r.sortie << r.erreur;
    std::ifstream f(pdf, std::ios::binary);
    char entete[4] = {};
    f.read(entete, 4);
    EXPECT_EQ(std::string(entete, 4), "%PDF");
}

// `make run` asked to stop (SIGTERM from a supervisor or `timeout`, Ctrl+C, the terminal gone)
// passes the stop on to the editor, whose browser goes with its private profile, and stops the
// stand-in: the editor used to run on alone when the script was killed.
TEST(ScriptRun, UnSignalArreteLEditeurSonNavigateurEtLaMaison) {
    essai::DomicileTemporaire domicile{essai::Temporaires::Inchanges};
    const fs::path depot = fs::path(ORMELIS_WEB_ASSETS).parent_path().parent_path();
    const fs::path build = fs::path(ORMELIS_BINARY).parent_path().parent_path();
    essai::Programme script(domicile.racine(), "/bin/bash",
                            {(depot / "scripts" / "run").string(), build.string()},
                            environnement_propre(domicile));
    ASSERT_TRUE(script.lance());
    // The stand-in, the editor and its browser all run.
    std::vector<pid_t> tous;
    const auto present = [&](const char* nom) {
        return std::ranges::any_of(tous, [&](pid_t p) { return essai::executable(p) == nom; });
    };
    ASSERT_TRUE(essai::attendre_que(
        [&] {
            tous = essai::descendants(script.pid());
            return present("maison") && present("ormelis") && present("chromium");
        },
        180s));
    const auto vus = essai::vus(tous);
    ::kill(script.pid(), SIGTERM);
    ASSERT_TRUE(essai::attendre_que([&] { return script.fini(); }, 180s));
    for (const auto& p : vus)
        EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
            << p.pid << " " << essai::executable(p.pid);
    for (const auto& e : fs::directory_iterator(domicile.temporaires()))
        EXPECT_FALSE(e.path().filename().string().starts_with("ormelis-chromium-")) << e.path();
}
#endif

} // namespace
} // namespace ormelis
