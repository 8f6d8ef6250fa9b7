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
    std::vector<std::string> environnement() const {
        return {"HOME=" + dossier.chemin().string(), "PATH=/usr/bin:/bin"};
    }
    systeme::SortieReg zorv_reg(std::vector<std::string> args) const {
        return executer_programme(dossier.chemin(), ZORV_REG_BINARY, std::move(args),
                                  environnement());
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
    const auto script = dossier.chemin() / "lanceur";
    const auto lancements = dossier.chemin() / "lancements";
    std::ofstream(script) << "#!/bin/sh\necho x >> '" << lancements.string() << "'\nexec '"
                          << ORMELIS_BINARY << "' \"$@\"\n";
    ::chmod(script.c_str(), 0755);
    ASSERT_EQ(zorv_reg({"add", "HKCU\\Software\\Zorvane\\apps\\autre", "/ve", "/d", script.string(),
                        "/f"})
                  .code,
              0);

    essai::Programme premier(dossier.chemin(), ORMELIS_BINARY, {"zorv://autre/x"}, environnement());
    EXPECT_EQ(premier.attendre(essai::limite_par_defaut).code, 0);
    // The start that came back shares the first one's standard error: its line says the round is
    // over, and nothing is started after it.
    constexpr std::string_view fin =
        "[ormelis] lien non transmis : il revient d'un renvoi de ce même lien\n";
    ASSERT_TRUE(essai::attendre_que([&] {
        return premier.erreur().find(fin) != std::string::npos;
    })) << premier.erreur();
    EXPECT_EQ(premier.erreur(), fin);
    EXPECT_EQ(essai::contenu_fichier(lancements), "x\n");
    // No editor started either: it would have registered itself.
    EXPECT_EQ(zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}).code, 1);
}

// Two launchers in front of this program, each registered for a host and handing this program a
// link for the other's host: the hand-off marker kept only the last link, and the round went on
// (31 starts in nine seconds, until the test stopped it). The chain of links goes with each
// hand-off: the start that would hand the first link on once more ends, said in one line, after
// one round, each launcher started once.
TEST_F(Maison, DeuxLanceursQuiSeRenvoientLesLiensFontUnSeulTour) {
    const auto lancements = dossier.chemin() / "lancements";
    for (const auto& [hote, autre] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
        const auto script = dossier.chemin() / (std::string("lanceur-") + hote);
        std::ofstream(script) << "#!/bin/sh\necho " << hote << " >> '" << lancements.string()
                              << "'\nexec '" << ORMELIS_BINARY << "' 'zorv://" << autre << "/x'\n";
        ::chmod(script.c_str(), 0755);
        ASSERT_EQ(zorv_reg({"add", std::string("HKCU\\Software\\Zorvane\\apps\\") + hote, "/ve",
                            "/d", script.string(), "/f"})
                      .code,
                  0);
    }

    essai::Programme premier(dossier.chemin(), ORMELIS_BINARY, {"zorv://a/x"}, environnement());
    EXPECT_EQ(premier.attendre(essai::limite_par_defaut).code, 0);
    constexpr std::string_view fin =
        "[ormelis] lien non transmis : il revient d'un renvoi de ce même lien\n";
    ASSERT_TRUE(essai::attendre_que([&] {
        return premier.erreur().find(fin) != std::string::npos;
    })) << premier.erreur();
    EXPECT_EQ(premier.erreur(), fin);
    EXPECT_EQ(essai::contenu_fichier(lancements), "a\nb\n");
    EXPECT_EQ(zorv_reg({"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}).code, 1);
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
