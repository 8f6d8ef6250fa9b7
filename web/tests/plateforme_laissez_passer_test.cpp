// The session pass: stored protected, read back, refused when it is plain, altered or another
// user's; the file, its folder and the key private to the user; forgetting it.

#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "essai_programme.hpp"
#include "plateforme/bureau.hpp"
#include "systeme/cle_utilisateur.hpp"
#include "systeme/protection.hpp"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/un.h>

namespace ormelis::plateforme {
namespace {

namespace fs = std::filesystem;

class LaissezPasserTest : public essai::EssaiEnDomicileTemporaire {
protected:
    fs::path fichier() const { return domicile.dossier_donnees() / "session" / "laissez-passer"; }

    void ecrire_brut(std::string_view octets) const {
        fs::create_directories(fichier().parent_path());
        std::ofstream(fichier(), std::ios::binary) << octets;
    }

    std::string lire_brut() const { return essai::lire(fichier()); }
};

mode_t mode_de(const fs::path& p) {
    struct stat etat {};
    EXPECT_EQ(::stat(p.c_str(), &etat), 0) << p;
    return etat.st_mode & 07777;
}

TEST_F(LaissezPasserTest, AllerRetour) {
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    const LaissezPasser passe{"jeton-é\"\\1", "Maison Rivaud"};
    ASSERT_TRUE(enregistrer_laissez_passer(passe).has_value());
    EXPECT_EQ(lire_laissez_passer(), passe);

    // Pairing again replaces it; an empty household is a valid pass.
    const LaissezPasser autre{"jeton-2", ""};
    ASSERT_TRUE(enregistrer_laissez_passer(autre).has_value());
    EXPECT_EQ(lire_laissez_passer(), autre);
    EXPECT_EQ(texte_laissez_passer(autre), R"({"jeton":"jeton-2","foyer":""})");
}

TEST_F(LaissezPasserTest, RienEnClairSurLeDisque) {
    ASSERT_TRUE(enregistrer_laissez_passer({"jeton-tres-secret", "Maison Rivaud"}).has_value());
    const std::string octets = lire_brut();
    EXPECT_EQ(octets.find("jeton-tres-secret"), std::string::npos);
    EXPECT_EQ(octets.find("Rivaud"), std::string::npos);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fichier().parent_path()), {}), 1);
}

TEST_F(LaissezPasserTest, FichierDossierEtClePrives) {
    ::umask(022);
    ASSERT_TRUE(enregistrer_laissez_passer({"j", "f"}).has_value());
    EXPECT_EQ(mode_de(fichier()), 0600u);
    EXPECT_EQ(mode_de(fichier().parent_path()), 0700u);
    EXPECT_EQ(mode_de(domicile.dossier_donnees()), 0700u);
    EXPECT_EQ(mode_de(domicile.dossier_donnees().parent_path()), 0700u);
    const auto cle = systeme::fichier_cle();
    ASSERT_TRUE(cle.has_value());
    EXPECT_EQ(*cle, domicile.config() / "Zorvane" / "Ormelis" / "cle-utilisateur");
    EXPECT_EQ(mode_de(*cle), 0600u);
    EXPECT_EQ(mode_de(cle->parent_path()), 0700u);
    EXPECT_EQ(fs::file_size(*cle), 32u);
}

TEST_F(LaissezPasserTest, DossierSessionTropOuvertResserre) {
    fs::create_directories(fichier().parent_path());
    ::chmod(fichier().parent_path().c_str(), 0755);
    ASSERT_TRUE(enregistrer_laissez_passer({"j", "f"}).has_value());
    EXPECT_EQ(mode_de(fichier().parent_path()), 0700u);
}

TEST_F(LaissezPasserTest, JsonEnClairCommeAbsent) {
    ecrire_brut(R"({"jeton":"j","foyer":"f"})");
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
}

TEST_F(LaissezPasserTest, OctetAltereCommeAbsent) {
    ASSERT_TRUE(enregistrer_laissez_passer({"jeton", "foyer"}).has_value());
    const std::string intact = lire_brut();
    // Every position: the mark, the nonce, the cipher text and the tag.
    for (std::size_t i = 0; i < intact.size(); ++i) {
        std::string altere = intact;
        altere[i] = static_cast<char>(altere[i] ^ 0x01);
        ecrire_brut(altere);
        EXPECT_EQ(lire_laissez_passer(), std::nullopt) << "byte " << i;
    }
    ecrire_brut(intact.substr(0, intact.size() - 1));
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    ecrire_brut("");
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    ecrire_brut(intact);
    EXPECT_TRUE(lire_laissez_passer().has_value());
}

TEST_F(LaissezPasserTest, CopieDUnAutreCompteCommeAbsente) {
    ASSERT_TRUE(enregistrer_laissez_passer({"jeton", "foyer"}).has_value());
    const std::string copie = lire_brut();
    // Another account: its own home, its own key.
    ::setenv("XDG_CONFIG_HOME", (domicile.racine() / "autre-config").c_str(), 1);
    ASSERT_TRUE(enregistrer_laissez_passer({"sien", "sien"}).has_value());
    ecrire_brut(copie);
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
}

TEST_F(LaissezPasserTest, SansCleRienNEstCree) {
    // A reader never makes a key: nothing was protected for a user without one.
    ecrire_brut("ZPD1 n'importe quoi de protégé, assez long pour un tag");
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    EXPECT_FALSE(fs::exists(*systeme::fichier_cle()));
}

TEST_F(LaissezPasserTest, CleAbimeeNEstPasRemplacee) {
    ASSERT_TRUE(enregistrer_laissez_passer({"jeton", "foyer"}).has_value());
    std::ofstream(*systeme::fichier_cle(), std::ios::binary | std::ios::trunc) << "courte";
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    EXPECT_EQ(enregistrer_laissez_passer({"jeton", "foyer"}).error(),
              "chiffrement du laissez-passer impossible");
    EXPECT_EQ(fs::file_size(*systeme::fichier_cle()), 6u);
}

TEST_F(LaissezPasserTest, FormesDuJson) {
    struct Cas {
        std::string_view json;
        std::optional<LaissezPasser> attendu;
    };
    const Cas cas[] = {
        {R"({"jeton":"j","foyer":"f"})", LaissezPasser{"j", "f"}},
        {R"({"foyer":"f","jeton":"j","version":3})", LaissezPasser{"j", "f"}},
        {R"( {"jeton":"j","foyer":""} )", LaissezPasser{"j", ""}},
        {R"({"jeton":"j"})", std::nullopt},
        {R"({"foyer":"f"})", std::nullopt},
        {R"({"jeton":"j","foyer":"f","jeton":"k"})", std::nullopt},
        {R"({"jeton":1,"foyer":"f"})", std::nullopt},
        {R"({"jeton":"j","foyer":null})", std::nullopt},
        {R"(["j","f"])", std::nullopt},
        {R"({"jeton":"j","foyer":"f"} x)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cas) {
        auto protege = systeme::proteger_donnees(c.json, systeme::Sens::Proteger);
        ASSERT_TRUE(protege.has_value());
        ecrire_brut(*protege);
        EXPECT_EQ(lire_laissez_passer(), c.attendu) << c.json;
    }
}

TEST_F(LaissezPasserTest, OublierSupprime) {
    ASSERT_TRUE(enregistrer_laissez_passer({"j", "f"}).has_value());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(oublier_laissez_passer());
    EXPECT_TRUE(oublier_laissez_passer()); // already gone: nothing said
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(fichier()));
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
}

TEST_F(LaissezPasserTest, OublierQuiEchoueLeDitAuxDeux) {
    // A folder in the pass's place cannot be unlinked, even by root. Standard error has its line,
    // and the caller the sentence that the library shows.
    fs::create_directories(fichier() / "dedans");
    ::testing::internal::CaptureStderr();
    const auto oublie = oublier_laissez_passer();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[appairage] laissez-passer non supprimé (" + fichier().string() +
                  ") : Is a directory\n");
    ASSERT_FALSE(oublie);
    EXPECT_EQ(oublie.error(), "Cet appareil n'a pas pu être oublié : son laissez-passer, " +
                                  fichier().string() +
                                  ", n'a pas pu être supprimé (Is a directory).");
    EXPECT_TRUE(fs::exists(fichier() / "dedans"));
}

TEST_F(LaissezPasserTest, SansDossierDeDonnees) {
    // The data folder would have to be made inside a plain file.
    std::ofstream(domicile.racine() / "fichier") << "x";
    ::setenv("XDG_DATA_HOME", (domicile.racine() / "fichier").c_str(), 1);
    EXPECT_EQ(fichier_laissez_passer(), std::nullopt);
    EXPECT_EQ(enregistrer_laissez_passer({"j", "f"}).error(),
              "aucun dossier de données sur cette machine");
    EXPECT_EQ(lire_laissez_passer(), std::nullopt);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(oublier_laissez_passer());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LaissezPasserTest, EcritureImpossibleDonneLeTexteDuSysteme) {
    // A folder in the pass's place: the rename over it fails.
    fs::create_directories(fichier() / "dedans");
    auto r = enregistrer_laissez_passer({"j", "f"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Is a directory");
    EXPECT_EQ(std::distance(fs::directory_iterator(fichier().parent_path()), {}), 1);
}

// No Secret Service answers in tests: the key file must take over whether there is no bus at
// all, an address that leads nowhere, a bus that never answers, or a bus without the service.
// Each probe has a limit of its own: a bus that never answers would otherwise hold the program
// (and this test) for good.
void verifier_repli() {
    EXPECT_FALSE(systeme::service_secrets_disponible());
    ASSERT_TRUE(enregistrer_laissez_passer({"j", "f"}).has_value());
    EXPECT_EQ(lire_laissez_passer(), (LaissezPasser{"j", "f"}));
    EXPECT_TRUE(fs::exists(*systeme::fichier_cle()));
}

TEST_F(LaissezPasserTest, SansBusLeFichierDeCleSert) {
    verifier_repli();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ormelis-bus", 1);
    verifier_repli();
}

TEST_F(LaissezPasserTest, BusMuetLeFichierDeCleSert) {
    // A socket that takes connections into its backlog and never says a word.
    const fs::path chemin = domicile.racine() / "bus-muet";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::strncpy(adresse.sun_path, chemin.c_str(), sizeof adresse.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    ASSERT_EQ(::listen(fd, 16), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + chemin.string()).c_str(), 1);
    verifier_repli();
    ::close(fd);
}

TEST_F(LaissezPasserTest, BusSansServiceDeSecrets) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "no dbus-daemon on this machine";
    // A session bus of our own that activates nothing, so that no keyring can be found on it.
    const fs::path config = domicile.racine() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n \"http://www.freedesktop.org/standards/"
                             "dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                             "<listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow send_destination=\"*\" "
                             "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                             "</policy></busconfig>\n";
    // The daemon forks: the program we run prints the bus's address and the daemon's pid, then
    // ends.
    const auto lance = essai::executer_programme(
        domicile.racine(), "/usr/bin/dbus-daemon",
        {"--config-file=" + config.string(), "--fork", "--print-address=1", "--print-pid=1"});
    std::istringstream lignes(lance.sortie);
    std::string adresse_bus;
    long pid = 0;
    const bool lu = std::getline(lignes, adresse_bus) && (lignes >> pid) && pid > 0;
    ASSERT_TRUE(lu) << lance.sortie << lance.erreur;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", adresse_bus.c_str(), 1);
    verifier_repli();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

} // namespace
} // namespace ormelis::plateforme
