// `make run` on a machine without a display: the stand-in starts, the demonstration quote is
// printed by the native-print self-test, and the script says where the PDF is.
#include "demarrage_support.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;

#if defined(ORMELIS_BINARY) && defined(ORMELIS_MAISON_BINAIRE)
TEST(ScriptRun, SansAffichageLaPreuveDImpressionDitOuEstLePdf) {
    essai::DossierTemporaire maison;
    const fs::path depot = fs::path(ORMELIS_WEB_ASSETS).parent_path().parent_path();
    const fs::path build = fs::path(ORMELIS_BINARY).parent_path().parent_path();
    const fs::path telechargements = maison.chemin() / "Telechargements";
    fs::create_directories(maison.chemin() / ".config");
    fs::create_directories(telechargements);
    std::ofstream(maison.chemin() / ".config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n";
    const std::string home = maison.chemin().string();
    // A clean environment: no display, nothing of the test's own household variables.
    const std::string commande =
        "env -i HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" + home +
        "/.local/share' XDG_CACHE_HOME='" + home + "/.cache' TMPDIR='" + home +
        "' PATH=/usr/local/bin:/usr/bin:/bin /bin/bash '" + (depot / "scripts" / "run").string() +
        "' '" + build.string() + "' >'" + home + "/sortie' 2>'" + home + "/erreur'";
    const int etat = std::system(commande.c_str());
    const auto lire = [&](const char* nom) {
        std::ifstream f(maison.chemin() / nom);
        std::ostringstream texte;
        texte << f.rdbuf();
        return texte.str();
    };
    struct {
        std::string sortie, erreur;
        int code;
    } r{lire("sortie"), lire("erreur"), WIFEXITED(etat) ? WEXITSTATUS(etat) : -1};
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
#endif

} // namespace
} // namespace ormelis
