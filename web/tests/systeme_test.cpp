// The operating-system layer: raw calls under injected failures, child processes, whole-file
// replacement and the known folders.
#include "essai_attente.hpp"
#include "essai_domicile.hpp"
#include "essai_processus.hpp"
#include "systeme/appels.hpp"
#include "systeme/descripteur.hpp"
#include "systeme/dossier_execution.hpp"
#include "systeme/dossiers_connus.hpp"
#include "systeme/enfant.hpp"
#include "systeme/fichier.hpp"
#include "systeme/lancer_detache.hpp"
#include "systeme/memoire.hpp"
#include "systeme/repertoire_temporaire.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ormelis;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string contenu(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Puts the real calls back whatever the test did.
struct AppelsTruques {
    systeme::AppelsBruts anciens = systeme::appels_bruts();
    ~AppelsTruques() { systeme::appels_bruts() = anciens; }
};

// A script of what the next raw calls do: -1 with this errno, or at most n bytes.
struct Scenario {
    std::vector<std::pair<ssize_t, int>> pas;
    std::size_t suivant = 0;
};
Scenario scenario;

ssize_t ecrire_selon_scenario(int fd, const void* octets, std::size_t n) {
    if (scenario.suivant < scenario.pas.size()) {
        const auto [max, erreur] = scenario.pas[scenario.suivant++];
        if (max < 0) {
            errno = erreur;
            return -1;
        }
        n = std::min(n, static_cast<std::size_t>(max));
    }
    return ::write(fd, octets, n);
}

// The file that the last write went to.
fs::path dernier_ecrit;

ssize_t lire_selon_scenario(int fd, void* octets, std::size_t n) {
    if (scenario.suivant < scenario.pas.size()) {
        const auto [max, erreur] = scenario.pas[scenario.suivant++];
        if (max < 0) {
            errno = erreur;
            return -1;
        }
        n = std::min(n, static_cast<std::size_t>(max));
    }
    return ::read(fd, octets, n);
}

TEST(Appels, EcrireToutTraverseLesEcrituresCourtesEtEINTR) {
    AppelsTruques garde;
    systeme::appels_bruts().write = ecrire_selon_scenario;
    struct Cas {
        const char* nom;
        std::vector<std::pair<ssize_t, int>> pas;
        bool reussit;
    };
    const Cas cas[] = {
        {"d'un coup", {}, true},
        {"octet par octet", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, true},
        {"interrompue puis courte", {{-1, EINTR}, {2, 0}, {-1, EINTR}}, true},
        {"tube fermé", {{2, 0}, {-1, EPIPE}}, false},
    };
    for (const auto& c : cas) {
        scenario = Scenario{c.pas};
        auto tube = systeme::tube().value();
        auto r = systeme::ecrire_tout(tube.ecriture.get(), "abcdef");
        EXPECT_EQ(r.has_value(), c.reussit) << c.nom;
        if (!r) {
            EXPECT_EQ(r.error().appel, "write") << c.nom;
            EXPECT_EQ(r.error().code, EPIPE) << c.nom;
            continue;
        }
        tube.ecriture.fermer();
        std::array<char, 16> tampon{};
        std::string lu;
        systeme::appels_bruts().read = ::read;
        while (auto n = systeme::lire(tube.lecture.get(), tampon)) {
            if (*n == 0)
                break;
            lu.append(tampon.data(), *n);
        }
        EXPECT_EQ(lu, "abcdef") << c.nom;
    }
}

TEST(Appels, LireReprendApresEINTRMaisPasApresUneVraieErreur) {
    AppelsTruques garde;
    systeme::appels_bruts().read = lire_selon_scenario;
    auto tube = systeme::tube().value();
    ASSERT_TRUE(systeme::ecrire_tout(tube.ecriture.get(), "xy"));
    std::array<char, 8> tampon{};

    scenario = Scenario{{{-1, EINTR}, {-1, EINTR}}};
    auto lu = systeme::lire(tube.lecture.get(), tampon);
    ASSERT_TRUE(lu);
    EXPECT_EQ(*lu, 2u);

    scenario = Scenario{{{-1, EIO}}};
    auto echec = systeme::lire(tube.lecture.get(), tampon);
    ASSERT_FALSE(echec);
    EXPECT_EQ(echec.error().texte(), "read: Input/output error");
}

TEST(Enfant, LesDescripteursArriventSousLeurNouveauNumeroMemeCroises) {
    auto a = systeme::tube().value();
    auto b = systeme::tube().value();
    // The child writes "A" on its fd 3 and "B" on its fd 4: we give it b on 3 and a on 4, so
    // each source may sit on the other's target.
    const std::vector<std::string> arguments{"-c", "printf A >&3; printf B >&4"};
    const std::array redirections{systeme::Redirection{b.ecriture.get(), 3},
                                  systeme::Redirection{a.ecriture.get(), 4}};
    auto enfant = systeme::lancer_enfant("sh", arguments, redirections);
    ASSERT_TRUE(enfant) << enfant.error().texte();
    a.ecriture.fermer();
    b.ecriture.fermer();
    ASSERT_TRUE(enfant->attendre(10s));
    EXPECT_EQ(enfant->code_de_sortie(), 0);
    std::array<char, 4> tampon{};
    EXPECT_EQ(systeme::lire(a.lecture.get(), tampon).value(), 1u);
    EXPECT_EQ(tampon[0], 'B');
    EXPECT_EQ(systeme::lire(b.lecture.get(), tampon).value(), 1u);
    EXPECT_EQ(tampon[0], 'A');
}

TEST(Enfant, NeRecoitAucunAutreDescripteurEtRendSonCode) {
    auto tube = systeme::tube().value();
    // A descriptor of ours without close-on-exec (some library's, say) stays out of the child.
    const systeme::Descripteur fuite(::dup(tube.lecture.get()));
    const auto chemin = "/proc/self/fd/" + std::to_string(fuite.get());
    const std::vector<std::string> arguments{"-c", "[ -e " + chemin + " ] && exit 9; exit 4"};
    auto enfant = systeme::lancer_enfant("sh", arguments, {});
    ASSERT_TRUE(enfant);
    ASSERT_TRUE(enfant->attendre(10s));
    EXPECT_EQ(enfant->code_de_sortie(), 4);
}

TEST(Enfant, UnProgrammeIntrouvableEstUneErreurEtUnEnfantLacheEstTue) {
    auto absent = systeme::lancer_enfant("ormelis-programme-qui-n-existe-pas", {}, {});
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().appel, "posix_spawn");
    EXPECT_EQ(absent.error().code, ENOENT);

    pid_t pid = 0;
    {
        const std::vector<std::string> arguments{"600"};
        auto dormeur = systeme::lancer_enfant("sleep", arguments, {});
        ASSERT_TRUE(dormeur);
        pid = dormeur->pid();
        EXPECT_FALSE(dormeur->attendre(50ms));
    }
    // Killed and reaped: the pid names no process of ours any more.
    EXPECT_NE(::kill(pid, 0), 0);
}

// The browser's helpers outlived it and kept writing into its profile after the profile was
// removed: a child leading its own group takes the processes it started down with it.
TEST(Enfant, UnGroupePropreEstArreteAvecLesProcessusQuIlALances) {
    auto tube = systeme::tube().value();
    const std::vector<std::string> arguments{
        "-c", "sleep 600 3>&- & echo $! >&3; sleep 600 3>&- & echo $! >&3; exec 3>&-; wait"};
    const std::array redirections{systeme::Redirection{tube.ecriture.get(), 3}};
    auto chef = systeme::lancer_enfant("sh", arguments, redirections, systeme::Groupe::Propre);
    ASSERT_TRUE(chef) << chef.error().texte();
    tube.ecriture.fermer();
    std::string lu;
    std::array<char, 64> tampon{};
    while (auto n = systeme::lire(tube.lecture.get(), tampon).value())
        lu.append(tampon.data(), n);
    std::istringstream pids(lu);
    std::vector<pid_t> dormeurs;
    for (pid_t p = 0; pids >> p;)
        dormeurs.push_back(p);
    ASSERT_EQ(dormeurs.size(), 2u);

    EXPECT_TRUE(chef->tuer_groupe(10s));
    EXPECT_FALSE(chef->vivant());
    for (pid_t p : dormeurs)
        EXPECT_TRUE(essai::disparu(p)) << p;
}

TEST(Memoire, GroupeLuDansStat) {
    const std::pair<std::string_view, std::optional<pid_t>> cas[] = {
        {"4242 (chromium) S 1 4200 4200 0 -1 4194560", 4200},
        // The command may hold blanks and parentheses: the fields count from the last ')'.
        {"4242 (a) b (c) S 1 77 77 0", 77},
        {"4242 (chromium) S 1", std::nullopt},
        {"4242 (chromium) S 1 x 4200", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stat, groupe] : cas)
        EXPECT_EQ(systeme::groupe_dans_stat(stat), groupe) << stat;
}

// The resident memory of one process, in bytes, read on its own from /proc/<pid>/statm.
std::optional<std::uint64_t> memoire_residente(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t taille = 0;
    std::uint64_t residentes = 0;
    if (!(f >> taille >> residentes))
        return std::nullopt;
    return residentes * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The memory of a group is the sum over its processes: a group of a shell and two sleepers holds
// more than nothing, and a group that no process leads holds nothing.
TEST(Memoire, LeGroupeDUnEnfantEtCeluiDePersonne) {
    auto chef = systeme::lancer_enfant("sh", std::vector<std::string>{"-c", "sleep 600 & wait"}, {},
                                       systeme::Groupe::Propre);
    ASSERT_TRUE(chef) << chef.error().texte();
    const auto seul = memoire_residente(chef->pid());
    ASSERT_TRUE(seul);
    EXPECT_GT(*seul, 0u);
    std::uint64_t groupe = 0;
    EXPECT_TRUE(essai::attendre_que([&] {
        groupe = systeme::memoire_du_groupe(chef->pid());
        return groupe > *seul;
    })) << groupe;
    EXPECT_TRUE(chef->tuer_groupe(10s));
    EXPECT_EQ(systeme::memoire_du_groupe(chef->pid()), 0u);
    EXPECT_GT(systeme::memoire_du_programme(), 0u);
    EXPECT_GT(systeme::memoire_physique(), 0u);
}

// The sanitizers bring an allocator of their own, which these settings do not reach.
#ifdef ORMELIS_SANITISEURS
constexpr bool allocateur_du_systeme = false;
#else
constexpr bool allocateur_du_systeme = true;
#endif

// Keeps a block and what was written into it from being optimised away.
void garder(void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

// The program's resident memory grew by tens of megabytes a print: once a large block had been
// freed, the allocator raised its threshold and carved the next ones out of its arenas, where they
// stayed. With the program's settings a large block is still mapped apart after a larger one was
// freed, and goes back to the system with its free.
TEST(Memoire, UnGrandBlocResteAPartApresUnPlusGrand) {
    if (!allocateur_du_systeme)
        GTEST_SKIP() << "the sanitizer's allocator";
    systeme::regler_l_allocateur();
    constexpr std::size_t mo = 1024 * 1024;
    void* grand = std::malloc(16 * mo);
    ASSERT_NE(grand, nullptr);
    std::memset(grand, 1, 16 * mo);
    garder(grand);
    std::free(grand);

    const auto avant = mallinfo2().hblkhd;
    void* bloc = std::malloc(mo);
    ASSERT_NE(bloc, nullptr);
    std::memset(bloc, 1, mo);
    garder(bloc);
    EXPECT_GE(mallinfo2().hblkhd, avant + mo);
    std::free(bloc);
    EXPECT_EQ(mallinfo2().hblkhd, avant);
}

// What the arenas hold free between blocks still in use goes back to the system when asked.
TEST(Memoire, LeLibreDesArenesRevientAuSysteme) {
    if (!allocateur_du_systeme)
        GTEST_SKIP() << "the sanitizer's allocator";
    systeme::regler_l_allocateur();
    // 64 MB in blocks well under the threshold, so in the arena; one in sixteen stays, the last
    // one among them, so that nothing can go back from the arena's end alone.
    constexpr std::size_t taille = 32 * 1024;
    constexpr std::size_t nombre = 2048;
    std::vector<void*> blocs(nombre);
    for (auto& b : blocs) {
        b = std::malloc(taille);
        ASSERT_NE(b, nullptr);
        std::memset(b, 1, taille);
        garder(b);
    }
    for (std::size_t i = 0; i < nombre; ++i)
        if (i % 16 != 15)
            std::free(std::exchange(blocs[i], nullptr));

    const auto avant = systeme::memoire_du_programme();
    systeme::rendre_la_memoire_liberee();
    const auto apres = systeme::memoire_du_programme();
    // Some 60 MB were free: at least half of it is given back.
    EXPECT_GT(avant, apres + 30 * 1024 * 1024) << avant << " → " << apres;
    for (auto* b : blocs)
        std::free(b);
}

TEST(RemplacerFichier, EcritRemplaceEtNeLaisseRienDerriere) {
    essai::DomicileTemporaire domicile;
    const auto cible = domicile.racine() / "devis.pdf";
    ASSERT_TRUE(systeme::remplacer_fichier(cible, "premier"));
    ASSERT_TRUE(systeme::remplacer_fichier(cible, "second"));
    EXPECT_EQ(contenu(cible), "second");
    struct stat s {};
    ASSERT_EQ(::stat(cible.c_str(), &s), 0);
    const mode_t masque = ::umask(0);
    ::umask(masque);
    EXPECT_EQ(s.st_mode & 0777, 0666 & ~masque);

    ASSERT_TRUE(systeme::remplacer_fichier(domicile.racine() / "secret", "x", 0600));
    ASSERT_EQ(::stat((domicile.racine() / "secret").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);

    // A write that fails leaves the old file and no temporary file.
    AppelsTruques garde;
    systeme::appels_bruts().write = ecrire_selon_scenario;
    scenario = Scenario{{{-1, ENOSPC}}};
    auto echec = systeme::remplacer_fichier(cible, "troisième");
    ASSERT_FALSE(echec);
    EXPECT_EQ(echec.error().appel, "write");
    EXPECT_EQ(contenu(cible), "second");
    std::vector<std::string> fichiers;
    for (const auto& e : fs::directory_iterator(domicile.racine()))
        if (e.is_regular_file())
            fichiers.push_back(e.path().filename());
    std::sort(fichiers.begin(), fichiers.end());
    EXPECT_EQ(fichiers, (std::vector<std::string>{"devis.pdf", "secret"}));

    auto sans_dossier = systeme::remplacer_fichier(domicile.racine() / "absent" / "a.pdf", "x");
    ASSERT_FALSE(sans_dossier);
    EXPECT_EQ(sans_dossier.error().code, ENOENT);
}

// The temporary file beside the target is named after it: for a target of the longest name,
// its name is cut so that it stays a name the file system takes.
TEST(RemplacerFichier, NomLePlusLong) {
    essai::DomicileTemporaire domicile;
    const auto cible = domicile.racine() / std::string(255, 'x');
    ASSERT_TRUE(systeme::remplacer_fichier(cible, "premier"));
    ASSERT_TRUE(systeme::remplacer_fichier(cible, "second"));
    EXPECT_EQ(contenu(cible), "second");
    std::vector<std::string> fichiers;
    for (const auto& e : fs::directory_iterator(domicile.racine()))
        if (e.is_regular_file())
            fichiers.push_back(e.path().filename());
    EXPECT_EQ(fichiers, std::vector<std::string>{cible.filename()});
}

// The temporary names are told from any other file's, whatever the target's name: a start
// removes the ones that killed runs left, and nothing else.
TEST(RemplacerFichier, LesNomsProvisoiresSeReconnaissent) {
    essai::DossierTemporaire d;
    for (const auto& nom : {std::string("registre.json"), std::string(".cache"),
                            std::string("a.ormelis-b"), std::string(255, 'x')}) {
        SCOPED_TRACE(nom);
        // The name it writes under, caught before the rename.
        AppelsTruques garde;
        systeme::appels_bruts().write = [](int fd, const void* octets, std::size_t n) {
            dernier_ecrit = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
            return ::write(fd, octets, n);
        };
        ASSERT_TRUE(systeme::remplacer_fichier(d.chemin() / nom, "x"));
        ASSERT_EQ(dernier_ecrit.parent_path(), d.chemin());
        EXPECT_TRUE(systeme::est_nom_provisoire(dernier_ecrit.filename().string()))
            << dernier_ecrit;
        EXPECT_FALSE(systeme::est_nom_provisoire(nom));
    }
    // A user's own file may look like one (a hidden name, the mark, letters and digits): only
    // the check tells ours, and a name whose check does not match what comes before it is not.
    const std::string nom = systeme::nom_provisoire("registre.json");
    ASSERT_EQ(nom.size(), 14 + 9 + 12 + 1 + 16) << nom;
    EXPECT_TRUE(nom.starts_with(".registre.json.ormelis-")) << nom;
    std::string controle_faux = nom;
    controle_faux.back() = controle_faux.back() == '0' ? '1' : '0';
    std::string aleatoire_change = nom;
    aleatoire_change[24] = aleatoire_change[24] == 'a' ? 'b' : 'a';
    std::string cible_changee = nom;
    cible_changee[1] = 'R';
    for (const std::string& autre :
         {std::string(), std::string("."), std::string(".ormelis-abcdefgh1"),
          std::string("registre.json.ormelis-abcdefgh1"), std::string(".registre.json.abcdefgh1"),
          std::string(".registre.json.ormelis-abcdefgh"),
          std::string(".registre.json.ormelis-ABCDEFGH1"),
          std::string(".registre.json.ormelis-abcd-fgh1"), std::string(".registre.json.ormelis-"),
          std::string(".registre.json.ormelis-k3j9x2qa0"),
          std::string(".a.ormelis-b.ormelis-k3j9x2qa12"), std::string(".budget.ormelis-202401011"),
          std::string(".budget.ormelis-202401011abc-0123456789abcdef"), controle_faux,
          aleatoire_change, cible_changee, nom.substr(1), nom + "x"})
        EXPECT_FALSE(systeme::est_nom_provisoire(autre)) << autre;
    EXPECT_TRUE(systeme::est_nom_provisoire(nom));
    EXPECT_TRUE(systeme::est_nom_provisoire(systeme::nom_provisoire("a.ormelis-b")));
    EXPECT_NE(systeme::nom_provisoire("registre.json"), nom);
}

// Where a link leads in the end, links on the way followed; nothing for a file that is no link,
// a link that leads nowhere, or nothing at all.
TEST(DestinationDuLien, LaFinDuCheminSansLiens) {
    essai::DomicileTemporaire domicile;
    const auto r = fs::canonical(domicile.racine());
    fs::create_directory(r / "ailleurs");
    std::ofstream(r / "ailleurs" / "mimeapps.list") << "";
    fs::create_symlink(r / "ailleurs" / "mimeapps.list", r / "lien");
    fs::create_symlink("lien", r / "lien-du-lien");
    fs::create_symlink(r / "absent", r / "lien-perdu");
    const std::vector<std::pair<fs::path, std::optional<fs::path>>> cas{
        {r / "lien", r / "ailleurs" / "mimeapps.list"},
        {r / "lien-du-lien", r / "ailleurs" / "mimeapps.list"},
        {r / "ailleurs" / "mimeapps.list", std::nullopt},
        {r / "lien-perdu", std::nullopt},
        {r / "absent", std::nullopt},
    };
    for (const auto& [chemin, attendu] : cas)
        EXPECT_EQ(systeme::destination_du_lien(chemin), attendu) << chemin;
}

// The runtime folder is taken only when it is the user's private folder: a relative value, a
// folder others may enter, a link to a private folder, a file, or a missing folder is passed over
// for the session manager's own, or none.
TEST(DossierExecution, SeulUnDossierPriveDeLUtilisateur) {
    essai::DomicileTemporaire domicile;
    const auto& r = domicile.racine();
    fs::create_directory(r / "prive");
    fs::permissions(r / "prive", fs::perms::owner_all);
    fs::create_directory(r / "ouvert");
    fs::permissions(r / "ouvert", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::create_directory_symlink(r / "prive", r / "lien");
    std::ofstream(r / "fichier") << "";
    const auto session = fs::path("/run/user") / std::to_string(::geteuid());
    const std::optional<fs::path> repli =
        systeme::dossier_prive(session) ? std::optional(session) : std::nullopt;
    const std::vector<std::pair<std::string, std::optional<fs::path>>> cas{
        {(r / "prive").string(), r / "prive"},
        {"prive", repli},
        {(r / "ouvert").string(), repli},
        {(r / "lien").string(), repli},
        {(r / "fichier").string(), repli},
        {(r / "absent").string(), repli},
        {"", repli},
    };
    for (const auto& [valeur, attendu] : cas) {
        ::setenv("XDG_RUNTIME_DIR", valeur.c_str(), 1);
        EXPECT_EQ(systeme::dossier_execution(), attendu) << valeur;
    }
}

TEST(ValeurUserDirs, LitLeFichierCommeLeShell) {
    const fs::path profil = "/home/u";
    struct Cas {
        const char* texte;
        std::optional<fs::path> attendu;
    };
    const Cas cas[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/u/Téléchargements"},
        {"# commentaire\n  XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "/home/u/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/srv/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\"\"\n", "/home/u/a \"b\""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"XDG_DOWNLOAD_DIR=\"relatif\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/non-ferme\n", std::nullopt},
        {"XDG_DOWNLOAD_DIRX=\"$HOME/x\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(systeme::valeur_user_dirs(c.texte, "XDG_DOWNLOAD_DIR", profil), c.attendu)
            << c.texte;
}

TEST(DossiersConnus, UnDossierInconnuVideOuManquantNestPasDonne) {
    essai::DomicileTemporaire domicile;
    EXPECT_EQ(systeme::dossier_profil(), domicile.profil());
    EXPECT_EQ(systeme::dossier_donnees_itinerantes(), domicile.donnees());
    // No user-dirs.dirs at all.
    EXPECT_EQ(systeme::dossier_telechargements(), std::nullopt);

    fs::create_directories(domicile.profil() / "Documents");
    domicile.ecrire_user_dirs("XDG_DOWNLOAD_DIR=\"$HOME/\"\n" // the home itself
                              "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                              "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"); // missing folder
    EXPECT_EQ(systeme::dossier_telechargements(), std::nullopt);
    EXPECT_EQ(systeme::dossier_documents(), domicile.profil() / "Documents");

    domicile.ecrire_user_dirs("XDG_DOWNLOAD_DIR=\"$HOME/Absent\"\n");
    EXPECT_EQ(systeme::dossier_telechargements(), std::nullopt);

    // XDG_CONFIG_HOME says where the file is.
    const auto ailleurs = domicile.racine() / "ailleurs";
    fs::create_directories(ailleurs);
    fs::create_directories(domicile.profil() / "DL");
    std::ofstream(ailleurs / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/DL\"\n";
    ::setenv("XDG_CONFIG_HOME", ailleurs.c_str(), 1);
    EXPECT_EQ(systeme::dossier_telechargements(), domicile.profil() / "DL");
}

// A temporary folder that cannot be removed (a file in it that may not be deleted: immutable
// for root, in a folder without write access for anyone else) is said once on standard error,
// with why, and the folder is let go. The error was dropped without a word.
TEST(RepertoireTemporaire, UnDossierQuiResteEstDitUneFois) {
    auto dossier = systeme::RepertoireTemporaire::creer("ormelis-reste-").value();
    const fs::path chemin = dossier.chemin();
    const fs::path sous = chemin / "garde";
    fs::create_directories(sous);
    std::ofstream(sous / "fichier") << "x";
    // What keeps the file, and what lets it go again.
    std::function<void()> relacher;
    if (::geteuid() == 0) {
        const int fd = ::open((sous / "fichier").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int attributs = 0;
        bool pose = ::ioctl(fd, FS_IOC_GETFLAGS, &attributs) == 0;
        if (pose) {
            attributs |= FS_IMMUTABLE_FL;
            pose = ::ioctl(fd, FS_IOC_SETFLAGS, &attributs) == 0;
        }
        ::close(fd);
        if (!pose) {
            fs::remove_all(chemin);
            GTEST_SKIP() << "no immutable file on this file system: " << std::strerror(errno);
        }
        relacher = [f = sous / "fichier"] {
            const int d = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
            int a = 0;
            if (::ioctl(d, FS_IOC_GETFLAGS, &a) == 0) {
                a &= ~FS_IMMUTABLE_FL;
                (void)::ioctl(d, FS_IOC_SETFLAGS, &a);
            }
            ::close(d);
        };
    } else {
        fs::permissions(sous, fs::perms::owner_read | fs::perms::owner_exec);
        relacher = [sous] { fs::permissions(sous, fs::perms::owner_all); };
    }

    ::testing::internal::CaptureStderr();
    { const auto parti = std::move(dossier); }
    const auto erreur = ::testing::internal::GetCapturedStderr();
    relacher();
    EXPECT_TRUE(fs::exists(chemin));
    fs::remove_all(chemin);
    const std::string debut =
        "[ormelis] le dossier temporaire " + chemin.string() + " n'a pas pu être supprimé (";
    EXPECT_TRUE(erreur.starts_with(debut)) << erreur;
    EXPECT_TRUE(
        erreur.ends_with(::geteuid() == 0 ? "Operation not permitted)\n" : "Permission denied)\n"))
        << erreur;
    EXPECT_EQ(std::ranges::count(erreur, '\n'), 1) << erreur;
}

// A zorv:// link is never handed to this program itself: whatever way the registry names it, a
// symbolic link, a path through "..", a hard link or a bare name found in PATH, it is known.
TEST(CeProgramme, ReconnuSousTousSesNoms) {
    const auto dossier = systeme::RepertoireTemporaire::creer("ormelis-nous-").value();
    const fs::path nous = fs::read_symlink("/proc/self/exe");
    const fs::path lien = dossier.chemin() / "lien";
    fs::create_symlink(nous, lien);
    const fs::path dur = dossier.chemin() / "dur";
    std::error_code erreur;
    fs::create_hard_link(nous, dur, erreur); // only where the build folder shares the device

    const char* ancien_path = std::getenv("PATH");
    const std::string path_avant = ancien_path != nullptr ? ancien_path : "";
    ::setenv("PATH", ("/nulle/part::" + dossier.chemin().string()).c_str(), 1);
    struct Cas {
        std::string programme;
        bool nous;
    };
    std::vector<Cas> cas{
        {nous.string(), true},
        {lien.string(), true},
        {(nous.parent_path() / ".." / nous.parent_path().filename() / nous.filename()).string(),
         true},
        {"lien", true}, // found in PATH
        {"/bin/sh", false},
        {"sh", false}, // PATH holds no sh here
        {(dossier.chemin() / "absent").string(), false},
        {"", false},
    };
    if (!erreur)
        cas.push_back({dur.string(), true});
    for (const auto& c : cas)
        EXPECT_EQ(systeme::est_ce_programme(c.programme), c.nous) << c.programme;
    ::setenv("PATH", path_avant.c_str(), 1);
}

} // namespace
