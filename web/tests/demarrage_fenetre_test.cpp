// The window's run and its stop: against a scripted browser in the test's own process, and the
// real program against a browser stand-in that never finishes the opening.
#include "demarrage/fenetre.hpp"
#include "essai_domicile.hpp"
#include "essai_faux_navigateur.hpp"
#include "essai_fins_chromium.hpp"
#include "essai_processus.hpp"
#include "essai_programme.hpp"
#include "plateforme/services.hpp"
#include "systeme/descripteur.hpp"
#include "systeme/fichier.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/decoupeur.hpp"
#include "vue/pont.hpp"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sstream>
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
    // What the log said (spdlog writes on standard output here).
    std::string journal;
    std::size_t lots = 0;
    bool pipe_ferme = false;
    int lancements = 0;
    int arrets = 0;
};

// One window run to its end in a fresh scripted browser, which `armer` sets up, the window at
// hand (to ask for its stop from the browser's side at the moment it chooses).
Issue executer_fenetre(const std::function<void(essai::FauxNavigateur&, Fenetre&)>& armer,
                       OptionsFenetre options = {}, ComposantRacine racine = RacineEssai) {
    ui::Runtime runtime(1);
    const auto services = plateforme::Services::du_programme(runtime);
    auto faux = std::make_shared<essai::FauxNavigateur>();
    Issue issue;
    {
        Fenetre fenetre(runtime, services, std::make_unique<essai::FauxProcessus>(faux), racine,
                        options);
        armer(*faux, fenetre);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        issue.code = fenetre.executer();
        issue.journal = ::testing::internal::GetCapturedStdout();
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
// code. It said the line and ended with 0, as if nothing had failed. A browser gone before it
// announced its page (at the first call) had no window to close: whatever its code, the window
// could not open. It ended with 0 and not a word too.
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
            if (code == 0 && rang > 0) {
                EXPECT_EQ(issue.code, 0);
                EXPECT_EQ(issue.erreur, "");
                // Nor a word in the log: a window closed is no anomaly of the opening. It warned
                // of a window size it could not read.
                EXPECT_EQ(issue.journal, "");
            } else {
                EXPECT_EQ(issue.code, code_echec_ouverture);
                EXPECT_TRUE(issue.erreur.starts_with("[ormelis] ")) << issue.erreur;
                EXPECT_EQ(std::ranges::count(issue.erreur, '\n'), 1) << issue.erreur;
            }
            if (code == 0 && rang == 0) {
                EXPECT_EQ(issue.erreur, "[ormelis] le navigateur s'est arrêté pendant l'ouverture "
                                        "de la fenêtre (code de sortie 0)\n");
            }
        }
    }
}

// The browser's end once the window is open, in the editor and in a self-test. The editor ends
// with 0 when its window was closed (its page went first, or the browser quit with exit code 0);
// a browser that dies by a signal or with another code, or whose page crashes, is a failure, said
// in one line with its end. It used to be taken for a closed window: exit code 0, not a word. A
// self-test fails at any end before its verdict (the bridge and print self-tests said "proved"
// with no proof); after the verdict, the verdict holds.
TEST(FenetreFactice, LaFinDuNavigateurFenetreOuverte) {
    using Faux = essai::FauxNavigateur;
    struct Cas {
        const char* nom;
        std::function<void(Faux&)> fin;
        std::string editeur; // the editor's line, none for a closed window (exit code 0)
        std::string preuve;  // the self-test's line
    };
    const auto partir = [](std::optional<int> code, std::optional<int> signal) {
        return [code, signal](Faux& faux) {
            faux.code_de_sortie = code;
            faux.signal_de_fin = signal;
            faux.mourir();
        };
    };
    const std::string arret = "[ormelis] le navigateur s'est arrêté (";
    const std::string avant = " avant la fin de la preuve\n";
    const Cas cas[] = {
        {"quitte avec 0", partir(0, std::nullopt), "", arret + "code de sortie 0)" + avant},
        {"quitte avec 21", partir(21, std::nullopt), arret + "code de sortie 21)\n",
         arret + "code de sortie 21)" + avant},
        {"tué", partir(std::nullopt, SIGKILL), arret + "signal SIGKILL)\n",
         arret + "signal SIGKILL)" + avant},
        {"planté", partir(std::nullopt, SIGSEGV), arret + "signal SIGSEGV)\n",
         arret + "signal SIGSEGV)" + avant},
        {"fenêtre fermée",
         [](Faux& faux) {
             faux.evenement("Target.targetDestroyed", {{"targetId", "T1"}}, false);
             faux.code_de_sortie = std::nullopt;
             faux.signal_de_fin = SIGTERM;
             faux.mourir();
         },
         "", "[ormelis] la fenêtre s'est fermée" + avant},
        // The page's crash, its cause said next (Chromium 156): it used to be said "mémoire
        // épuisée ?", the cause dropped.
        {"page tombée (Chromium 156)",
         [](Faux& faux) {
             for (const auto& m : essai::pour_le_faux(essai::plantage_chromium_156))
                 faux.recepteur.message(m);
         },
         "[ormelis] la page du navigateur s'est arrêtée (le processus de la page a planté, signal "
         "SIGTRAP)\n",
         "[ormelis] la page du navigateur s'est arrêtée (le processus de la page a planté, signal "
         "SIGTRAP)" +
             avant},
        // Without a word of how, once the wait for it is over, the guess.
        {"page tombée",
         [](Faux& faux) { faux.evenement("Inspector.targetCrashed", json::Value::object()); },
         "[ormelis] la page du navigateur s'est arrêtée (mémoire épuisée ?)\n",
         "[ormelis] la page du navigateur s'est arrêtée (mémoire épuisée ?)" + avant},
        // The pipe's reader met a message past its limit: it read no more, then let go.
        {"message trop long",
         [](Faux& faux) {
             faux.recepteur.trop_long(vue::taille_message_max);
             faux.mourir();
         },
         "[ormelis] un message du navigateur dépasse 64 Mo : il n'est pas lu\n",
         "[ormelis] un message du navigateur dépasse 64 Mo : il n'est pas lu" + avant},
    };
    for (const auto& c : cas) {
        for (const auto usage : {Usage::Editeur, Usage::Preuve}) {
            const bool preuve = usage == Usage::Preuve;
            SCOPED_TRACE(std::string(c.nom) + (preuve ? " (preuve)" : " (éditeur)"));
            const auto issue = executer_fenetre(
                [&c](Faux& faux, Fenetre&) {
                    faux.intercepter = [&faux, &c](const json::Value& m) {
                        if (est_un_lot(m))
                            c.fin(faux);
                        return false;
                    };
                },
                // A wait for what the browser has still to say is over at once.
                {.usage = usage,
                 .attente_depart = {std::chrono::hours(1), [](auto, std::function<void()> echue) {
                                        echue();
                                        return std::make_shared<int>(0);
                                    }}});
            const std::string& attendu = preuve ? c.preuve : c.editeur;
            EXPECT_EQ(issue.erreur, attendu);
            EXPECT_EQ(issue.code, attendu.empty() ? 0 : code_echec_navigateur);
            EXPECT_EQ(issue.lots, 1U);
            EXPECT_GE(issue.arrets, 1);
        }
    }
    // The self-test's verdict is the end, whatever the browser does after it.
    for (const int verdict : {0, 1}) {
        SCOPED_TRACE(verdict);
        const auto issue = executer_fenetre(
            [verdict](Faux& faux, Fenetre& fenetre) {
                faux.intercepter = [&faux, &fenetre, verdict](const json::Value& m) {
                    if (!est_un_lot(m))
                        return false;
                    fenetre.terminer(verdict);
                    faux.code_de_sortie = std::nullopt;
                    faux.signal_de_fin = SIGKILL;
                    faux.mourir();
                    return false;
                };
            },
            {.usage = Usage::Preuve});
        EXPECT_EQ(issue.code, verdict);
        EXPECT_EQ(issue.erreur, "");
    }
}

// The window closed as Chromium 156 tells it: its page detached "Render process gone.", then
// closed; the browser closes its pipe and exits a moment later. Every such close ended the editor
// with exit code 1 and "la page du navigateur s'est détachée (Render process gone.)". The window
// now lets the browser go on its own, then judges its end: exit code 0 is a closed window (exit
// code 0, not a word, and the self-test fails, its proof not given); a signal or another code, a
// failure. A page only detached, whose browser keeps running until the wait is over, is a
// failure too; one the browser closed, a closed window. A stop asked meanwhile is a stop.
TEST(FenetreFactice, LaFermetureDuNavigateurSeJugeQuandIlEstParti) {
    using Faux = essai::FauxNavigateur;
    // What the browser does once the window waits for it to go.
    enum class Ensuite : unsigned char { Part, Reste, Arret };
    struct Cas {
        const char* nom;
        std::vector<std::string> messages;
        Ensuite ensuite;
        std::optional<int> code;
        std::optional<int> signal;
        std::string editeur;
        std::string preuve;
    };
    const std::string fermee = "[ormelis] la fenêtre s'est fermée avant la fin de la preuve\n";
    const auto fermeture = essai::pour_le_faux(essai::fermeture_chromium_156);
    const std::vector<std::string> detache = {fermeture.front()};
    const std::string arret = "[ormelis] le navigateur s'est arrêté (";
    const std::string avant = " avant la fin de la preuve\n";
    const Cas cas[] = {
        {"fermée, quitte avec 0", fermeture, Ensuite::Part, 0, std::nullopt, "", fermee},
        {"fermée, planté en partant", fermeture, Ensuite::Part, std::nullopt, SIGSEGV,
         arret + "signal SIGSEGV)\n", arret + "signal SIGSEGV)" + avant},
        {"fermée, quitte avec 21", fermeture, Ensuite::Part, 21, std::nullopt,
         arret + "code de sortie 21)\n", arret + "code de sortie 21)" + avant},
        {"fermée, reste", fermeture, Ensuite::Reste, 0, std::nullopt, "", fermee},
        {"détachée, reste", detache, Ensuite::Reste, 0, std::nullopt,
         "[ormelis] la page du navigateur s'est détachée (le processus qui affichait la page "
         "s'est arrêté)\n",
         "[ormelis] la page du navigateur s'est détachée (le processus qui affichait la page "
         "s'est arrêté)" +
             avant},
        {"détachée, un arrêt pendant l'attente", detache, Ensuite::Arret, 0, std::nullopt, "", ""},
    };
    for (const auto& c : cas) {
        for (const auto usage : {Usage::Editeur, Usage::Preuve}) {
            const bool preuve = usage == Usage::Preuve;
            SCOPED_TRACE(std::string(c.nom) + (preuve ? " (preuve)" : " (éditeur)"));
            Faux* navigateur = nullptr;
            Fenetre* fenetre = nullptr;
            int attentes = 0;
            OptionsFenetre options{.usage = usage};
            // The wait begins: the browser does what the case says, then or never.
            options.attente_depart.armer = [&](std::chrono::milliseconds,
                                               std::function<void()> echue) {
                ++attentes;
                switch (c.ensuite) {
                case Ensuite::Part:
                    navigateur->code_de_sortie = c.code;
                    navigateur->signal_de_fin = c.signal;
                    navigateur->mourir();
                    break;
                case Ensuite::Reste:
                    echue();
                    break;
                case Ensuite::Arret:
                    fenetre->demander_arret();
                    break;
                }
                return std::make_shared<int>(0);
            };
            const auto issue = executer_fenetre(
                [&](Faux& faux, Fenetre& f) {
                    navigateur = &faux;
                    fenetre = &f;
                    faux.intercepter = [&faux, &c](const json::Value& m) {
                        if (est_un_lot(m))
                            for (const auto& message : c.messages)
                                faux.recepteur.message(message);
                        return false;
                    };
                },
                options);
            const std::string& attendu = preuve ? c.preuve : c.editeur;
            EXPECT_EQ(issue.erreur, attendu);
            EXPECT_EQ(issue.code, attendu.empty() ? 0 : code_echec_navigateur);
            EXPECT_EQ(attentes, 1);
            EXPECT_TRUE(issue.pipe_ferme);
        }
    }

    // Closed so while the window opens: the opening fails, and the browser's end says how.
    const auto issue = executer_fenetre(
        [&fermeture](Faux& faux, Fenetre&) {
            faux.intercepter = [&faux, &fermeture](const json::Value& m) {
                if (m["method"] != "Page.getFrameTree")
                    return false;
                for (const auto& message : fermeture)
                    faux.recepteur.message(message);
                faux.mourir();
                return true;
            };
        },
        {.attente_depart = {std::chrono::hours(1), [](auto, auto) {
                                ADD_FAILURE() << "gone: no wait";
                                return std::make_shared<int>(0);
                            }}});
    EXPECT_EQ(issue.code, 0);
    EXPECT_EQ(issue.erreur, "");
    EXPECT_EQ(issue.lots, 0U);
}

// The window restarts its browser (a print that overran its limit does), then the new browser
// dies. The restart's close of the old browser's pipe stayed the new browser's: its crash, or its
// exit code 21, ended the editor with 0 and not a word, and the self-test said "la fenêtre s'est
// fermée". Each browser's life is now its own.
asio::awaitable<void> relancer_une_fois(vue::Pont& pont) {
    (void)co_await pont.relancer();
}

ui::Node RacineQuiRelance(ui::Scope& s) {
    auto& pont = vue::use_pont(s);
    ui::use_effect(s, [&s, &pont] { ui::spawn(s, relancer_une_fois(pont)); });
    return ui::el("p").text("ouverte");
}

TEST(FenetreFactice, UnPlantageApresUneRelanceEstUnEchec) {
    using Faux = essai::FauxNavigateur;
    struct Cas {
        const char* nom;
        Usage usage;
        std::optional<int> code;
        std::optional<int> signal;
        std::string erreur;
    };
    const std::string arret = "[ormelis] le navigateur s'est arrêté (";
    const Cas cas[] = {
        {"planté", Usage::Editeur, std::nullopt, SIGSEGV, arret + "signal SIGSEGV)\n"},
        {"code de sortie 21", Usage::Editeur, 21, std::nullopt, arret + "code de sortie 21)\n"},
        {"fermé", Usage::Editeur, 0, std::nullopt, ""},
        {"planté (preuve)", Usage::Preuve, std::nullopt, SIGSEGV,
         arret + "signal SIGSEGV) avant la fin de la preuve\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = executer_fenetre(
            [&c](Faux& faux, Fenetre&) {
                // The second edit batch is the new page's, rendered again once restarted.
                faux.intercepter = [&faux, &c, lots = 0](const json::Value& m) mutable {
                    if (est_un_lot(m) && ++lots == 2) {
                        if (c.code == 0)
                            for (const auto& message :
                                 essai::pour_le_faux(essai::fermeture_chromium_156))
                                faux.recepteur.message(message);
                        faux.code_de_sortie = c.code;
                        faux.signal_de_fin = c.signal;
                        faux.mourir();
                    }
                    return false;
                };
            },
            {.usage = c.usage}, RacineQuiRelance);
        EXPECT_EQ(issue.lancements, 2);
        EXPECT_EQ(issue.lots, 2U);
        EXPECT_EQ(issue.erreur, c.erreur);
        EXPECT_EQ(issue.code, c.erreur.empty() ? 0 : code_echec_navigateur);
    }
}

// A browser that keeps its pipe open and never answers one call of the opening (nor announces
// its page): past the limit the window gives up, with one line naming the call that got no
// answer, its browser stopped, exit code 1. It used to wait for ever, showing nothing. The limit
// holds the window's own first calls too (the binding), and no later one: once the window is
// open, a call may take as long as a print does.
TEST(FenetreFactice, SansReponseDansLaLimiteLOuvertureEchoue) {
    using Faux = essai::FauxNavigateur;
    using namespace std::chrono_literals;
    struct Cas {
        const char* methode; // the call held for good
        bool annoncer;       // answered, without announcing the page
        std::chrono::milliseconds limite;
        std::string ligne;
    };
    // The limit runs out as the call held goes out: every call before it has had its answer.
    const Cas cas[] = {
        {"Target.setDiscoverTargets", false, 100ms,
         "[ormelis] le navigateur ne répond pas (Target.setDiscoverTargets : aucune réponse en "
         "100 ms)\n"},
        {"Target.setDiscoverTargets", true, 100ms,
         "[ormelis] le navigateur ne répond pas (Target.setDiscoverTargets : aucune réponse en "
         "100 ms)\n"},
        {"Page.getFrameTree", false, 1s,
         "[ormelis] le navigateur ne répond pas (Page.getFrameTree : aucune réponse en 1 s)\n"},
        {"Runtime.addBinding", false, 1s,
         "[ormelis] le navigateur ne répond pas (Runtime.addBinding : aucune réponse en 1 s)\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.methode) + (c.annoncer ? " sans page" : ""));
        essai::MinuterieManuelle minuterie;
        const auto issue = executer_fenetre(
            [&c, &minuterie](Faux& faux, Fenetre&) {
                faux.intercepter = [&faux, &c, &minuterie](const json::Value& m) {
                    if (m["method"] != c.methode)
                        return false;
                    if (c.annoncer)
                        faux.repondre_a(m["id"].get<std::int64_t>(), json::Value::object());
                    EXPECT_EQ(minuterie.echoir(), 1U);
                    return true;
                };
            },
            {.limite_ouverture = minuterie.limite(c.limite)});
        EXPECT_EQ(issue.code, code_echec_ouverture);
        EXPECT_EQ(issue.erreur, c.ligne);
        EXPECT_EQ(issue.lots, 0U);
        EXPECT_TRUE(issue.pipe_ferme);
        EXPECT_GE(issue.arrets, 1);
    }

    // Open, then nothing answered and the limit's time past: the window waits, and its stop ends
    // it with 0.
    essai::MinuterieManuelle minuterie;
    bool ouverte = false;
    const auto issue = executer_fenetre(
        [&minuterie, &ouverte](Faux& faux, Fenetre& fenetre) {
            faux.intercepter = [&minuterie, &ouverte, &fenetre](const json::Value& m) {
                if (est_un_lot(m) && !ouverte) {
                    ouverte = true;
                    // A count that runs out now is one the window no longer holds.
                    (void)minuterie.echoir();
                    fenetre.demander_arret();
                }
                return ouverte;
            };
        },
        {.limite_ouverture = minuterie.limite(500ms)});
    EXPECT_TRUE(ouverte);
    EXPECT_EQ(issue.code, 0);
    EXPECT_EQ(issue.erreur, "");
    EXPECT_EQ(issue.lots, 1U);
}

// The limit's variable: a whole number of milliseconds from 1 to a day; anything else leaves the
// minute.
TEST(LimiteOuverture, LaVariableEnMillisecondes) {
    using namespace std::chrono_literals;
    const std::pair<const char*, std::chrono::milliseconds> cas[] = {
        {nullptr, 60s},    {"", 60s},         {"300", 300ms},     {"1", 1ms},          {"0", 60s},
        {"86400000", 24h}, {"86400001", 60s}, {"999999999", 60s}, {"1000000000", 60s}, {"-5", 60s},
        {"2s", 60s},       {" 300", 60s},     {"1.5", 60s},
    };
    for (const auto& [valeur, attendue] : cas)
        EXPECT_EQ(limite_ouverture(valeur), attendue) << (valeur != nullptr ? valeur : "(absente)");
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
// can act while the program stops. Other marks, given before the start, make it another browser:
// "lier" answers the binding too, so that the window opens, and notes the first edit batch
// ("ouverte"), after which "fermer" closes its page and quits with exit code 0, as a window the
// user closes; "muet" answers nothing; "charabia" answers its first message with 400 unreadable
// ones, then nothing; "deluge" reads its first message, notes it ("inonde"), then floods its
// pipe with well-formed messages as fast as it takes them until the pipe is closed, each slower
// to read than to write (arrays a hundred deep); "sans-fin" reads its first message, notes the
// program's peak memory so far ("avant", in KiB, from its parent's VmHWM), then writes one message
// that never ends, as fast as its pipe takes it, reading what it is sent until its pipe is closed,
// and notes the program's peak again ("apres": the program, which waits for its browser's end,
// has stopped reading); "sans-fin-ouverte" does the same once the window is open, at the first
// edit batch (with "lier").
class OuvertureSansFin : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(marques);
        const auto script = domicile.racine() / "faux-chromium";
        std::ofstream(script) << R"(#!/bin/bash
d=')" << marques.string() << R"('
repondre() { printf '{"id":%s,"result":%s}\0' "$1" "$2" >&4; }
if [ -e "$d/deluge" ]; then
  IFS= read -r -d '' m <&3
  : > "$d/inonde"
  p=$(printf '[%.0s' {1..100})$(printf ']%.0s' {1..100})
  yes "{\"method\":\"Essai.deluge\",\"params\":{\"p\":$p}}" | tr '\n' '\0' >&4
  : > "$d/ferme"
  exit 0
fi
sans_fin() {
  grep VmHWM "/proc/$PPID/status" | tr -dc 0-9 > "$d/avant"
  printf '{"method":"Essai.sansFin","params":{"v":"' >&4
  tr '\000' a < /dev/zero >&4 &
  while IFS= read -r -d '' m <&3; do :; done
  grep VmHWM "/proc/$PPID/status" | tr -dc 0-9 > "$d/apres"
  : > "$d/ferme"
  exit 0
}
if [ -e "$d/sans-fin" ]; then
  IFS= read -r -d '' m <&3
  sans_fin
fi
if [ -e "$d/muet" ] || [ -e "$d/charabia" ]; then
  premier=1
  while IFS= read -r -d '' m <&3; do
    if [ -e "$d/charabia" ] && [ $premier = 1 ]; then
      printf '{"id":illisible\0%.0s' $(seq 400) >&4
    fi
    premier=0
  done
  : > "$d/ferme"
  exit 0
fi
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
  Runtime.addBinding)
    : > "$d/attache"
    [ -e "$d/lier" ] && repondre "$id" '{}' ;;
  Runtime.evaluate)
    case $m in
    *'"location.href ==='*) repondre "$id" '{"result":{"type":"boolean","value":true}}' ;;
    *'"[innerWidth, innerHeight, outerWidth, outerHeight]'*)
      repondre "$id" '{"result":{"type":"object","value":[1280,860,1280,860]}}' ;;
    *'__ormelisApplier.appliquer('*)
      : > "$d/ouverte"
      [ -e "$d/sans-fin-ouverte" ] && sans_fin
      if [ -e "$d/fermer" ]; then
        printf '{"method":"Target.targetDestroyed","params":{"targetId":"T1"}}\0' >&4
        exit 0
      fi
      repondre "$id" '{}' ;;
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
                !v.starts_with("ORMELIS_CHROMIUM=") && !v.starts_with("ORMELIS_PREUVE_") &&
                !v.starts_with(variable_limite_ouverture))
                environnement.emplace_back(v);
        }
        environnement.push_back("ORMELIS_CHROMIUM=" + script.string());
        // Nothing of a household: the print self-test's requests fail at once, on this machine.
        environnement.emplace_back("ORMELIS_ORIGINE=http://127.0.0.1:9");
        environnement.emplace_back("ORMELIS_MAISON=http://127.0.0.1:9");
        environnement_ = std::move(environnement);
    }

    // Leaves a mark that changes the browser, before it starts.
    void marquer(const char* marque) { std::ofstream(marques / marque).close(); }

    // Starts the program, with these variables besides, and waits for its browser to have left
    // `marque` (the binding asked, by default).
    void lancer(std::vector<std::string> variables = {}, const char* marque = "attache") {
        auto environnement = environnement_;
        // The opening waits for good here unless a test says otherwise.
        environnement.push_back(std::string(variable_limite_ouverture) + "=3600000");
        environnement.insert(environnement.end(), variables.begin(), variables.end());
        programme.emplace(domicile.racine(), ORMELIS_BINARY, std::vector<std::string>{},
                          environnement);
        ASSERT_TRUE(essai::attendre_que([&] { return std::filesystem::exists(marques / marque); }))
            << programme->erreur();
        navigateur = essai::vus(essai::descendants(programme->pid()));
        navigateur.erase(navigateur.begin());
        ASSERT_FALSE(navigateur.empty());
    }

    // The program run to its end, with these variables besides.
    systeme::SortieReg executer(std::vector<std::string> variables) {
        auto environnement = environnement_;
        environnement.insert(environnement.end(), variables.begin(), variables.end());
        programme.emplace(domicile.racine(), ORMELIS_BINARY, std::vector<std::string>{},
                          environnement);
        return programme->attendre(essai::limite_par_defaut);
    }

    // Nothing left: no process of the browser, no browser folder in the temporary folder.
    void verifier_que_rien_ne_reste() {
        for (const auto& p : navigateur)
            EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
                << p.pid << " " << essai::executable(p.pid);
        for (const auto& e : std::filesystem::directory_iterator(domicile.temporaires()))
            EXPECT_FALSE(e.path().filename().string().starts_with("ormelis-chromium-")) << e.path();
    }

    essai::DomicileTemporaire domicile;
    std::filesystem::path marques = domicile.racine() / "marques";
    std::optional<essai::Programme> programme;
    std::vector<essai::Vu> navigateur;

private:
    std::vector<std::string> environnement_;
};

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> l;
    std::istringstream flux(texte);
    for (std::string ligne; std::getline(flux, ligne);)
        l.push_back(std::move(ligne));
    return l;
}

// The lines of a standard error that start with "[ormelis]".
std::vector<std::string> lignes_ormelis(const std::string& erreur) {
    std::vector<std::string> r;
    for (auto& l : lignes(erreur))
        if (l.starts_with("[ormelis]"))
            r.push_back(std::move(l));
    return r;
}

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
    for (const auto& p : navigateur)
        ::kill(p.pid, SIGKILL);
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

// The open window's browser, killed or crashed in the editor and mid-print in the print
// self-test: one line with its signal, exit code 1, nothing left, no PDF. The editor used to end
// with 0 as for a closed window, and the self-test with 0, "proved", without a PDF. A browser
// whose window is closed (its page goes first, then it quits with 0) still ends the editor with
// 0, and the self-test with 1: it has proved nothing.
TEST_F(OuvertureSansFin, LaFinDuNavigateurFenetreOuverte) {
    struct Cas {
        const char* nom;
        bool preuve;
        int signal; // sent to the browser once the window is open; 0: it closes its window
        int code;
        std::vector<std::string> lignes;
    };
    const std::string avant = " avant la fin de la preuve";
    const Cas cas[] = {
        {"tué",
         false,
         SIGKILL,
         code_echec_navigateur,
         {"[ormelis] le navigateur s'est arrêté (signal SIGKILL)"}},
        {"planté",
         false,
         SIGSEGV,
         code_echec_navigateur,
         {"[ormelis] le navigateur s'est arrêté (signal SIGSEGV)"}},
        {"fenêtre fermée", false, 0, 0, {}},
        {"planté pendant l'impression",
         true,
         SIGSEGV,
         code_echec_navigateur,
         {"[ormelis] le navigateur s'est arrêté (signal SIGSEGV)" + avant}},
        {"fenêtre fermée pendant l'impression",
         true,
         0,
         code_echec_navigateur,
         {"[ormelis] la fenêtre s'est fermée" + avant}},
    };
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::filesystem::remove_all(marques);
        std::filesystem::create_directories(marques);
        marquer("lier");
        if (c.signal == 0)
            marquer("fermer");
        std::vector<std::string> variables;
        if (c.preuve)
            variables.emplace_back("ORMELIS_PREUVE_IMPRESSION=1");
        systeme::SortieReg fin;
        if (c.signal == 0) {
            fin = executer(variables);
        } else {
            ASSERT_NO_FATAL_FAILURE(lancer(variables, "ouverte"));
            for (const auto& p : navigateur)
                ::kill(p.pid, c.signal);
            fin = programme->attendre(essai::limite_par_defaut);
        }
        EXPECT_EQ(fin.code, c.code) << fin.erreur;
        EXPECT_EQ(lignes_ormelis(fin.erreur), c.lignes) << fin.erreur;
        EXPECT_EQ(fin.erreur.find("[preuve-impression]"), std::string::npos) << fin.erreur;
        EXPECT_TRUE(std::filesystem::is_empty(telechargements));
        verifier_que_rien_ne_reste();
    }
}

// A browser that keeps its pipe open and never answers, or answers with nothing but junk: past
// the limit (made short here), one line names the call that got no answer, the browser is
// stopped and its folder removed, exit code 1; the junk gives a few warnings and one count, not
// one each. The editor used to show nothing for good, and the self-test to print nothing.
TEST_F(OuvertureSansFin, UnNavigateurQuiNeRepondPasEstArreteALaLimite) {
    struct Cas {
        const char* marque;
        const char* preuve;
        // The limit, in milliseconds and as the line gives it. The junk comes once the browser
        // has started and read the first call: a loaded machine may take a while to start it, and
        // the limit leaves it that time before it counts what came.
        const char* limite;
        const char* duree;
    };
    const Cas cas[] = {{"muet", nullptr, "300", "300 ms"},
                       {"muet", "ORMELIS_PREUVE_IMPRESSION=1", "300", "300 ms"},
                       {"charabia", nullptr, "3000", "3 s"},
                       {"charabia", "ORMELIS_PREUVE_PONT=1", "3000", "3 s"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.marque) + " " + (c.preuve != nullptr ? c.preuve : ""));
        std::filesystem::remove_all(marques);
        std::filesystem::create_directories(marques);
        marquer(c.marque);
        std::vector<std::string> variables{std::string(variable_limite_ouverture) + "=" + c.limite};
        if (c.preuve != nullptr)
            variables.emplace_back(c.preuve);
        const auto fin = executer(variables);
        EXPECT_EQ(fin.code, code_echec_ouverture) << fin.erreur;
        EXPECT_EQ(lignes_ormelis(fin.erreur),
                  std::vector<std::string>{
                      std::string("[ormelis] le navigateur ne répond pas "
                                  "(Target.setDiscoverTargets : aucune réponse en ") +
                      c.duree + ")"})
            << fin.erreur;
        // Its pipe closed, it quit.
        EXPECT_TRUE(std::filesystem::exists(marques / "ferme"));
        const auto illisibles = std::ranges::count_if(lignes(fin.erreur), [](const auto& l) {
            return l.find("illisible") != std::string::npos;
        });
        if (std::string_view(c.marque) == "charabia") {
            EXPECT_EQ(illisibles, 5) << fin.erreur;
            EXPECT_NE(fin.erreur.find("[navigateur] 400 messages illisibles en tout"),
                      std::string::npos)
                << fin.erreur;
        } else {
            EXPECT_EQ(illisibles, 0) << fin.erreur;
        }
        verifier_que_rien_ne_reste();
    }
}

// A browser that floods its pipe with well-formed messages before the window opens, faster than
// the program can handle them: the limit of its first answers runs out all the same, the program
// says so and ends with 1; and a stop signal ends it with 0, nothing said, nothing left. Neither
// did: the program read the flood as fast as it came and held what it could not handle yet (a
// hundred megabytes more each second), and the limit's end and the stop waited behind all of it.
TEST_F(OuvertureSansFin, UnDelugeAvantLaFenetreNeRetientNiLaLimiteNiLArret) {
    marquer("deluge");
    const auto fin = executer({std::string(variable_limite_ouverture) + "=3000"});
    EXPECT_EQ(fin.code, code_echec_ouverture) << fin.erreur;
    EXPECT_EQ(fin.erreur, "[ormelis] le navigateur ne répond pas (Target.setDiscoverTargets : "
                          "aucune réponse en 3 s)\n");
    EXPECT_TRUE(std::filesystem::exists(marques / "inonde"));
    EXPECT_TRUE(std::filesystem::exists(marques / "ferme"));
    verifier_que_rien_ne_reste();

    std::filesystem::remove_all(marques);
    std::filesystem::create_directories(marques);
    marquer("deluge");
    ASSERT_NO_FATAL_FAILURE(lancer({}, "inonde"));
    const auto arret = programme->arreter(SIGTERM);
    EXPECT_EQ(arret.code, 0) << arret.erreur;
    EXPECT_EQ(arret.erreur, "");
    EXPECT_TRUE(std::filesystem::exists(marques / "ferme"));
    verifier_que_rien_ne_reste();
}

// A browser that writes one message without end, while the window opens or once it is open: past
// the limit of a message, the program reads no more of it, stops the browser and ends with exit
// code 1 and one line, having held no more of the message than the limit, whatever the limit of
// the opening (an hour here). It held all of it: 787 MB to 1 GB within a 3 s limit of the
// opening, past 4 GB at 7 s, and once the window was open nothing stopped it.
TEST_F(OuvertureSansFin, UnMessageSansFinEstArreteASaLimite) {
    struct Cas {
        const char* nom;
        std::vector<const char*> marques;
    };
    const Cas cas[] = {{"pendant l'ouverture", {"sans-fin"}},
                       {"la fenêtre ouverte", {"lier", "sans-fin-ouverte"}}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::filesystem::remove_all(marques);
        std::filesystem::create_directories(marques);
        for (const char* m : c.marques)
            marquer(m);
        const auto fin = executer({std::string(variable_limite_ouverture) + "=3600000"});
        EXPECT_EQ(fin.code, code_echec_navigateur) << fin.erreur;
        EXPECT_EQ(lignes_ormelis(fin.erreur),
                  std::vector<std::string>{
                      "[ormelis] un message du navigateur dépasse 64 Mo : il n'est pas lu"})
            << fin.erreur;
        // Its pipe closed, it quit.
        EXPECT_TRUE(std::filesystem::exists(marques / "ferme"));
        // The program's own peak, from before the message to its end: the message, up to the
        // limit. Its own alone: wait4's figure is its browser's whenever the browser held more.
        // Read by its browser once the program has closed the pipe, the message behind it, and
        // by the test until the program ended.
        const auto avant = essai::contenu_fichier(marques / "avant");
        const auto apres = essai::contenu_fichier(marques / "apres");
        ASSERT_FALSE(avant.empty());
        ASSERT_FALSE(apres.empty());
        ASSERT_TRUE(programme->pic_propre_ko());
        const long pic = std::max(std::stol(apres), *programme->pic_propre_ko());
        std::cout << c.nom << " : " << avant << " Kio avant le message, " << pic
                  << " Kio au plus haut pour lui seul ("
                  << programme->pic_avec_enfants_ko().value_or(-1) << " Kio avec ses enfants), "
                  << (pic - std::stol(avant)) << " Kio pour le message\n";
        // The sanitizers' allocator keeps what is freed a while, and pads what it gives.
#ifndef ORMELIS_SANITISEURS
        // What the program's stop takes besides (the reads in flight, the line, the browser's
        // end): a few of the pipe's reads, rounded up.
        constexpr long marge_ko = 4 * 1024;
        constexpr long limite_ko = static_cast<long>(vue::taille_message_max / 1024);
        EXPECT_LT(pic - std::stol(avant), limite_ko + marge_ko);
#endif
        verifier_que_rien_ne_reste();
    }
}

// The real program with a browser that cannot start: one that is not there, one that quits at
// once (as Chromium does when the path of its sockets is too long). It says why in one line and
// ends with a non-zero code; it used to end with 0 after its line. One that quits at once with
// exit code 0, before it announced a page, had no window that a user could close: the editor
// ended with 0 and not a word, as for a window closed while it opened. In the bridge and print
// self-tests, it is a proof that was never given: they used to end with 0, "proved", without a
// line or a PDF.
TEST(NavigateurQuiNeDemarrePas, UneLigneEtUnCodeNonNul) {
    essai::DomicileTemporaire domicile;
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    const auto sans_erreur = domicile.racine() / "sans-erreur";
    std::ofstream(sans_erreur) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(sans_erreur, std::filesystem::perms::owner_all);
    const auto absent = domicile.racine() / "absent";
    const std::string absent_ligne =
        "[ormelis] le navigateur « " + absent.string() +
        " » n'a pas démarré (posix_spawn: No such file or directory)\n";
    const std::string arret = "[ormelis] le navigateur s'est arrêté pendant l'ouverture de la "
                              "fenêtre (code de sortie ";
    struct Cas {
        const char* preuve; // the self-test's variable, or none for the editor
        std::filesystem::path chromium;
        int code;
        std::string erreur;
    };
    const Cas cas[] = {
        {nullptr, absent, code_echec_ouverture, absent_ligne},
        {nullptr, "/bin/false", code_echec_ouverture, arret + "1)\n"},
        {nullptr, sans_erreur, code_echec_ouverture, arret + "0)\n"},
        {nullptr, "/bin/true", code_echec_ouverture, arret + "0)\n"},
        {"ORMELIS_PREUVE_IMPRESSION", absent, code_echec_ouverture, absent_ligne},
        {"ORMELIS_PREUVE_IMPRESSION", "/bin/false", code_echec_ouverture, arret + "1)\n"},
        {"ORMELIS_PREUVE_IMPRESSION", "/bin/true", code_echec_ouverture, arret + "0)\n"},
        {"ORMELIS_PREUVE_PONT", "/bin/false", code_echec_ouverture, arret + "1)\n"},
        {"ORMELIS_PREUVE_PONT", "/bin/true", code_echec_ouverture, arret + "0)\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.preuve != nullptr ? c.preuve : "éditeur") + " " +
                     c.chromium.string());
        auto environnement = domicile.environnement();
        environnement.push_back("PATH=/usr/bin:/bin");
        environnement.push_back("ORMELIS_CHROMIUM=" + c.chromium.string());
        if (c.preuve != nullptr)
            environnement.push_back(std::string(c.preuve) + "=1");
        const auto r = essai::executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                                                 environnement, essai::limite_par_defaut);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_TRUE(std::filesystem::is_empty(domicile.temporaires()));
        EXPECT_TRUE(std::filesystem::is_empty(telechargements));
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
            const auto tous = essai::vus(essai::descendants(programme.pid()));
            const auto fin = programme.arreter(signal);
            EXPECT_EQ(fin.code, 0) << fin.erreur;
            EXPECT_EQ(fin.erreur, "");
            for (const auto& p : tous)
                EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
                    << p.pid << " " << essai::executable(p.pid);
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
