// What a run killed outright leaves behind (its browser's folder in the temporary folder, a
// draft's half-written file) goes at the next start; a live run's stays, and nothing else is
// touched. The lock that tells them apart, then the real program killed with SIGKILL.
#include "demarrage/restes.hpp"
#include "essai_demarrage.hpp"
#include "essai_domicile.hpp"
#include "essai_programme.hpp"
#include "systeme/abandons.hpp"
#include "systeme/enfant.hpp"
#include "systeme/fichier.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;

// A file whose lock this test holds, as a live run holds its own, until the object goes.
class VerrouTenu {
public:
    explicit VerrouTenu(const fs::path& fichier)
        : fd_(::open(fichier.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~VerrouTenu() { ::close(fd_); }
    VerrouTenu(const VerrouTenu&) = delete;
    VerrouTenu& operator=(const VerrouTenu&) = delete;

private:
    int fd_;
};

void toucher(const fs::path& fichier) {
    std::ofstream(fichier) << "x";
}

// A folder as a browser run makes it: its lock file, a profile inside.
fs::path dossier_de_run(const fs::path& parent, const std::string& nom) {
    const auto d = parent / nom;
    fs::create_directories(d / "profil" / "Default");
    toucher(d / "profil" / "Default" / "Preferences");
    toucher(d / systeme::nom_verrou_de_vie);
    return d;
}

TEST(Abandons, SeulsLesDossiersNommesANousEtSansVieSontRetires) {
    essai::DossierTemporaire tmp;
    const auto& t = tmp.chemin();
    const auto mort = dossier_de_run(t, "ormelis-chromium-mort01");
    const auto vivant = dossier_de_run(t, "ormelis-chromium-vivant");
    VerrouTenu vie(vivant / systeme::nom_verrou_de_vie);
    // Without a lock file, nothing says its run is gone: it stays.
    fs::create_directories(t / "ormelis-chromium-sansverrou");
    // Another program's folder, dead or not, is not ours to judge.
    const auto autre = dossier_de_run(t, "autre-programme-XYZ");
    // A link with our name leads elsewhere: neither it nor what it names is touched.
    const auto ailleurs = dossier_de_run(t, "ailleurs");
    fs::create_directory_symlink(ailleurs, t / "ormelis-chromium-lien");
    // A plain file with our name is no folder of ours.
    toucher(t / "ormelis-chromium-fichier");
    // Its run is gone, but the browser it started still has a process (here, this test's own
    // group): it may yet write there.
    const auto navigateur_vivant = dossier_de_run(t, "ormelis-chromium-orphelin");
    std::ofstream(navigateur_vivant / systeme::nom_verrou_de_vie) << ::getpgrp();

    EXPECT_EQ(systeme::supprimer_dossiers_abandonnes(t, "ormelis-chromium-"), 1u);
    EXPECT_FALSE(fs::exists(mort));
    for (const auto& reste : {vivant, t / "ormelis-chromium-sansverrou", autre, ailleurs / "profil",
                              t / "ormelis-chromium-lien", t / "ormelis-chromium-fichier"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(reste))) << reste;
}

// The temporary name under which the program writes a new `cible`, as a killed run leaves it.
fs::path provisoire(const fs::path& dossier, const std::string& cible) {
    return dossier / systeme::nom_provisoire(cible);
}

TEST(Abandons, SeulsLesFichiersProvisoiresSansVieSontRetires) {
    essai::DossierTemporaire etat;
    const auto& e = etat.chemin();
    const auto mort = provisoire(e, "morvelin:brouillon:mdl-1.json");
    toucher(mort);
    const auto vivant = provisoire(e, "morvelin:brouillon:mdl-2.json");
    VerrouTenu vie(vivant);
    const auto brouillon = e / "morvelin:brouillon:mdl-1.json";
    toucher(brouillon);
    // Another program's temporary file, dead or not, is not ours to judge; nor is a user's own
    // file that looks like ours, without our check.
    const auto autre = e / ".autre.json.ab12cd340";
    toucher(autre);
    const auto sosie = e / ".budget.ormelis-202401011";
    toucher(sosie);
    // A link with our name leads elsewhere: neither it nor what it names is touched; nor is a
    // folder under such a name.
    essai::DossierTemporaire ailleurs;
    toucher(ailleurs.chemin() / "fichier");
    const auto lien = provisoire(e, "lien.json");
    fs::create_symlink(ailleurs.chemin() / "fichier", lien);
    const auto dossier = provisoire(e, "dossier.json");
    fs::create_directory(dossier);

    EXPECT_EQ(systeme::supprimer_provisoires_abandonnes(e), 1u);
    EXPECT_FALSE(fs::exists(mort));
    for (const auto& reste :
         {vivant, brouillon, autre, sosie, lien, ailleurs.chemin() / "fichier", dossier})
        EXPECT_TRUE(fs::exists(fs::symlink_status(reste))) << reste;
}

// A start clears what killed runs left while other runs write: a temporary file it finds in the
// moment between its creation and its lock looks like a dead run's. The writer then takes another
// name; no write fails, and the target is always whole.
TEST(Abandons, UnNettoyageSimultaneNEmpecheAucuneEcriture) {
    essai::DossierTemporaire d;
    const auto cible = d.chemin() / "registre.json";
    const std::string texte(4096, 'r');
    std::atomic<bool> fini{false};
    std::size_t retires = 0;
    std::thread nettoyeur([&] {
        while (!fini)
            retires += systeme::supprimer_provisoires_abandonnes(d.chemin());
    });
    std::size_t echecs = 0;
    for (int i = 0; i < 500; ++i) {
        if (auto r = systeme::remplacer_fichier(cible, texte); !r) {
            ++echecs;
            ADD_FAILURE() << r.error().texte();
        }
        ASSERT_EQ(essai::contenu_fichier(cible), texte);
    }
    fini = true;
    nettoyeur.join();
    EXPECT_EQ(echecs, 0u);
    // What the cleaner took were files it caught before their lock: their writer moved on.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin()), fs::directory_iterator()), 1)
        << retires;
}

// The file that remplacer_fichier writes under a temporary name is locked meanwhile; once in
// place, it is an ordinary file that nobody holds.
TEST(Abandons, UnFichierEcritEnPlaceNeLaissePasDeVerrou) {
    essai::DossierTemporaire d;
    const auto cible = d.chemin() / "morvelin:brouillon:x.json";
    ASSERT_TRUE(systeme::remplacer_fichier(cible, "{}", 0600));
    EXPECT_TRUE(systeme::abandonne(cible));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin()), fs::directory_iterator()), 1);
}

// A mimeapps.list kept elsewhere behind a link (with the user's other settings, say) is rewritten
// where it lives: its folder is one where the program writes by a rename, its leftovers looked for
// there too.
TEST(Restes, UneListeDerriereUnLienEstChercheeOuElleVit) {
    essai::DomicileTemporaire domicile;
    const auto ailleurs = domicile.racine() / "reglages";
    fs::create_directories(ailleurs);
    std::ofstream(ailleurs / "mimeapps.list") << "";
    fs::create_symlink(ailleurs / "mimeapps.list", domicile.config() / "mimeapps.list");
    const auto dossiers = demarrage::dossiers_ecrits_par_renommage();
    EXPECT_NE(std::ranges::find(dossiers, fs::canonical(ailleurs)), dossiers.end());
    EXPECT_NE(std::ranges::find(dossiers, domicile.config()), dossiers.end());
}

#ifdef ORMELIS_BINARY
// A run killed while it replaced a file by a rename left its temporary file, hidden, for good:
// the registry's and the desktop entry's at every start, a draft's, a 2 MB export in Documents.
// The next start removes those of every kind, wherever the program writes that way; one that
// another run is writing stays, and so do other programs' files of the same look, and the user's
// own hidden files that look like ours (".budget.ormelis-202401011" in Documents).
TEST(Restes, LesFichiersProvisoiresDeChaqueSorteVontAuDemarrageSuivant) {
    essai::DomicileTemporaire domicile;
    const auto telechargements =
        domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Telechargements");
    const auto documents = domicile.dossier_utilisateur("XDG_DOCUMENTS_DIR", "Documents");
    const auto donnees = domicile.dossier_donnees();
    struct Sorte {
        const char* nom;
        fs::path dossier;
        std::string cible;
    };
    const Sorte sortes[] = {
        {"registre", domicile.config() / "Zorvane", "registre.json"},
        {"entrée du bureau", domicile.donnees() / "applications", "zorvane-zorv.desktop"},
        {"mimeapps.list", domicile.config(), "mimeapps.list"},
        {"clé", domicile.config() / "Zorvane" / "Ormelis", "cle-utilisateur"},
        {"laissez-passer", donnees / "session", "laissez-passer"},
        {"fichier de contenu", donnees / "contenu", "config-schema.json"},
        {"brouillon", donnees / "etat", "morvelin:brouillon:mdl-1.json"},
        {"export", documents, "devis-renovation.json"},
        {"PDF", telechargements, "devis.pdf"},
        {"export sans dossier Documents", domicile.profil(), "devis-renovation.json"},
    };
    std::vector<fs::path> restent;
    std::vector<fs::path> partent;
    std::vector<std::unique_ptr<VerrouTenu>> ecrivains;
    for (const auto& s : sortes) {
        fs::create_directories(s.dossier);
        const auto mort = provisoire(s.dossier, s.cible);
        std::ofstream(mort) << std::string(2 << 20, 'x');
        partent.push_back(mort);
        const auto vivant = provisoire(s.dossier, s.cible);
        ecrivains.push_back(std::make_unique<VerrouTenu>(vivant));
        const auto autre = s.dossier / ("." + s.cible + ".k3j9x2qa0");
        toucher(autre);
        const auto sosie = s.dossier / ("." + s.cible + ".ormelis-202401011");
        toucher(sosie);
        restent.insert(restent.end(), {vivant, autre, sosie});
    }

    // A start that ends at once, without a browser: it cleared the leftovers on its way.
    auto environnement = domicile.environnement();
    environnement.push_back("PATH=/usr/bin:/bin");
    environnement.push_back("ORMELIS_CHROMIUM=" + (domicile.racine() / "absent").string());
    const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {}, environnement);
    EXPECT_EQ(r.code, 1) << r.erreur;
    for (const auto& f : partent)
        EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : restent)
        EXPECT_TRUE(fs::exists(f)) << f;
}

// The folders of the browser runs in the temporary folder, by name.
std::set<std::string> dossiers_navigateur(const fs::path& tmp) {
    std::set<std::string> noms;
    std::error_code erreur;
    for (const auto& e : fs::directory_iterator(tmp, erreur))
        if (e.path().filename().string().starts_with("ormelis-chromium-"))
            noms.insert(e.path().filename().string());
    return noms;
}

// After kill -9, the browser's folder stayed in the temporary folder for good, and now and then
// a draft's temporary file in the state folder. The next start removes them; a run still alive
// keeps its own, and so does the test's own writer of a draft.
TEST(Restes, LeDemarrageRetireCeQuUnRunTueALaisse) {
    essai::DomicileTemporaire domicile;
    const auto tmp = domicile.temporaires();
    const auto etat = domicile.dossier_donnees() / "etat";
    fs::create_directories(etat);
    auto environnement = domicile.environnement();
    environnement.push_back(
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    // The run's folder, once its browser is started: its process group is noted in the lock file.
    auto nouveau_dossier = [&](const std::set<std::string>& avant) {
        std::string nom;
        EXPECT_TRUE(essai::attendre_que([&] {
            for (const auto& n : dossiers_navigateur(tmp))
                if (!avant.contains(n) &&
                    !essai::contenu_fichier(tmp / n / systeme::nom_verrou_de_vie).empty()) {
                    nom = n;
                    return true;
                }
            return false;
        }));
        return nom;
    };

    essai::Programme tue(domicile.racine(), ORMELIS_BINARY, {}, environnement);
    const auto dossier_tue = nouveau_dossier({});
    ASSERT_FALSE(dossier_tue.empty());
    (void)tue.arreter(SIGKILL);
    ASSERT_TRUE(fs::exists(tmp / dossier_tue));
    // Its browser, told by its closed pipe, quits in its own time, writing into its profile
    // meanwhile: a start before that keeps the folder, the first start after removes it.
    std::ifstream lu(tmp / dossier_tue / systeme::nom_verrou_de_vie);
    pid_t groupe = 0;
    ASSERT_TRUE(lu >> groupe);
    ASSERT_TRUE(essai::attendre_que([&] { return !systeme::groupe_actif(groupe); }));
    // Its draft half written, and another one that a live writer holds.
    const auto provisoire_mort = provisoire(etat, "morvelin:brouillon:mdl-atelier.json");
    toucher(provisoire_mort);
    const auto provisoire_vivant = provisoire(etat, "morvelin:brouillon:mdl-cahier.json");
    VerrouTenu ecrivain(provisoire_vivant);
    const auto brouillon = etat / "morvelin:brouillon:mdl-atelier.json";
    toucher(brouillon);

    essai::Programme vivant(domicile.racine(), ORMELIS_BINARY, {}, environnement);
    const auto dossier_vivant = nouveau_dossier({dossier_tue});
    ASSERT_FALSE(dossier_vivant.empty());
    EXPECT_TRUE(essai::attendre_que([&] { return !fs::exists(tmp / dossier_tue); }));
    EXPECT_FALSE(fs::exists(provisoire_mort));
    EXPECT_TRUE(fs::exists(provisoire_vivant));
    EXPECT_TRUE(fs::exists(brouillon));

    // A third start, the second run still alive: that one's folder stays.
    essai::Programme troisieme(domicile.racine(), ORMELIS_BINARY, {}, environnement);
    const auto dossier_troisieme = nouveau_dossier({dossier_tue, dossier_vivant});
    ASSERT_FALSE(dossier_troisieme.empty());
    EXPECT_TRUE(fs::exists(tmp / dossier_vivant / "profil"));
    EXPECT_TRUE(fs::exists(provisoire_vivant));

    // Closed as a window is, each takes its own folder with it.
    EXPECT_EQ(troisieme.arreter(SIGTERM).code, 0);
    EXPECT_EQ(vivant.arreter(SIGTERM).code, 0);
    std::string restes = dossier_tue + " " + dossier_vivant + " " + dossier_troisieme + "\n";
    std::error_code erreur;
    for (const auto& e : fs::recursive_directory_iterator(tmp, erreur))
        restes += e.path().string() + "\n";
    EXPECT_TRUE(dossiers_navigateur(tmp).empty()) << restes;
}
#endif

} // namespace
} // namespace ormelis
