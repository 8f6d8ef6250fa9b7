// The window's run and its stop: against a scripted browser in the test's own process, and the
// real program against a browser stand-in that never finishes the opening.
#include "demarrage/fenetre.hpp"
#include "essai_domicile.hpp"
#include "essai_faux_navigateur.hpp"
#include "essai_processus.hpp"
#include "essai_programme.hpp"
#include "plateforme/services.hpp"
#include "systeme/descripteur.hpp"
#include "systeme/fichier.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <vector>

namespace ormelis::demarrage {
namespace {

using namespace std::chrono_literals;

ui::Node RacineEssai(ui::Scope&) {
    return ui::el("p").text("ouverte");
}

// An edit batch of the renderer: the root was mounted.
bool est_un_lot(const json::Value& m) {
    return m["method"] == "Runtime.evaluate" &&
           m["params"]["expression"].get<std::string>().starts_with(
               "window.__ormelisApplier.appliquer(");
}

struct Issue {
    int code = -1;
    std::string erreur;
    std::size_t lots = 0;
    bool pipe_ferme = false;
    int lancements = 0;
    int arrets = 0;
};

// One window run to its end in a fresh scripted browser, which `armer` sets up, the window at
// hand (to ask for its stop from the browser's side at the moment it chooses).
Issue executer_fenetre(const std::function<void(essai::FauxNavigateur&, Fenetre&)>& armer) {
    ui::Runtime runtime(1);
    const auto services = plateforme::Services::du_programme(runtime);
    auto faux = std::make_shared<essai::FauxNavigateur>();
    Issue issue;
    {
        Fenetre fenetre(runtime, services, std::make_unique<essai::FauxProcessus>(faux),
                        RacineEssai);
        armer(*faux, fenetre);
        ::testing::internal::CaptureStderr();
        issue.code = fenetre.executer();
        issue.erreur = ::testing::internal::GetCapturedStderr();
    }
    issue.lots = static_cast<std::size_t>(std::ranges::count_if(faux->recus, est_un_lot));
    issue.pipe_ferme = faux->ferme;
    issue.lancements = faux->lancements;
    issue.arrets = faux->arrets;
    // Nothing of the browser's side may call into a window that is gone.
    faux->intercepter = nullptr;
    faux->a_la_fermeture = nullptr;
    return issue;
}

TEST(FenetreFactice, OuvreMonteLaRacinePuisSArreteCommeUneFenetreFermee) {
    const auto issue = executer_fenetre([](essai::FauxNavigateur& faux, Fenetre& fenetre) {
        faux.intercepter = [&fenetre](const json::Value& m) {
            if (est_un_lot(m))
                fenetre.demander_arret();
            return false;
        };
    });
    EXPECT_EQ(issue.code, 0);
    EXPECT_EQ(issue.erreur, "");
    EXPECT_EQ(issue.lots, 1U);
    EXPECT_TRUE(issue.pipe_ferme);
    EXPECT_GE(issue.arrets, 1);
}

TEST(FenetreFactice, LeNavigateurQuiSeFermeTermineAvecLeCode0) {
    const auto issue = executer_fenetre([](essai::FauxNavigateur& faux, Fenetre&) {
        faux.intercepter = [&faux](const json::Value& m) {
            if (est_un_lot(m))
                faux.mourir();
            return false;
        };
    });
    EXPECT_EQ(issue.code, 0);
    EXPECT_EQ(issue.erreur, "");
    EXPECT_GE(issue.arrets, 1);
}

// Regression: the stop waited five seconds for an opening that was still waiting for the
// browser, then released the navigator under it; the opening, resumed with its error (or with a
// back end attached in that very moment), called the navigator that was gone, and the program
// ended on a segmentation fault instead of exit code 0. Here the stop comes as each message of
// the opening goes out, that message held for good or answered in the same turn: every time the
// window ends as a closed one does, its browser's pipe closed and the browser stopped, with
// nothing mounted and not a word on standard error.
TEST(FenetreFactice, UnArretAChaqueInstantDeLOuvertureTermineAvecLeCode0) {
    std::vector<std::string> ouverture;
    const auto reference = executer_fenetre([&](essai::FauxNavigateur& faux, Fenetre& fenetre) {
        faux.intercepter = [&](const json::Value& m) {
            if (est_un_lot(m))
                fenetre.demander_arret();
            else
                ouverture.push_back(m["method"]);
            return false;
        };
    });
    ASSERT_EQ(reference.code, 0);
    // The opening: the navigator's own calls, then the binding and the applier of the back end.
    ASSERT_GE(ouverture.size(), 10U);
    EXPECT_EQ(ouverture.end()[-2], "Runtime.addBinding");

    for (std::size_t rang = 0; rang < ouverture.size(); ++rang) {
        for (const bool retenu : {true, false}) {
            SCOPED_TRACE(std::to_string(rang) + " " + ouverture[rang] +
                         (retenu ? " sans réponse" : " répondu"));
            const auto issue = executer_fenetre([&](essai::FauxNavigateur& faux, Fenetre& fenetre) {
                faux.intercepter = [&fenetre, &faux, rang, retenu](const json::Value&) {
                    if (faux.recus.size() != rang + 1)
                        return false;
                    fenetre.demander_arret();
                    return retenu;
                };
            });
            EXPECT_EQ(issue.code, 0);
            EXPECT_EQ(issue.erreur, "");
            EXPECT_EQ(issue.lots, 0U);
            EXPECT_TRUE(issue.pipe_ferme);
            EXPECT_GE(issue.arrets, 1);
        }
    }
}

// Asked again while it stops (a second signal), and again while its browser's pipe is being
// closed: nothing changes.
TEST(FenetreFactice, UnSecondArretPendantLArretNeChangeRien) {
    const auto issue = executer_fenetre([](essai::FauxNavigateur& faux, Fenetre& fenetre) {
        faux.intercepter = [&fenetre](const json::Value& m) {
            if (m["method"] != "Runtime.addBinding")
                return false;
            fenetre.demander_arret();
            fenetre.demander_arret();
            return true;
        };
        faux.a_la_fermeture = [&fenetre] { fenetre.demander_arret(); };
    });
    EXPECT_EQ(issue.code, 0);
    EXPECT_EQ(issue.erreur, "");
    EXPECT_EQ(issue.lots, 0U);
    EXPECT_TRUE(issue.pipe_ferme);
}

// The browser goes away on its own while the window opens, at each message of the opening: with
// exit code 0, its window was closed, and the program ends as a closed window does; killed or
// with another code, the window cannot open, which the program says in one line and its exit
// code. It said the line and ended with 0, as if nothing had failed.
TEST(FenetreFactice, LeNavigateurQuiPartPendantLOuvertureEstUnEchecSaufFenetreFermee) {
    std::size_t messages = 0;
    (void)executer_fenetre([&](essai::FauxNavigateur& faux, Fenetre& fenetre) {
        faux.intercepter = [&](const json::Value& m) {
            if (est_un_lot(m))
                fenetre.demander_arret();
            else
                ++messages;
            return false;
        };
    });
    ASSERT_GE(messages, 10U);
    for (std::size_t rang = 0; rang < messages; ++rang) {
        for (const std::optional<int> code :
             {std::optional<int>(0), std::optional<int>(21), std::optional<int>()}) {
            SCOPED_TRACE(std::to_string(rang) + " " + (code ? std::to_string(*code) : "tué"));
            const auto issue = executer_fenetre([&](essai::FauxNavigateur& faux, Fenetre&) {
                faux.code_de_sortie = code;
                faux.intercepter = [&faux, rang](const json::Value&) {
                    if (faux.recus.size() != rang + 1)
                        return false;
                    faux.mourir();
                    return true;
                };
            });
            EXPECT_EQ(issue.lots, 0U);
            EXPECT_GE(issue.arrets, 1);
            if (code == 0) {
                EXPECT_EQ(issue.code, 0);
                EXPECT_EQ(issue.erreur, "");
            } else {
                EXPECT_EQ(issue.code, code_echec_ouverture);
                EXPECT_TRUE(issue.erreur.starts_with("[ormelis] ")) << issue.erreur;
                EXPECT_EQ(std::ranges::count(issue.erreur, '\n'), 1) << issue.erreur;
            }
        }
    }
}

TEST(FenetreFactice, UnArretAvantLOuvertureNeLanceAucunNavigateur) {
    const auto issue = executer_fenetre(
        [](essai::FauxNavigateur&, Fenetre& fenetre) { fenetre.demander_arret(); });
    EXPECT_EQ(issue.code, 0);
    EXPECT_EQ(issue.erreur, "");
    EXPECT_EQ(issue.lancements, 0);
}

#ifdef ORMELIS_BINARY

// The real program, whose browser is a stand-in (ORMELIS_CHROMIUM) that answers every call of
// the navigator's opening but never the back end's binding: the window stays in its opening for
// good. It notes in its folder that the binding was asked ("attache") and that its pipe was
// closed ("ferme"); given "retenir", it then waits for "quitter" before it quits, so that the test
// can act while the program stops.
class OuvertureSansFin : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(marques);
        const auto script = domicile.racine() / "faux-chromium";
        std::ofstream(script) << R"(#!/bin/bash
d=')" << marques.string() << R"('
repondre() { printf '{"id":%s,"result":%s}\0' "$1" "$2" >&4; }
while IFS= read -r -d '' m <&3; do
  [[ $m =~ \"id\":([0-9]+) ]] || continue
  id=${BASH_REMATCH[1]}
  [[ $m =~ \"method\":\"([A-Za-z.]+)\" ]] || continue
  case ${BASH_REMATCH[1]} in
  Target.setDiscoverTargets)
    repondre "$id" '{}'
    printf '{"method":"Target.targetCreated","params":{"targetInfo":{"targetId":"T1","type":"page"}}}\0' >&4 ;;
  Target.attachToTarget) repondre "$id" '{"sessionId":"S1"}' ;;
  Page.getFrameTree) repondre "$id" '{"frameTree":{"frame":{"id":"F1"}}}' ;;
  Runtime.addBinding) : > "$d/attache" ;;
  Runtime.evaluate)
    case $m in
    *'"location.href ==='*) repondre "$id" '{"result":{"type":"boolean","value":true}}' ;;
    *'"[innerWidth, innerHeight, outerWidth, outerHeight]"'*)
      repondre "$id" '{"result":{"type":"object","value":[1280,860,1280,860]}}' ;;
    *) repondre "$id" '{}' ;;
    esac ;;
  *) repondre "$id" '{}' ;;
  esac
done
: > "$d/ferme"
if [ -e "$d/retenir" ]; then
  while [ ! -e "$d/quitter" ]; do sleep 0.05; done
fi
)";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::vector<std::string> environnement;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view v(*e);
            if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") &&
                !v.starts_with("ORMELIS_CHROMIUM="))
                environnement.emplace_back(v);
        }
        environnement.push_back("ORMELIS_CHROMIUM=" + script.string());
        environnement_ = std::move(environnement);
    }

    void lancer() {
        programme.emplace(domicile.racine(), ORMELIS_BINARY, std::vector<std::string>{},
                          environnement_);
        ASSERT_TRUE(essai::attendre_que([&] {
            return std::filesystem::exists(marques / "attache");
        })) << programme->erreur();
        navigateur = essai::descendants(programme->pid());
        navigateur.erase(navigateur.begin());
        ASSERT_FALSE(navigateur.empty());
    }

    // Nothing left: no process of the browser, no browser folder in the temporary folder.
    void verifier_que_rien_ne_reste() {
        for (pid_t p : navigateur)
            EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
                << p << " " << essai::executable(p);
        for (const auto& e : std::filesystem::directory_iterator(domicile.temporaires()))
            EXPECT_FALSE(e.path().filename().string().starts_with("ormelis-chromium-")) << e.path();
    }

    essai::DomicileTemporaire domicile;
    std::filesystem::path marques = domicile.racine() / "marques";
    std::optional<essai::Programme> programme;
    std::vector<pid_t> navigateur;

private:
    std::vector<std::string> environnement_;
};

TEST_F(OuvertureSansFin, UnSignalPendantLOuvertureTermineAvecLeCode0) {
    ASSERT_NO_FATAL_FAILURE(lancer());
    const auto fin = programme->arreter(SIGTERM);
    EXPECT_EQ(fin.code, 0) << fin.erreur;
    EXPECT_EQ(fin.erreur, "");
    EXPECT_TRUE(std::filesystem::exists(marques / "ferme"));
    verifier_que_rien_ne_reste();
}

// The browser goes away while the window is still opening: the window cannot open, said in one
// line, with a non-zero exit code. It used to be taken for a closed window, exit code 0.
TEST_F(OuvertureSansFin, LaMortDuNavigateurPendantLOuvertureEstUnEchec) {
    ASSERT_NO_FATAL_FAILURE(lancer());
    for (pid_t p : navigateur)
        ::kill(p, SIGKILL);
    const auto fin = programme->attendre(essai::limite_par_defaut);
    EXPECT_EQ(fin.code, code_echec_ouverture);
    EXPECT_TRUE(fin.erreur.starts_with("[ormelis] ")) << fin.erreur;
    EXPECT_EQ(std::ranges::count(fin.erreur, '\n'), 1) << fin.erreur;
    verifier_que_rien_ne_reste();
}

// Regression: the signals that came after the first stayed pending until the end, when the
// program unblocked them and they ended it with their own code (143, 130 or 129) after all.
TEST_F(OuvertureSansFin, UnSecondSignalPendantLArretNeChangeRien) {
    std::ofstream(marques / "retenir").close();
    ASSERT_NO_FATAL_FAILURE(lancer());
    ::kill(programme->pid(), SIGTERM);
    // The program is stopping: it closed its browser's pipe and waits for the browser to go.
    ASSERT_TRUE(essai::attendre_que([&] { return std::filesystem::exists(marques / "ferme"); }));
    for (const int signal : {SIGINT, SIGHUP, SIGTERM})
        ::kill(programme->pid(), signal);
    std::ofstream(marques / "quitter").close();
    const auto fin = programme->attendre(essai::limite_par_defaut);
    EXPECT_EQ(fin.code, 0) << fin.erreur;
    EXPECT_EQ(fin.erreur, "");
    verifier_que_rien_ne_reste();
}

// The real program with a browser that cannot start: one that is not there, one that quits at
// once (as Chromium does when the path of its sockets is too long). It says why in one line and
// ends with a non-zero code; it used to end with 0 after its line. One that quits at once with
// exit code 0 is a window closed while it opened.
TEST(NavigateurQuiNeDemarrePas, UneLigneEtUnCodeNonNul) {
    essai::DomicileTemporaire domicile;
    const auto sans_erreur = domicile.racine() / "sans-erreur";
    std::ofstream(sans_erreur) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(sans_erreur, std::filesystem::perms::owner_all);
    const auto absent = domicile.racine() / "absent";
    struct Cas {
        std::filesystem::path chromium;
        int code;
        std::string erreur;
    };
    const Cas cas[] = {
        {absent, code_echec_ouverture,
         "[ormelis] le navigateur « " + absent.string() +
             " » n'a pas démarré (posix_spawn: No such file or directory)\n"},
        {"/bin/false", code_echec_ouverture,
         "[ormelis] le navigateur ne répond pas (Target.setDiscoverTargets : le navigateur est "
         "fermé)\n"},
        {sans_erreur, 0, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.chromium);
        auto environnement = domicile.environnement();
        environnement.push_back("PATH=/usr/bin:/bin");
        environnement.push_back("ORMELIS_CHROMIUM=" + c.chromium.string());
        const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                                                 environnement, essai::limite_par_defaut);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_TRUE(std::filesystem::is_empty(domicile.temporaires()));
    }
}

// A stop signal at any moment, the first instants included, ends the program as a closed window
// does: exit code 0, nothing left behind (no browser, no browser folder, no temporary file of a
// file replaced by a rename). A signal sent before the window's waiter was there ended it with
// 128 + the signal, its registry or desktop entry half written. The moments count from the one
// the program holds its signals: before that, it is the loader's, not the program's.
TEST(ArretDesLePremierInstant, FinAvecLeCode0EtRienNeReste) {
    essai::DomicileTemporaire domicile;
    auto environnement = domicile.environnement();
    environnement.push_back(
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    constexpr unsigned long long retenus =
        (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1)) | (1ULL << (SIGHUP - 1));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const auto delai : {0ms, 1ms, 5ms, 20ms, 100ms}) {
            SCOPED_TRACE(std::string(sigabbrev_np(signal)) + " " + std::to_string(delai.count()) +
                         " ms");
            essai::Programme programme(domicile.racine(), ORMELIS_BINARY, {}, environnement);
            ASSERT_TRUE(programme.lance());
            ASSERT_TRUE(essai::attendre_que(
                [&] {
                    const auto bloques = essai::signaux_bloques(programme.pid());
                    return essai::executable(programme.pid()) == "ormelis" && bloques &&
                           (*bloques & retenus) == retenus;
                },
                // Shorter than the shortest delay tried, so that each moment stays close to the
                // one the program holds its signals from, without spinning a core meanwhile.
                essai::limite_par_defaut, [] { std::this_thread::sleep_for(200us); }));
            std::this_thread::sleep_for(delai);
            const auto tous = essai::descendants(programme.pid());
            const auto fin = programme.arreter(signal);
            EXPECT_EQ(fin.code, 0) << fin.erreur;
            EXPECT_EQ(fin.erreur, "");
            for (pid_t p : tous)
                EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
                    << p << " " << essai::executable(p);
            std::error_code erreur;
            for (const auto& racine : {domicile.racine(), domicile.temporaires().parent_path()})
                for (const auto& e :
                     std::filesystem::recursive_directory_iterator(racine, erreur)) {
                    const auto nom = e.path().filename().string();
                    EXPECT_FALSE(systeme::est_nom_provisoire(nom)) << e.path();
                    EXPECT_FALSE(nom.starts_with(vue::prefixe_dossier_navigateur)) << e.path();
                }
        }
    }
}

// The registry's lock held by another writer: the start waits for it, before its window's stop
// signals have a taker, and is sent a stop meanwhile. The signal waits for the registration to
// end, whole, then the program ends as asked. It used to end the process on the spot (143, 130,
// 129), whatever it was writing.
TEST(ArretDesLePremierInstant, UnSignalPendantLEnregistrementAttendSaFin) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        essai::DomicileTemporaire domicile;
        auto environnement = domicile.environnement();
        environnement.push_back(
            "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        const auto zorvane = domicile.config() / "Zorvane";
        std::filesystem::create_directories(zorvane);
        systeme::Descripteur verrou(
            ::open((zorvane / "registre.verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(verrou);
        ASSERT_EQ(::flock(verrou.get(), LOCK_EX), 0);

        essai::Programme programme(domicile.racine(), ORMELIS_BINARY, {}, environnement);
        ASSERT_TRUE(essai::attendre_que([&] { return essai::attend_un_verrou(programme.pid()); }))
            << programme.erreur();
        ::kill(programme.pid(), signal);
        verrou.fermer();
        const auto fin = programme.attendre(essai::limite_par_defaut);
        EXPECT_EQ(fin.code, 0) << fin.erreur;
        EXPECT_EQ(fin.erreur, "");
        // Registered, whole.
        EXPECT_NE(essai::contenu_fichier(zorvane / "registre.json").find(ORMELIS_BINARY),
                  std::string::npos);
        for (const auto& e : std::filesystem::directory_iterator(zorvane))
            EXPECT_FALSE(systeme::est_nom_provisoire(e.path().filename().string())) << e.path();
    }
}

#endif

} // namespace
} // namespace ormelis::demarrage
