// The window's end in the real browser, in an app window on a display of its own (Xvfb). Closed
// by the user in any of the ways a user closes it, the editor ends with exit code 0, says nothing
// and leaves nothing behind; its browser dead, with 1 and the line that says how, before a restart
// of the browser and after. Every close used to end the editor with 1 and "la page du navigateur
// s'est détachée (Render process gone.)": Chromium 156 says so as its window closes.
#include "demarrage/fenetre.hpp"
#include "essai_affichage.hpp"
#include "essai_domicile.hpp"
#include "essai_processus.hpp"
#include "essai_programme.hpp"
#include "essai_saisie.hpp"
#include "plateforme/services.hpp"
#include "racine.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/pont.hpp"

#include "json/sink.hpp"
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

namespace ormelis::demarrage {
namespace {

class TransportEspion;

// What the window's browser is told and answers, seen from the test's thread while the window
// runs on its own: the page's session, the edit batches answered (the window is open), each
// browser started; and calls of the test's own on the same pipe, whose answers the navigator
// drops (their ids are none of its own).
struct Espion {
    // The state; and the writes to the pipe, taken alone: a write may wait for the browser, which
    // may wait for the reader, which takes the state's.
    std::mutex mutex;
    std::mutex envoi;
    std::condition_variable change;
    std::string session;
    // The edit batches of the current browser, sent and answered.
    std::set<std::int64_t> lots_envoyes;
    int lots_repondus = 0;
    std::vector<pid_t> navigateurs;
    // The current browser's pipe, while it is open (under `envoi`).
    TransportEspion* transport = nullptr;
    Fenetre* fenetre = nullptr;
    std::int64_t prochain_id = 1'000'000'000;

    // Sends a call of the test's own, to the page's session or to the browser.
    void injecter(std::string_view methode, json::Value parametres, bool a_la_page);

    template <class Condition>
    bool attendre(Condition condition) {
        std::unique_lock verrou(mutex);
        return change.wait_for(verrou, essai::limite_par_defaut, condition);
    }
};

// The id a message starts with, as the browser and the navigator write them ({"id":N,...}).
std::optional<std::int64_t> id_de(std::string_view message) {
    constexpr std::string_view debut = R"({"id":)";
    if (!message.starts_with(debut))
        return std::nullopt;
    std::int64_t id = 0;
    const auto* fin = message.data() + message.size();
    if (std::from_chars(message.data() + debut.size(), fin, id).ec != std::errc())
        return std::nullopt;
    return id;
}

class TransportEspion final : public vue::Transport {
public:
    TransportEspion(std::unique_ptr<vue::Transport> t, std::shared_ptr<Espion> e)
        : t_(std::move(t)), e_(std::move(e)) {}
    void demarrer(vue::Recepteur r) override {
        r.message = [e = e_, suite = std::move(r.message)](std::string m) {
            if (const auto id = id_de(m)) {
                std::lock_guard verrou(e->mutex);
                if (e->lots_envoyes.erase(*id) == 1) {
                    ++e->lots_repondus;
                    e->change.notify_all();
                }
            }
            suite(std::move(m));
        };
        t_->demarrer(std::move(r));
    }
    bool envoyer(std::string_view m) override {
        {
            std::lock_guard verrou(e_->mutex);
            constexpr std::string_view session = R"("sessionId":")";
            if (const auto i = m.find(session); e_->session.empty() && i != std::string_view::npos)
                e_->session = m.substr(i + session.size(),
                                       m.find('"', i + session.size()) - i - session.size());
            if (const auto id = id_de(m);
                id && m.find("__ormelisApplier.appliquer(") != std::string_view::npos)
                e_->lots_envoyes.insert(*id);
        }
        std::lock_guard verrou(e_->envoi);
        return t_->envoyer(m);
    }
    // A write of the test's own, `envoi` held.
    bool envoyer_tel_quel(std::string_view m) { return t_->envoyer(m); }
    void fermer() override {
        std::lock_guard verrou(e_->envoi);
        if (e_->transport == this)
            e_->transport = nullptr;
        t_->fermer();
    }

private:
    std::unique_ptr<vue::Transport> t_;
    std::shared_ptr<Espion> e_;
};

void Espion::injecter(std::string_view methode, json::Value parametres, bool a_la_page) {
    json::Value m = json::Value::object();
    m["method"] = methode;
    m["params"] = std::move(parametres);
    {
        std::lock_guard verrou(mutex);
        m["id"] = prochain_id++;
        if (a_la_page)
            m["sessionId"] = session;
    }
    std::lock_guard verrou(envoi);
    if (transport != nullptr)
        (void)transport->envoyer_tel_quel(json::write_compact(m));
}

class ChromiumEspion final : public vue::ProcessusNavigateur {
public:
    explicit ChromiumEspion(std::shared_ptr<Espion> e) : e_(std::move(e)) {}
    std::expected<std::unique_ptr<vue::Transport>, std::string> lancer() override {
        auto t = chromium_.lancer();
        if (!t)
            return t;
        auto espion = std::make_unique<TransportEspion>(std::move(*t), e_);
        {
            std::lock_guard verrou(e_->envoi);
            e_->transport = espion.get();
        }
        std::lock_guard verrou(e_->mutex);
        e_->session.clear();
        e_->lots_envoyes.clear();
        e_->lots_repondus = 0;
        if (const auto pid = chromium_.groupe())
            e_->navigateurs.push_back(*pid);
        e_->change.notify_all();
        return espion;
    }
    void arreter() override { chromium_.arreter(); }
    [[nodiscard]] std::optional<pid_t> groupe() const override { return chromium_.groupe(); }
    [[nodiscard]] std::optional<int> code_de_sortie() const override {
        return chromium_.code_de_sortie();
    }
    [[nodiscard]] std::optional<int> signal_de_fin() const override {
        return chromium_.signal_de_fin();
    }

private:
    std::shared_ptr<Espion> e_;
    vue::Chromium chromium_{vue::OptionsChromium{.affichage = vue::Affichage::Fenetre}};
};

// A print that overran its limit restarts the browser: here, the root does so once mounted.
asio::awaitable<void> relancer_le_navigateur(vue::Pont& pont) {
    (void)co_await pont.relancer();
}

ui::Node RacineQuiRelanceSonNavigateur(ui::Scope& s) {
    auto& pont = vue::use_pont(s);
    ui::use_effect(s, [&s, &pont] { ui::spawn(s, relancer_le_navigateur(pont)); });
    return ui::el("p").text("relancée");
}

struct Fin {
    int code = -1;
    std::string erreur;
};

// The renderers among these processes (the page's, and a spare one at times).
std::vector<pid_t> rendus(const std::vector<essai::Vu>& processus) {
    std::vector<pid_t> r;
    for (const auto& p : processus) {
        std::ifstream f("/proc/" + std::to_string(p.pid) + "/cmdline");
        const std::string ligne((std::istreambuf_iterator<char>(f)), {});
        if (!essai::disparu(p) && ligne.find("--type=renderer") != std::string::npos)
            r.push_back(p.pid);
    }
    return r;
}

// What a folder of the user's holds, every entry by its path under it, but what the program
// itself keeps there: its own folders ("Zorvane"), the scheme's desktop entry and its default
// (`.local/share/applications`, `mimeapps.list`), and the test's user-dirs.dirs.
std::vector<std::string> etranger_au_programme(const std::filesystem::path& dossier) {
    std::vector<std::string> r;
    std::error_code erreur;
    for (auto it = std::filesystem::recursive_directory_iterator(dossier, erreur);
         it != std::filesystem::recursive_directory_iterator(); it.increment(erreur)) {
        const auto chemin = std::filesystem::relative(it->path(), dossier).string();
        const auto nom = it->path().filename().string();
        if (nom == "Zorvane" || nom == "applications") {
            it.disable_recursion_pending();
            continue;
        }
        if (nom == "mimeapps.list" || nom == "user-dirs.dirs" || chemin == ".config" ||
            chemin == ".local" || chemin == ".local/share")
            continue;
        r.push_back(chemin);
    }
    return r;
}

class FermetureReelle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb absent";
        affichage.emplace(domicile.racine());
        ASSERT_FALSE(affichage->nom().empty()) << affichage->erreur();
    }

    // The program's window run on a thread of its own, in the real browser on the display, until
    // it ends; once it is open in its `navigateurs`-th browser (an edit batch of that browser
    // answered), `agir` does what the user does. Its exit code and what it wrote on standard
    // error.
    Fin executer(const std::function<void(Espion&)>& agir, ComposantRacine racine = Racine,
                 std::size_t navigateurs = 1) {
        auto espion = std::make_shared<Espion>();
        Fin fin;
        ::testing::internal::CaptureStderr();
        {
            const essai::AffichagePose pose(affichage->nom());
            std::thread fenetre([&] {
                ui::Runtime runtime(1);
                const auto services = plateforme::Services::du_programme(runtime);
                Fenetre f(runtime, services, std::make_unique<ChromiumEspion>(espion), racine);
                {
                    std::lock_guard verrou(espion->mutex);
                    espion->fenetre = &f;
                }
                fin.code = f.executer();
                std::lock_guard verrou(espion->mutex);
                espion->fenetre = nullptr;
            });
            const bool ouverte = espion->attendre([&] {
                return espion->navigateurs.size() == navigateurs && espion->lots_repondus >= 1 &&
                       espion->fenetre != nullptr;
            });
            EXPECT_TRUE(ouverte);
            if (ouverte) {
                pid_t dernier = 0;
                {
                    std::lock_guard verrou(espion->mutex);
                    dernier = espion->navigateurs.back();
                }
                navigateur = essai::vus(essai::descendants(dernier));
                agir(*espion);
            } else {
                std::lock_guard verrou(espion->mutex);
                if (espion->fenetre != nullptr)
                    espion->fenetre->demander_arret();
            }
            fenetre.join();
        }
        fin.erreur = ::testing::internal::GetCapturedStderr();
        return fin;
    }

#ifdef ORMELIS_BINARY
    // The program itself in `environnement`, its window closed with the window manager's close
    // button once the shell laid in the page has given it its title (killed if it never does):
    // how it ended.
    systeme::SortieReg fermer_le_programme(const std::vector<std::string>& environnement) {
        essai::Programme programme(domicile.racine(), ORMELIS_BINARY, {}, environnement);
        std::optional<unsigned long> fenetre;
        const bool ouverte = essai::attendre_que([&] {
            fenetre = essai::fenetre_nommee(affichage->nom(), vue::configuration_fenetre().titre);
            return fenetre.has_value();
        });
        EXPECT_TRUE(ouverte) << programme.erreur();
        navigateur = essai::vus(essai::descendants(programme.pid()));
        if (!navigateur.empty())
            navigateur.erase(navigateur.begin());
        if (!ouverte)
            return programme.arreter(SIGKILL);
        EXPECT_TRUE(essai::demander_la_fermeture(affichage->nom(), *fenetre));
        return programme.attendre(essai::limite_par_defaut);
    }
#endif

    // Nothing left: no process of the last browser, no browser folder.
    void verifier_que_rien_ne_reste() {
        for (const auto& p : navigateur)
            EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
                << p.pid << " " << essai::executable(p.pid);
        for (const auto& e : std::filesystem::directory_iterator(domicile.temporaires()))
            EXPECT_FALSE(e.path().filename().string().starts_with(vue::prefixe_dossier_navigateur))
                << e.path();
    }

    essai::DomicileTemporaire domicile;
    std::optional<essai::AffichageVirtuel> affichage;
    std::vector<essai::Vu> navigateur;
};

// Closed by the user, however: exit code 0, nothing said, nothing left.
TEST_F(FermetureReelle, LaFenetreFermeeParLUtilisateurFinitAvecLeCode0) {
    const auto titre = vue::configuration_fenetre().titre;
    const std::pair<const char*, std::function<void(Espion&)>> fermetures[] = {
        // The window manager's close button.
        {"WM_DELETE_WINDOW",
         [&](Espion&) {
             std::optional<unsigned long> fenetre;
             ASSERT_TRUE(essai::attendre_que([&] {
                 fenetre = essai::fenetre_nommee(affichage->nom(), titre);
                 return fenetre.has_value();
             }));
             EXPECT_TRUE(essai::demander_la_fermeture(affichage->nom(), *fenetre));
         }},
        {"Ctrl+W",
         [](Espion& e) {
             for (auto& touche : essai::evenements_touche("w", {.ctrl = true}))
                 e.injecter("Input.dispatchKeyEvent", std::move(touche), true);
         }},
        {"window.close()",
         [](Espion& e) {
             e.injecter("Runtime.evaluate", json::Value{{"expression", "window.close()"}}, true);
         }},
        {"Browser.close", [](Espion& e) { e.injecter("Browser.close", {}, false); }},
    };
    for (const auto& [nom, fermer] : fermetures) {
        SCOPED_TRACE(nom);
        const auto fin = executer(fermer);
        EXPECT_EQ(fin.code, 0);
        EXPECT_EQ(fin.erreur, "");
        verifier_que_rien_ne_reste();
        // Nothing of the browser's in the user's folders: its crash reports went into the
        // configuration folder (chromium/Crash Reports), dconf's and mesa's caches into the
        // cache.
        for (const auto& d :
             {domicile.profil(), domicile.config(), domicile.cache(), domicile.donnees()})
            EXPECT_EQ(etranger_au_programme(d), std::vector<std::string>{}) << d;
    }
}

// Its browser killed by a crash, before any restart and after one: exit code 1 and the line
// that says how. After a restart it used to end with 0 and not a word.
TEST_F(FermetureReelle, LaMortDuNavigateurFinitAvecLeCode1AvantEtApresUneRelance) {
    const auto tuer = [](Espion& e) {
        std::lock_guard verrou(e.mutex);
        ::kill(e.navigateurs.back(), SIGSEGV);
    };
    const auto avant = executer(tuer);
    EXPECT_EQ(avant.code, code_echec_navigateur);
    EXPECT_EQ(avant.erreur, "[ormelis] le navigateur s'est arrêté (signal SIGSEGV)\n");
    verifier_que_rien_ne_reste();

    const auto apres = executer(tuer, RacineQuiRelanceSonNavigateur, 2);
    EXPECT_EQ(apres.code, code_echec_navigateur);
    EXPECT_EQ(apres.erreur, "[ormelis] le navigateur s'est arrêté (signal SIGSEGV)\n");
    verifier_que_rien_ne_reste();
}

// The page's renderer killed by SIGSEGV (a crash) or by SIGKILL: exit code 1 and the line that
// says how its process ended, as the browser says it after the crash. Every such crash was said
// "mémoire épuisée ?": Chromium 156 says the crash first, without its cause, and the cause was
// dropped.
TEST_F(FermetureReelle, LePlantageDeLaPageDitSaCause) {
    const std::pair<int, const char*> cas[] = {
        {SIGSEGV, "[ormelis] la page du navigateur s'est arrêtée (le processus de la page a "
                  "planté, signal SIGSEGV)\n"},
        {SIGKILL, "[ormelis] la page du navigateur s'est arrêtée (le processus de la page a été "
                  "tué, signal SIGKILL)\n"},
    };
    for (const auto& [signal, ligne] : cas) {
        SCOPED_TRACE(sigabbrev_np(signal));
        const auto fin = executer([&, sig = signal](Espion&) {
            const auto pids = rendus(navigateur);
            ASSERT_FALSE(pids.empty());
            for (const pid_t p : pids)
                ::kill(p, sig);
        });
        EXPECT_EQ(fin.code, code_echec_navigateur);
        EXPECT_EQ(fin.erreur, ligne);
        verifier_que_rien_ne_reste();
    }
}

#ifdef ORMELIS_BINARY
// The program itself, its window closed with its close button (what `make run` and any script
// around the editor see): exit code 0, nothing on standard error, nothing left.
TEST_F(FermetureReelle, LeProgrammeDontLaFenetreEstFermeeFinitAvecLeCode0) {
    std::vector<std::string> environnement;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") &&
            !v.starts_with("ORMELIS_"))
            environnement.emplace_back(v);
    }
    environnement.push_back("DISPLAY=" + affichage->nom());
    const auto fin = fermer_le_programme(environnement);
    EXPECT_EQ(fin.code, 0);
    EXPECT_EQ(fin.erreur, "");
    verifier_que_rien_ne_reste();
}

// A new user's session: a home and nothing else of the XDG folders. Its window closed, the editor
// leaves nothing of its browser's in the home. It left `.config/chromium` (the crash reports'
// folder) and `.cache/dconf`.
TEST_F(FermetureReelle, LeDomicileNeGardeRienDuNavigateur) {
    const auto maison = domicile.racine() / "nouvel-utilisateur";
    std::filesystem::create_directories(maison);
    const std::vector<std::string> environnement{
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + maison.string(), "TMPDIR=" + domicile.temporaires().string(),
        "DISPLAY=" + affichage->nom()};
    const auto fin = fermer_le_programme(environnement);
    EXPECT_EQ(fin.code, 0);
    EXPECT_EQ(fin.erreur, "");
    verifier_que_rien_ne_reste();
    EXPECT_EQ(etranger_au_programme(maison), std::vector<std::string>{});
}

// A browser that quits at once with exit code 0, with a display there: it announced no page, so
// no window was closed, and none opened. It ended the editor with 0 and not a word, no window.
TEST_F(FermetureReelle, UnNavigateurQuiQuitteSansRepondreEstUnEchec) {
    auto environnement = domicile.environnement();
    environnement.push_back("PATH=/usr/bin:/bin");
    environnement.push_back("DISPLAY=" + affichage->nom());
    environnement.emplace_back("ORMELIS_CHROMIUM=/bin/true");
    const auto fin = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {}, environnement,
                                               essai::limite_par_defaut);
    EXPECT_EQ(fin.code, code_echec_ouverture);
    EXPECT_EQ(fin.erreur, "[ormelis] le navigateur s'est arrêté pendant l'ouverture de la fenêtre "
                          "(code de sortie 0)\n");
    verifier_que_rien_ne_reste();
}
#endif

} // namespace
} // namespace ormelis::demarrage
