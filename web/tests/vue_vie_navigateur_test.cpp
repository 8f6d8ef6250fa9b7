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
    const std::string tombee = "la page du navigateur s'est arrêtée (mémoire épuisée ?)";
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
         .messages = essai::pour_le_faux(essai::plantage_chromium_156),
         .part = false,
         .editeur = echec(tombee),
         .preuve = tombee},
        {.nom = "page plantée, puis quitte avec 0",
         .messages = essai::pour_le_faux(essai::plantage_chromium_156),
         .editeur = echec(tombee),
         .preuve = tombee},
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
         .messages = essai::pour_le_faux(essai::plantage_chromium_156),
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
        EXPECT_EQ(preuve.ligne, v.preuve);
        EXPECT_EQ(preuve.sorte, v.preuve.empty() ? v.editeur.sorte : Sorte::Echec);
    }
}

} // namespace
