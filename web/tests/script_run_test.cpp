// `make run` on a machine without a display: the stand-in starts, the demonstration quote is
// printed by the native-print self-test, and the script says where the PDF is.
#include "demarrage_support.hpp"
#include "processus_support.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;

#if defined(ORMELIS_BINARY) && defined(ORMELIS_MAISON_BINAIRE)
TEST(ScriptRun, SansAffichageLaPreuveDImpressionDitOuEstLePdf) {
    essais::DossierTemporaire maison;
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

// `make run` asked to stop (SIGTERM from a supervisor or `timeout`, Ctrl+C, the terminal gone)
// passes the stop on to the editor, whose browser goes with its private profile, and stops the
// stand-in: the editor used to run on alone when the script was killed.
TEST(ScriptRun, UnSignalArreteLEditeurSonNavigateurEtLaMaison) {
    using namespace tests::processus;
    using namespace std::chrono_literals;
    essais::DossierTemporaire maison;
    const fs::path depot = fs::path(ORMELIS_WEB_ASSETS).parent_path().parent_path();
    const fs::path build = fs::path(ORMELIS_BINARY).parent_path().parent_path();
    const std::string home = maison.chemin().string();
    std::vector<std::string> arguments{"/bin/bash", (depot / "scripts" / "run").string(),
                                       build.string()};
    std::vector<std::string> environnement{"HOME=" + home,
                                           "XDG_CONFIG_HOME=" + home + "/.config",
                                           "XDG_DATA_HOME=" + home + "/.local/share",
                                           "XDG_CACHE_HOME=" + home + "/.cache",
                                           "TMPDIR=" + home,
                                           "PATH=/usr/local/bin:/usr/bin:/bin"};
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environnement)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (maison.chemin() / "sortie").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (maison.chemin() / "erreur").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t script = -1;
    const int lance = ::posix_spawn(&script, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(lance, 0);
    struct Fin {
        pid_t pid;
        ~Fin() {
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } fin{script};

    // The stand-in, the editor and its browser all run.
    std::vector<pid_t> tous;
    const auto present = [&](const char* nom) {
        return std::ranges::any_of(tous, [&](pid_t p) { return executable(p) == nom; });
    };
    ASSERT_TRUE(patienter(
        [&] {
            tous = descendants(script);
            return present("maison") && present("ormelis") && present("chromium");
        },
        60s));
    ::kill(script, SIGTERM);
    int etat = 0;
    ASSERT_TRUE(patienter([&] { return ::waitpid(script, &etat, WNOHANG) == script; }, 60s));
    for (pid_t p : tous)
        EXPECT_TRUE(patienter([&] { return disparu(p); }, 15s)) << p << " " << executable(p);
    for (const auto& e : fs::directory_iterator(maison.chemin()))
        EXPECT_FALSE(e.path().filename().string().starts_with("ormelis-chromium-")) << e.path();
}
#endif

} // namespace
} // namespace ormelis
