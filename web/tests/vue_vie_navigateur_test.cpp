// A browser's life and what the program makes of its end (vue::VieNavigateur), played to the
// navigator by the stand-in browser: Chromium 156's own messages as it ends, recorded from its
// pipe, among the others.
#include "essai_faux_navigateur.hpp"
#include "essai_fins_chromium.hpp"
#include "essai_navigateur.hpp"
#include "vue/navigateur.hpp"
#include "vue/vie_navigateur.hpp"

#include <asio/io_context.hpp>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ormelis;
using Sorte = vue::Verdict::Sorte;

// One browser's life, from the window open to the program's end.
struct Vie {
    const char* nom;
    // Started again once before what follows (a print that overran its limit).
    bool relance = false;
    // The window had opened (the navigator's limit lifted) before what follows.
    bool ouverte = true;
    // What the browser says, as the stand-in's ids give it.
    std::vector<std::string> messages = {};
    // Whether it then closes its pipe on its own (it quits, or dies); otherwise we close it.
    bool part = true;
    std::optional<int> code = 0;
    std::optional<int> signal = {};
    // A stop asked (a stop signal to the program).
    bool arret = false;
    // The end in the editor; in a self-test, its line (none: the self-test's end is the stop's).
    vue::Verdict editeur = {};
    std::string preuve = {};
};

vue::Verdict echec(std::string ligne) {
    return {Sorte::Echec, std::move(ligne)};
}

TEST(VieNavigateur, LaFinSeJugeSurCeQueLeNavigateurAFait) {
    const vue::Verdict fermee{Sorte::Fermee, {}};
    const std::string fenetre_fermee = "la fenêtre s'est fermée";
    const std::string arrete = "le navigateur s'est arrêté (";
    // The page's crash, with its cause as Chromium 156 gives it after Inspector.targetCrashed
    // (Page.crash: status "crashed", errorCode 5). Every crash used to be said "mémoire épuisée ?".
    const std::string tombee =
        "la page du navigateur s'est arrêtée (le processus de la page a planté, signal SIGTRAP)";
    // Without a word of how, the guess.
    const std::string devinee = "la page du navigateur s'est arrêtée (mémoire épuisée ?)";
    const auto plantage = essai::pour_le_faux(essai::plantage_chromium_156);
    const std::vector<std::string> plantage_sans_cause(plantage.begin(), plantage.end() - 1);
    const auto detache = [](const char* raison) {
        return std::vector<std::string>{R"({"method":"Inspector.detached","params":{"reason":")" +
                                        std::string(raison) + R"("},"sessionId":"S1"})"};
    };
    const std::vector<Vie> vies = {
        // The window closed by the user, in Chromium 156's words: every close ended the editor
        // with exit code 1 and "la page du navigateur s'est détachée (Render process gone.)".
        {.nom = "fermée (Chromium 156)",
         .messages = essai::pour_le_faux(essai::fermeture_chromium_156),
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "SIGTERM au navigateur (Chromium 156)",
         .messages = essai::pour_le_faux(essai::sigterm_chromium_156),
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "détachée, puis code de sortie 0",
         .messages = detache("une raison jamais vue"),
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "fermée, puis planté en partant",
         .messages = essai::pour_le_faux(essai::fermeture_chromium_156),
         .code = std::nullopt,
         .signal = SIGSEGV,
         .editeur = echec(arrete + "signal SIGSEGV)"),
         .preuve = arrete + "signal SIGSEGV)"},
        {.nom = "détachée, puis code de sortie 21",
         .messages = detache("Render process gone."),
         .code = 21,
         .editeur = echec(arrete + "code de sortie 21)"),
         .preuve = arrete + "code de sortie 21)"},
        // Detached, and the browser kept running until we stopped it: the page is no longer
        // ours, and nobody closed it. The reason in French; one the program does not know keeps
        // its own words, on one line.
        {.nom = "détachée, le navigateur reste",
         .messages = detache("Render process gone."),
         .part = false,
         .editeur = echec("la page du navigateur s'est détachée (le processus qui affichait la "
                          "page s'est arrêté)"),
         .preuve = "la page du navigateur s'est détachée (le processus qui affichait la page "
                   "s'est arrêté)"},
        {.nom = "détachée pour une raison inconnue, le navigateur reste",
         .messages = detache("Render process gone.\\nencore"),
         .part = false,
         .editeur = echec("la page du navigateur s'est détachée (raison donnée par le "
                          "navigateur : Render process gone. encore)"),
         .preuve = "la page du navigateur s'est détachée (raison donnée par le navigateur : "
                   "Render process gone. encore)"},
        {.nom = "la page détruite, le navigateur reste",
         .messages = {R"({"method":"Target.targetDestroyed","params":{"targetId":"T1"}})"},
         .part = false,
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "la page détruite, puis SIGTERM",
         .messages = {R"({"method":"Target.targetDestroyed","params":{"targetId":"T1"}})"},
         .code = std::nullopt,
         .signal = SIGTERM,
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "quitte avec 0", .editeur = fermee, .preuve = arrete + "code de sortie 0)"},
        {.nom = "quitte avec 21",
         .code = 21,
         .editeur = echec(arrete + "code de sortie 21)"),
         .preuve = arrete + "code de sortie 21)"},
        {.nom = "SIGSEGV (Chromium 156 : rien sur le canal)",
         .code = std::nullopt,
         .signal = SIGSEGV,
         .editeur = echec(arrete + "signal SIGSEGV)"),
         .preuve = arrete + "signal SIGSEGV)"},
        {.nom = "SIGKILL",
         .code = std::nullopt,
         .signal = SIGKILL,
         .editeur = echec(arrete + "signal SIGKILL)"),
         .preuve = arrete + "signal SIGKILL)"},
        {.nom = "SIGTERM sans un mot",
         .code = std::nullopt,
         .signal = SIGTERM,
         .editeur = fermee,
         .preuve = arrete + "signal SIGTERM)"},
        {.nom = "fin sans code ni signal",
         .code = std::nullopt,
         .editeur = echec(arrete + "fin sans code de sortie)"),
         .preuve = arrete + "fin sans code de sortie)"},
        // The page crashed: the browser keeps running, the crash shown in its window.
        {.nom = "page plantée (Chromium 156)",
         .messages = plantage,
         .part = false,
         .editeur = echec(tombee),
         .preuve = tombee},
        {.nom = "page plantée, puis quitte avec 0",
         .messages = plantage,
         .editeur = echec(tombee),
         .preuve = tombee},
        {.nom = "page plantée sans un mot de comment",
         .messages = plantage_sans_cause,
         .part = false,
         .editeur = echec(devinee),
         .preuve = devinee},
        {.nom = "page tuée",
         .messages = {plantage[0],
                      R"({"method":"Target.targetCrashed","params":{"targetId":"T1","status":)"
                      R"("killed","errorCode":9}})"},
         .part = false,
         .editeur = echec("la page du navigateur s'est arrêtée (le processus de la page a été "
                          "tué, signal SIGKILL)"),
         .preuve = "la page du navigateur s'est arrêtée (le processus de la page a été tué, "
                   "signal SIGKILL)"},
        {.nom = "page à court de mémoire",
         .messages = {plantage[0],
                      R"({"method":"Target.targetCrashed","params":{"targetId":"T1","status":)"
                      R"("oom","errorCode":133}})"},
         .part = false,
         .editeur = echec("la page du navigateur s'est arrêtée (mémoire épuisée)"),
         .preuve = "la page du navigateur s'est arrêtée (mémoire épuisée)"},
        {.nom = "parti pendant l'ouverture",
         .ouverte = false,
         .code = 1,
         .editeur = echec("le navigateur s'est arrêté pendant l'ouverture de la fenêtre (code de "
                          "sortie 1)"),
         .preuve = "le navigateur s'est arrêté pendant l'ouverture de la fenêtre (code de "
                   "sortie 1)"},
        {.nom = "fermé pendant l'ouverture (Chromium 156)",
         .ouverte = false,
         .messages = essai::pour_le_faux(essai::fermeture_chromium_156),
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "nous l'avons fermé", .part = false, .editeur = {Sorte::EnVie, {}}, .preuve = {}},
        {.nom = "arrêt demandé, puis planté",
         .code = std::nullopt,
         .signal = SIGSEGV,
         .arret = true,
         .editeur = {Sorte::Arretee, {}},
         .preuve = {}},
        // Started again: the new browser's life is its own. The restart's close of the pipe used
        // to stay the new browser's: its crash ended the editor with 0 and not a word.
        {.nom = "relancé, puis planté",
         .relance = true,
         .code = std::nullopt,
         .signal = SIGSEGV,
         .editeur = echec(arrete + "signal SIGSEGV)"),
         .preuve = arrete + "signal SIGSEGV)"},
        {.nom = "relancé, puis code de sortie 21",
         .relance = true,
         .code = 21,
         .editeur = echec(arrete + "code de sortie 21)"),
         .preuve = arrete + "code de sortie 21)"},
        {.nom = "relancé, puis fermé (Chromium 156)",
         .relance = true,
         .messages = essai::pour_le_faux(essai::fermeture_chromium_156),
         .editeur = fermee,
         .preuve = fenetre_fermee},
        {.nom = "relancé, puis sa page plantée",
         .relance = true,
         .messages = plantage,
         .part = false,
         .editeur = echec(tombee),
         .preuve = tombee},
    };
    for (const auto& v : vies) {
        SCOPED_TRACE(v.nom);
        asio::io_context contexte;
        auto faux = std::make_shared<essai::FauxNavigateur>();
        auto ouvert = essai::executer(
            contexte, vue::Navigateur::ouvrir(contexte.get_executor(),
                                              std::make_unique<essai::FauxProcessus>(faux),
                                              vue::ConfigurationFenetre{}));
        ASSERT_TRUE(ouvert) << ouvert.error();
        auto& navigateur = **ouvert;
        const auto tourner = [&] {
            contexte.restart();
            contexte.poll();
        };
        if (v.ouverte)
            navigateur.lever_la_limite();
        if (v.relance) {
            ASSERT_TRUE(essai::executer(contexte, navigateur.relancer()));
        }
        int departs = 0;
        navigateur.sur_depart([&] { ++departs; });
        for (const auto& m : v.messages)
            faux->recepteur.message(m);
        tourner();
        faux->code_de_sortie = v.code;
        faux->signal_de_fin = v.signal;
        if (v.part)
            faux->mourir();
        tourner();
        // The browser's departure is told when it goes on its own, not when we close its pipe.
        EXPECT_EQ(departs, v.part ? 1 : 0);
        navigateur.fermer();
        auto vie = navigateur.vie();
        if (v.arret)
            vie.arret_demande();
        EXPECT_EQ(vie.juger(vue::FinAttendue::Fermeture), v.editeur);
        const auto preuve = vie.juger(vue::FinAttendue::Verdict);
        // A self-test whose window was open says it went before the proof.
        EXPECT_EQ(preuve.ligne, v.preuve.empty() || !v.ouverte
                                    ? v.preuve
                                    : v.preuve + " avant la fin de la preuve");
        EXPECT_EQ(preuve.sorte, v.preuve.empty() ? v.editeur.sorte : Sorte::Echec);
    }
}

// The ends the window and the self-test bring: a stop asked, then a self-test's verdict, come
// before anything the browser did; the opening's failure is said when the browser's end says
// nothing. A browser that quits before it announced its page had no window for a user to close:
// with any exit code, the window could not open. `ORMELIS_CHROMIUM=/bin/true` ended the editor
// with 0 and not a word.
TEST(VieNavigateur, LesFaitsDeLaFenetreEtDeLaPreuve) {
    struct Cas {
        const char* nom;
        std::function<void(vue::VieNavigateur&)> faits;
        vue::Verdict editeur;
        vue::Verdict preuve;
    };
    const auto parti = [](std::optional<int> code, std::optional<int> signal) {
        return [code, signal](vue::VieNavigateur& v) {
            v.canal_ferme(vue::Canal::FermeParLeNavigateur);
            v.processus_fini({code, signal});
        };
    };
    const auto et = [](auto a, auto b) {
        return [a, b](vue::VieNavigateur& v) {
            a(v);
            b(v);
        };
    };
    const auto annoncee = [](vue::VieNavigateur& v) { v.page_annoncee(); };
    const auto ouverte = [](vue::VieNavigateur& v) { v.fenetre_ouverte(); };
    const auto arret = [](vue::VieNavigateur& v) { v.arret_demande(); };
    const auto rendu = [](int code) {
        return [code](vue::VieNavigateur& v) { v.verdict_rendu(code); };
    };
    const auto ouverture = [](vue::VieNavigateur& v) {
        v.ouverture_echouee("le navigateur ne répond pas (Page.enable : le navigateur est fermé)");
    };
    const std::string pendant =
        "le navigateur s'est arrêté pendant l'ouverture de la fenêtre (code de sortie 0)";
    const vue::Verdict arretee{Sorte::Arretee, {}};
    const Cas cas[] = {
        {"quitte avec 0 avant d'annoncer sa page", parti(0, std::nullopt), echec(pendant),
         echec(pendant)},
        {"SIGTERM avant d'annoncer sa page", parti(std::nullopt, SIGTERM),
         echec("le navigateur s'est arrêté pendant l'ouverture de la fenêtre (signal SIGTERM)"),
         echec("le navigateur s'est arrêté pendant l'ouverture de la fenêtre (signal SIGTERM)")},
        {"quitte avec 0 sa page annoncée",
         et(annoncee, parti(0, std::nullopt)),
         {Sorte::Fermee, {}},
         echec(pendant)},
        {"quitte avec 0 avant d'annoncer sa page, l'ouverture échouée",
         et(ouverture, parti(0, std::nullopt)), echec(pendant), echec(pendant)},
        {"l'ouverture échouée, rien du navigateur", ouverture,
         echec("le navigateur ne répond pas (Page.enable : le navigateur est fermé)"),
         echec("le navigateur ne répond pas (Page.enable : le navigateur est fermé)")},
        {"un arrêt", et(arret, parti(std::nullopt, SIGSEGV)), arretee, arretee},
        {"un arrêt, l'ouverture échouée", et(arret, ouverture), arretee, arretee},
        {"un arrêt avant tout navigateur", arret, arretee, arretee},
        {"le verdict de la preuve, puis planté",
         et(et(ouverte, rendu(0)), parti(std::nullopt, SIGKILL)),
         {Sorte::Rendu, {}, 0},
         {Sorte::Rendu, {}, 0}},
        {"le verdict d'échec de la preuve",
         et(ouverte, rendu(1)),
         {Sorte::Rendu, {}, 1},
         {Sorte::Rendu, {}, 1}},
        {"fenêtre ouverte, planté", et(ouverte, parti(std::nullopt, SIGSEGV)),
         echec("le navigateur s'est arrêté (signal SIGSEGV)"),
         echec("le navigateur s'est arrêté (signal SIGSEGV) avant la fin de la preuve")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        vue::VieNavigateur vie;
        c.faits(vie);
        const auto editeur = vie.juger(vue::FinAttendue::Fermeture);
        EXPECT_EQ(editeur, c.editeur);
        EXPECT_EQ(vie.juger(vue::FinAttendue::Verdict), c.preuve);
        EXPECT_EQ(editeur.code_de_sortie(), c.editeur.sorte == Sorte::Echec   ? 1
                                            : c.editeur.sorte == Sorte::Rendu ? c.editeur.code_rendu
                                                                              : 0);
    }
}

// What the browser still has to say, while it holds its pipe: how it goes, once its page went;
// how its page ended, once the page crashed (Chromium 156 says it after the crash). Nothing once
// it said it, once its pipe is closed, or once a stop is asked.
TEST(VieNavigateur, CeQueLeNavigateurADireEncore) {
    struct Cas {
        const char* nom;
        std::function<void(vue::VieNavigateur&)> faits;
        bool attend;
    };
    const Cas cas[] = {
        {"rien", [](vue::VieNavigateur&) {}, false},
        {"page fermée", [](vue::VieNavigateur& v) { v.page_fermee(); }, true},
        {"page détachée", [](vue::VieNavigateur& v) { v.page_detachee("x"); }, true},
        {"page fermée, puis un arrêt",
         [](vue::VieNavigateur& v) {
             v.page_fermee();
             v.arret_demande();
         },
         false},
        {"page fermée, le canal fermé",
         [](vue::VieNavigateur& v) {
             v.page_fermee();
             v.canal_ferme(vue::Canal::FermeParNous);
         },
         false},
        {"page fermée, une panne",
         [](vue::VieNavigateur& v) {
             v.page_fermee();
             v.panne("x");
         },
         false},
        {"page plantée", [](vue::VieNavigateur& v) { v.page_plantee(); }, true},
        {"page plantée, sa cause dite",
         [](vue::VieNavigateur& v) {
             v.page_plantee();
             v.fin_de_la_page({"crashed", 11});
         },
         false},
        {"page plantée, dite sans cause",
         [](vue::VieNavigateur& v) {
             v.page_plantee();
             v.fin_de_la_page({});
         },
         false},
        {"page plantée, le canal fermé",
         [](vue::VieNavigateur& v) {
             v.page_plantee();
             v.canal_ferme(vue::Canal::FermeParLeNavigateur);
         },
         false},
    };
    for (const auto& c : cas) {
        vue::VieNavigateur vie;
        c.faits(vie);
        EXPECT_EQ(vie.attend_la_suite(), c.attend) << c.nom;
    }
}

} // namespace
