// The real programs in a temporary home: zorv-reg, and ormelis forwarding a link.
#include "demarrage/enregistrement.hpp"
#include "essai_demarrage.hpp"
#include "systeme/executer_reg.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using essai::executer_programme;

class Maison : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(execution());
        fs::permissions(execution(), fs::perms::owner_all);
    }

    std::vector<std::string> environnement() const {
        return {"HOME=" + dossier.chemin().string(), "PATH=/usr/bin:/bin",
                "XDG_RUNTIME_DIR=" + execution().string()};
    }
    // The test's own runtime folder, where the hand-offs are counted.
    fs::path execution() const { return dossier.chemin() / "run"; }
    systeme::SortieReg zorv_reg(std::vector<std::string> args) const {
        return executer_programme(dossier.chemin(), ZORV_REG_BINARY, std::move(args),
                                  environnement());
    }

    // A launcher registered for `hote`: it notes `marque` in the launches file, then starts this
    // program with `arguments` (shell words), through `avant` (a command such as env).
    void inscrire_lanceur(const std::string& hote, std::string_view marque,
                          std::string_view arguments, std::string_view avant = "") {
        const auto script = dossier.chemin() / ("lanceur-" + hote);
        std::ofstream(script) << "#!/bin/sh\necho " << marque << " >> '" << lancements().string()
                              << "'\nexec " << avant << " '" << ORMELIS_BINARY << "' " << arguments
                              << "\n";
        ::chmod(script.c_str(), 0755);
        ASSERT_EQ(zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\" + hote, "/ve", "/d",
                            script.string(), "/f"})
                      .code,
                  0);
    }
    fs::path lancements() const { return dossier.chemin() / "lancements"; }

    // Started with `lien`, the program hands it on until a start sees it come back: that start
    // ends, said in one line, which the first start's standard error shares; the launchers ran
    // as `marques` says, and no editor started (it would have registered itself).
    void un_seul_tour(const std::string& lien, std::string_view marques) {
        essai::Programme premier(dossier.chemin(), ORMELIS_BINARY, {lien}, environnement());
        EXPECT_EQ(premier.attendre(essai::limite_par_defaut).code, 0);
        constexpr std::string_view fin =
            "[ormelis] lien non transmis : il revient d'un renvoi de ce même lien\n";
        ASSERT_TRUE(essai::attendre_que([&] {
            return premier.erreur().find(fin) != std::string::npos;
        })) << premier.erreur();
        EXPECT_EQ(premier.erreur(), fin);
        EXPECT_EQ(essai::contenu_fichier(lancements()), marques);
        EXPECT_EQ(zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}).code, 1);
    }

    essai::DossierTemporaire dossier;
};

TEST_F(Maison, ZorvReg) {
    auto r = zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\autre", "/ve"});
    EXPECT_EQ(
        r,
        (systeme::SortieReg{
            "", "ERROR: The system was unable to find the specified registry key or value.\n", 1}));
    r = zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\autre", "/ve", "/d", "/opt/autre", "/f"});
    EXPECT_EQ(r, (systeme::SortieReg{"The operation completed successfully.\n", "", 0}));
    r = zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\autre", "/ve"});
    EXPECT_EQ(r.sortie, "\nHKEY_CURRENT_USER\\Software\\Zorvane\\apps\\autre\n"
                        "    (Default)    REG_SZ    /opt/autre\n\n");
    EXPECT_TRUE(fs::exists(dossier.chemin() / ".config" / "Zorvane" / "registre.json"));
    EXPECT_EQ(zorv_reg({"add"}).code, 1);
}

TEST_F(Maison, EcrivainsSimultanes) {
    // Each writer rewrites the whole store: without the lock, some keys would be lost.
    std::vector<std::thread> ecrivains;
    for (int i = 0; i < 12; ++i)
        ecrivains.emplace_back([this, i] {
            const auto r =
                zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\app" + std::to_string(i), "/ve",
                          "/d", "/opt/app" + std::to_string(i), "/f"});
            EXPECT_EQ(r.code, 0) << r.erreur;
        });
    for (auto& t : ecrivains)
        t.join();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(
            zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\app" + std::to_string(i), "/ve"})
                .code,
            0)
            << i;
}

TEST_F(Maison, LienTransmisAuProgrammeDuRegistre) {
    const auto script = dossier.chemin() / "autre app";
    const auto recu = dossier.chemin() / "recu";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << recu.string() << ".tmp'\nmv '" << recu.string() << ".tmp' '"
                          << recu.string() << "'\n";
    ::chmod(script.c_str(), 0755);
    ASSERT_EQ(zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\autre", "/ve", "/d", script.string(),
                        "/f"})
                  .code,
              0);

    const std::string lien = "zorv://autre/piece?id=1 2&x=\"y\"";
    const auto r = executer_programme(dossier.chemin(), ORMELIS_BINARY, {lien}, environnement());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, "");
    (void)essai::attendre_que([&] { return fs::exists(recu); });
    std::ifstream f(recu);
    std::string ligne;
    std::vector<std::string> args;
    while (std::getline(f, ligne))
        args.push_back(ligne);
    EXPECT_EQ(args, std::vector<std::string>{lien});
    // A forwarded link registers nothing.
    EXPECT_EQ(zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}).code, 1);
}

// The registry names this very program for the link's host, through a symbolic link: handing the
// link on would start it again with the same link, for ever. It ends at once, said in one line,
// and nothing else happens.
TEST_F(Maison, LienQuiReviendraitIciNestPasTransmis) {
    const auto lien = dossier.chemin() / "autre-ormelis";
    fs::create_symlink(ORMELIS_BINARY, lien);
    ASSERT_EQ(
        zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\autre", "/ve", "/d", lien.string(), "/f"})
            .code,
        0);
    const auto r =
        executer_programme(dossier.chemin(), ORMELIS_BINARY, {"zorv://autre/x"}, environnement());
    EXPECT_EQ(
        r, (systeme::SortieReg{
               "", "[ormelis] lien non transmis : le registre le renvoie à ce programme-ci\n", 0}));
    // No editor started: it would have registered itself.
    EXPECT_EQ(zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}).code, 1);
}

// A launcher script in front of this program, registered for another host, brought the link back
// here, and it went round and round: 31 starts in three seconds. The start that the hand-off
// made knows the link it was handed and ends, said in one line: one launch of the script, no
// more.
TEST_F(Maison, LanceurQuiRameneLeLienIciNeFaitPasDeChaine) {
    inscrire_lanceur("autre", "x", "\"$@\"");
    un_seul_tour("zorv://autre/x", "x\n");
}

// Two launchers in front of this program, each registered for a host and handing this program a
// link for the other's host: the hand-off marker kept only the last link, and the round went on
// (31 starts in nine seconds, until the test stopped it). The chain of links goes with each
// hand-off: the start that would hand the first link on once more ends, said in one line, after
// one round, each launcher started once.
TEST_F(Maison, DeuxLanceursQuiSeRenvoientLesLiensFontUnSeulTour) {
    inscrire_lanceur("a", "a", "'zorv://b/x'");
    inscrire_lanceur("b", "b", "'zorv://a/x'");
    un_seul_tour("zorv://a/x", "a\nb\n");
}

// Two launchers that each hand the other a new link, so that no link ever comes back in the chain
// of hand-offs: the link rewritten at each turn, or the environment, and the chain with it,
// cleared (all but where the user's folders are). They went round 140 times in 20 seconds. The
// hand-offs that follow one another make one run, which holds eight: the ninth start ends, said
// in one line, and no launcher runs again.
TEST_F(Maison, DeuxLanceursQuiReecriventLesLiensSArretentALaBorne) {
    struct Cas {
        const char* nom;
        std::string lien_a; // what the launcher for host a hands on, in shell words
        std::string lien_b;
        std::string avant;
    };
    const std::string sans_environnement =
        "env -i HOME=\"$HOME\" XDG_RUNTIME_DIR=\"$XDG_RUNTIME_DIR\" PATH=/usr/bin:/bin";
    const Cas cas[] = {
        {"liens réécrits", "\"zorv://b/${1#zorv://a/}x\"", "\"zorv://a/${1#zorv://b/}x\"", ""},
        {"environnement effacé", "'zorv://b/x'", "'zorv://a/x'", sans_environnement},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fs::remove(lancements());
        fs::remove(execution() / "ormelis-renvois");
        inscrire_lanceur("a", "a", c.lien_a, c.avant);
        inscrire_lanceur("b", "b", c.lien_b, c.avant);
        essai::Programme premier(dossier.chemin(), ORMELIS_BINARY, {"zorv://a/x"}, environnement());
        EXPECT_EQ(premier.attendre(essai::limite_par_defaut).code, 0);
        const std::string fin = "[ormelis] lien non transmis : déjà 8 liens transmis coup sur "
                                "coup, chacun moins de 10 secondes après le précédent\n";
        ASSERT_TRUE(essai::attendre_que([&] {
            return premier.erreur().find(fin) != std::string::npos;
        })) << premier.erreur();
        EXPECT_EQ(premier.erreur(), fin);
        EXPECT_EQ(essai::contenu_fichier(lancements()), "a\nb\na\nb\na\nb\na\nb\n");
        EXPECT_EQ(zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}).code, 1);
    }
}

// The host "ormelis\" is not ours, but the registry, given that key, would read our own key:
// the editor would start itself again and again. The host is looked up as it was compared, so
// it finds nothing.
TEST_F(Maison, HoteAvecBarreObliqueInverseNeRevientPas) {
    ASSERT_EQ(zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve", "/d",
                        ORMELIS_BINARY, "/f"})
                  .code,
              0);
    const auto r = executer_programme(dossier.chemin(), ORMELIS_BINARY, {"zorv://ormelis\\/x"},
                                      environnement());
    EXPECT_EQ(r, (systeme::SortieReg{"", "", 0}));
}

TEST_F(Maison, HoteInconnuFinSansRien) {
    const auto r = executer_programme(dossier.chemin(), ORMELIS_BINARY, {"zorv://inconnu?x=1"},
                                      environnement());
    EXPECT_EQ(r, (systeme::SortieReg{"", "", 0}));
    EXPECT_FALSE(fs::exists(dossier.chemin() / ".config" / "Zorvane" / "registre.json"));
}

TEST_F(Maison, EnregistrementAvecLeVraiReg) {
    ::setenv("HOME", dossier.chemin().c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
                          "XDG_CURRENT_DESKTOP"})
        ::unsetenv(v);
    ::setenv("XDG_DATA_DIRS", (dossier.chemin() / "vide").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dossier.chemin() / "vide").c_str(), 1);

    const auto commande = [] {
        const std::array<std::string, 3> q{"query", std::string(demarrage::cle_commande), "/ve"};
        return systeme::executer_reg(q)->sortie;
    };
    demarrage::enregistrer(systeme::executer_reg,
                           [] { return std::optional<std::string>("/opt/z/ormelis"); });
    EXPECT_NE(commande().find("REG_SZ    \"/opt/z/ormelis\" \"%1\"\n"), std::string::npos);
    const auto entree = dossier.chemin() / ".local/share/applications/zorvane-zorv.desktop";
    EXPECT_TRUE(fs::exists(entree));

    // Moved: our own entry is refreshed with the new path...
    fs::remove(entree);
    { std::ofstream(dossier.chemin() / ".config" / "mimeapps.list") << ""; }
    demarrage::enregistrer(systeme::executer_reg,
                           [] { return std::optional<std::string>("/opt/z/ormelis"); });
    EXPECT_TRUE(fs::exists(entree));

    // ...but once another program owns the scheme on the desktop, it is left alone.
    std::ofstream(dossier.chemin() / ".local/share/applications/autre.desktop")
        << "[Desktop Entry]\nExec=/usr/bin/autre %u\n";
    std::ofstream(dossier.chemin() / ".config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/zorv=autre.desktop\n";
    demarrage::enregistrer(systeme::executer_reg,
                           [] { return std::optional<std::string>("/opt/z/ormelis"); });
    EXPECT_NE(commande().find("REG_SZ    \"/usr/bin/autre\" \"%1\"\n"), std::string::npos);
    std::ostringstream texte;
    texte << std::ifstream(dossier.chemin() / ".config" / "mimeapps.list").rdbuf();
    EXPECT_EQ(texte.str(), "[Default Applications]\nx-scheme-handler/zorv=autre.desktop\n");
    // The program's own key is written at every start, whoever owns the scheme.
    const std::array<std::string, 3> q{"query", std::string(demarrage::cle_ormelis), "/ve"};
    EXPECT_EQ(systeme::executer_reg(q)->code, 0);
}

} // namespace
} // namespace ormelis
