/*
 * Tests the pairing screen, the library screen and the root against an in-memory document, each
 * with its own launched household server. The Hote… components mount one screen the way the root
 * does: they provide the services, turn each screen callback into a line in Appels, and swap the
 * screen for the text "parti" when montre turns false. The fixture turns the asio loop by hand:
 * tourner runs it for a set time, and tourner_jusqu_a alternates short runs with a condition
 * check. Clicks go straight to the document. A table test checks nom_fichier_pdf on its own.
 */
#include "essai_appairage.hpp"
#include "essai_domicile.hpp"
#include "memory_document.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/ecran_appairage.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "plateforme/http.hpp"
#include "racine.hpp"
#include "systeme/appels.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <asio/io_context.hpp>
#include <cerrno>
#include <gmock/gmock.h>

namespace ormelis::plateforme {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using ui::MemoryDocument;

// Copied once into a std::string so it can be compared with etagere() results and passed to
// HasSubstr.
const std::string expiree(PHRASE_SESSION_EXPIREE);

// What a screen raised, in order, as readable lines.
struct Appels {
    // Each host callback appends one line, so ElementsAre checks both which callbacks fired and in
    // what order.
    std::vector<std::string> lignes;
};

// Renders a target as "modele:<id>" or "document:<id>"; any genre other than Modele reads as a
// document. For example, the second template gives "modele:mdl-facture-situation".
std::string texte(const Cible& c) {
    return (c.genre == Cible::Genre::Modele ? "modele:" : "document:") + c.identifiant;
}

// The pointers refer to fixture members, so the fixture must outlive the mounted tree. The
// defaulted equality compares them by address, not by what they point to.
struct ProprietesHote {
    ui::Signal<bool> montre;
    Appels* appels;
    const Services* services;
    bool operator==(const ProprietesHote&) const = default;
};

// Hosts one screen the way the root does, and lets the test take it away.
ui::Node HoteAppairage(ui::Scope& s, const ProprietesHote& p) {
    // Provided on the host's scope before the child is built, so the screen below can find the
    // services in its context.
    ui::provide_context(s, *p.services);
    // The callback stays inside the host, so the screen can call it after the test has stopped
    // showing it without reaching a dead object.
    const auto termine = ui::use_callback<>(
        s, std::function<void()>([a = p.appels] { a->lignes.push_back("termine"); }));
    // When montre is false the screen is replaced and so unmounted, while the host stays;
    // texte_de("hote") then reads "parti".
    return ui::el("div").testid("hote").child(
        p.montre.get() ? ui::component(Appairage, ProprietesAppairage{termine})
                       : ui::text("parti"));
}

// The same host pattern for the library, with its three callbacks: open, print and forget.
ui::Node HoteBibliotheque(ui::Scope& s, const ProprietesHote& p) {
    ui::provide_context(s, *p.services);
    // An empty optional is logged as "ouvrir rien". The demonstration catalogue button produces
    // it.
    const auto ouvrir = ui::use_callback<std::optional<Cible>>(
        s, std::function<void(std::optional<Cible>)>([a = p.appels](std::optional<Cible> c) {
            a->lignes.push_back("ouvrir " + (c ? texte(*c) : "rien"));
        }));
    // Logs the target together with the file name the screen chose, so the PDF name the screen
    // derives is checked too.
    const auto imprimer = ui::use_callback<Cible, std::string>(
        s, std::function<void(Cible, std::string)>([a = p.appels](Cible c, std::string nom) {
            a->lignes.push_back("imprimer " + texte(c) + " " + nom);
        }));
    // Called only when the screen decides the device is forgotten. The refused-deletion tests rely
    // on it staying silent otherwise.
    const auto oublier = ui::use_callback<>(
        s, std::function<void()>([a = p.appels] { a->lignes.push_back("oublier"); }));
    return ui::el("div").testid("hote").child(
        p.montre.get()
            ? ui::component(Bibliotheque, ProprietesBibliotheque{ouvrir, imprimer, oublier})
            : ui::text("parti"));
}

// A private home, the household stand-in as both origins, and a renderer over an in-memory
// document whose main loop the test turns by hand.
class Ecrans : public essai::EssaiEnDomicileTemporaire {
protected:
    // Both variables get the origin of this test's household. Tests that need another server
    // overwrite ORMELIS_ORIGINE after this point.
    void SetUp() override {
        ::setenv("ORMELIS_MAISON", maison.origine().c_str(), 1);
        ::setenv("ORMELIS_ORIGINE", maison.origine().c_str(), 1);
    }
    void TearDown() override {
        // Unmounting first stops screens from scheduling new work or calling back into appels
        // while the rest is torn down.
        renderer.unmount();
        // A worker that has just handed a result back still holds work on the loop for a moment:
        // the loop must outlive that hold.
        tourner(50ms);
        // Drops the shared client and its kept-alive connection, which the stand-in would
        // otherwise wait for when it stops.
        services = essai::services_essai();
        // Any edit the in-memory document could not apply counts as a failure, even if every
        // expectation passed.
        for (const auto& e : doc.errors())
            ADD_FAILURE() << "edit the page could not apply: " << e;
    }

    // Turns the main loop until `condition` holds.
    template <class F>
    bool tourner_jusqu_a(F condition) {
        // Each check restarts the loop and runs only the handlers already ready (poll) before
        // testing the condition. Between checks the loop runs for up to 5 ms so timers and I/O
        // completions can progress. The result is false if the condition has not held within
        // essai::limite_par_defaut.
        return essai::attendre_que(
            [&] {
                // After a run or poll ends for lack of work the io_context counts as stopped.
                // Without restart, later polls would return at once and run nothing.
                io.restart();
                io.poll();
                return condition();
            },
            essai::limite_par_defaut,
            [this] {
                io.restart();
                io.run_for(5ms);
            });
    }
    // Runs the loop for a fixed time even when the test waits for nothing, for example to let
    // mount effects or a dropped task settle.
    void tourner(std::chrono::milliseconds duree) {
        // Same reason as in tourner_jusqu_a: a stopped context must be restarted to run again.
        io.restart();
        io.run_for(duree);
    }

    // "(absent)" compares unequal to any expected text, so a missing element fails the expectation
    // instead of dereferencing null.
    std::string texte_de(std::string_view testid) {
        auto* e = doc.find_testid(testid);
        return e ? MemoryDocument::text_content(*e) : "(absent)";
    }
    std::string texte_page() { return MemoryDocument::text_content(doc.root()); }

    // rang counts among buttons with the same label. The post-decrement only runs on a match
    // because of &&, so rang 1 returns the second matching button.
    MemoryDocument::Element* bouton(std::string_view libelle, std::size_t rang = 0) {
        // Buttons are visited in document order, which makes rang follow on-screen order.
        for (auto* b : doc.find_all_tag("button"))
            if (MemoryDocument::text_content(*b) == libelle && rang-- == 0)
                return b;
        // Records a failure and returns null. Callers that dereference the result directly crash
        // on a missing button.
        ADD_FAILURE() << "no button " << libelle;
        return nullptr;
    }
    // When the button is missing nothing is clicked; the failure is already recorded by bouton.
    void cliquer(std::string_view libelle, std::size_t rang = 0) {
        if (auto* b = bouton(libelle, rang))
            doc.click(*b);
    }

    // The texts of a shelf (its section, by heading).
    std::string etagere(std::string_view titre) {
        // The first section whose text starts with the heading wins. The heading is cut off, so a
        // loading shelf "Vos modèlesChargement…" gives "Chargement…".
        for (auto* s : doc.find_all_tag("section"))
            if (MemoryDocument::text_content(*s).starts_with(titre))
                return MemoryDocument::text_content(*s).substr(titre.size());
        // Returned when no section starts with the heading, so comparisons with real shelf texts
        // fail.
        return "(absente)";
    }

    // Lists the household's journal as "METHOD target" strings, in the order the journal holds
    // them.
    std::vector<std::string> cibles_du_journal() {
        std::vector<std::string> cibles;
        for (const auto& t : maison.journal())
            cibles.push_back(t["methode"].get<std::string>() + " " + t["cible"].get<std::string>());
        return cibles;
    }

    void stocker_passe() {
        // The token matches the one the household is launched with on the next member, so requests
        // carrying this pass are accepted unless a rule says otherwise.
        ASSERT_TRUE(enregistrer_laissez_passer({"jeton-essai", "Maison Rivaud"}));
    }

    // The household accepts the token "jeton-essai", the one stocker_passe stores.
    essai::MaisonLancee maison{{"--jeton", "jeton-essai"}};
    asio::io_context io;
    MemoryDocument doc;
    // Declared after io and doc, so it is built after them and destroyed before them.
    ui::Renderer renderer{io.get_executor(), doc};
    Appels appels;
    // Starts true so mounted hosts show their screen. Tests that hid it set it back before
    // mounting again.
    ui::Signal<bool> montre{true};
    // TearDown replaces this to drop the shared client before the household stops.
    Services services = essai::services_essai();
};

// ---- The pairing screen ----

TEST_F(Ecrans, AppairageAuReposTextesEtClasses) {
    // The pairing screen at rest, before any loop turn matters.
    renderer.mount(ui::component(HoteAppairage, ProprietesHote{montre, &appels, &services}));
    // One short turn lets the mount's scheduled work run.
    tourner(1ms);
    const std::string principal = "rounded-md bg-primary px-4 py-2 font-medium "
                                  "text-primary-foreground text-sm hover:opacity-90";
    const std::string lien = "rounded-md px-3 py-2 text-muted-foreground text-sm "
                             "underline-offset-2 hover:text-foreground hover:underline";
    // Compares the exact markup, classes included, so any change of structure or styling shows
    // here.
    EXPECT_EQ(MemoryDocument::html_of(*doc.find_tag("main")),
              "<main class=\"flex min-h-screen items-center justify-center px-6 py-12\">"
              "<div class=\"w-full max-w-md text-center\">"
              "<h1 class=\"font-bold text-xl\">Bienvenue dans <span class=\"font-handwriting "
              "text-accent\">Morvelin</span></h1>"
              "<p class=\"mt-3 text-muted-foreground text-sm\">Connectez cet ordinateur à votre "
              "box pour ouvrir, modifier et enregistrer les ormelis de votre foyer. Sinon, "
              "l'éditeur fonctionne dès maintenant sur les modèles de démonstration.</p>"
              "<div class=\"mt-8 flex flex-col gap-3\">"
              "<button type=\"button\" class=\"" +
                  principal +
                  "\">Connecter cet ordinateur à ma box</button>"
                  "<button type=\"button\" class=\"" +
                  lien +
                  "\">Travailler sans compte</button></div>"
                  "<p class=\"mt-6 text-muted-foreground text-xs\">L'autorisation se fait dans "
                  "votre navigateur. Vous pourrez retirer cet ordinateur à tout moment depuis "
                  "votre box.</p></div></main>");
    // This path needs no loop turn: the callback fires within the click.
    cliquer("Travailler sans compte");
    EXPECT_THAT(appels.lignes, ElementsAre("termine"));
}

// Full pairing: the fake browser follows the URL, the household authorises, and the screen stores
// the pass and reports termine.
TEST_F(Ecrans, AppairageReussiDeBoutEnBout) {
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    renderer.mount(ui::component(HoteAppairage, ProprietesHote{montre, &appels, &services}));
    tourner(1ms);
    // The test never turns the loop before the flush below.
    cliquer("Connecter cet ordinateur à ma box");
    // The waiting block shows with this click's pass, before the task even starts.
    renderer.flush();
    EXPECT_THAT(texte_page(), HasSubstr("Votre navigateur s'est ouvert.Autorisez cet ordinateur "
                                        "depuis votre box, puis revenez ici. Cette fenêtre "
                                        "attend.Continuer sans attendre"));
    // Proves the task has not run yet: nothing has reached the browser.
    EXPECT_TRUE(navigateur.urls().empty());
    // The link button's classes get " mt-6" appended in the waiting block.
    EXPECT_EQ(bouton("Continuer sans attendre")->attr("class")->ends_with(" mt-6"), true);

    // termine comes only after the pass is stored, so the pass is checked right after.
    ASSERT_TRUE(tourner_jusqu_a([&] { return !appels.lignes.empty(); }));
    EXPECT_THAT(appels.lignes, ElementsAre("termine"));
    auto passe = lire_laissez_passer();
    ASSERT_TRUE(passe);
    EXPECT_EQ(passe->foyer, "Maison Rivaud");
    // The browser is answered once the code has been exchanged.
    EXPECT_TRUE(essai::attendre_que(
        [&] { return navigateur.page().find("Appareil autorisé") != std::string::npos; }));
}

// A code the household refuses (someone else's, or one that expired) leaves the screen waiting:
// it shows the household's sentence and says that the wait goes on; the page opened again in the
// browser brings a code that pairs.
TEST_F(Ecrans, AppairageRefuseAttendToujoursPuisReussit) {
    // A refused code keeps the screen waiting, and a second browser visit can still pair.
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    // fois=1 limits the 400 answer to the first exchange, so the later one succeeds.
    maison.regle("chemin=/api/device/exchange&fois=1&statut=400&corps={\"error\":\"user_gone\"}");
    renderer.mount(ui::component(HoteAppairage, ProprietesHote{montre, &appels, &services}));
    tourner(1ms);
    cliquer("Connecter cet ordinateur à ma box");
    const std::string phrase = "Le compte qui a autorisé cet appareil n'existe plus.";
    // The household's error text is shown verbatim on the screen.
    ASSERT_TRUE(tourner_jusqu_a([&] { return texte_page().find(phrase) != std::string::npos; }));
    const std::string lien = "rounded-md px-3 py-2 text-muted-foreground text-sm "
                             "underline-offset-2 hover:text-foreground hover:underline mt-6";
    // The third child of the centred div is the waiting block. It now holds the error and the note
    // that the wait goes on.
    EXPECT_EQ(MemoryDocument::html_of(*doc.find_tag("main")->children[0]->children[2]),
              "<div class=\"mt-8\"><p class=\"text-sm\">Votre navigateur s'est ouvert.</p>"
              "<p class=\"mt-2 text-muted-foreground text-sm\">Autorisez cet ordinateur depuis "
              "votre box, puis revenez ici. Cette fenêtre attend.</p>"
              "<p class=\"mt-4 text-destructive text-sm\">" +
                  phrase +
                  "</p><p class=\"mt-1 text-muted-foreground text-sm\">Cette tentative a échoué. "
                  "Cette fenêtre attend toujours votre autorisation.</p>"
                  "<button type=\"button\" class=\"" +
                  lien + "\">Continuer sans attendre</button></div>");
    // No termine and no pass: a refused exchange does not end the screen.
    EXPECT_TRUE(appels.lignes.empty());
    EXPECT_FALSE(lire_laissez_passer());

    // The curl call below replays the browser visit for the URL the fake browser recorded first.
    const auto page = domicile.racine() / "rouverte.html";
    const std::string commande = "curl -sS -L --noproxy '*' --max-time 20 -o '" + page.string() +
                                 "' '" + navigateur.urls()[0] + "'";
    // Run on another thread because the screen's listener and exchange need this thread turning
    // the loop meanwhile.
    std::thread rouvrir([&] { EXPECT_EQ(std::system(commande.c_str()), 0); });
    // The join only comes after termine, once the loop has served the visit.
    EXPECT_TRUE(tourner_jusqu_a([&] { return !appels.lignes.empty(); }));
    rouvrir.join();
    EXPECT_THAT(essai::contenu_fichier(page), HasSubstr("Appareil autorisé"));
    EXPECT_THAT(appels.lignes, ElementsAre("termine"));
    EXPECT_TRUE(lire_laissez_passer());
}

// A browser that fails, then a retry that must use fresh secrets rather than reuse the first
// attempt's.
TEST_F(Ecrans, AppairageEchouePuisReessaieAvecDeNouveauxSecrets) {
    ORMELIS_EXIGER_MAISON(maison);
    // A first opener that notes the URL, then fails.
    const auto notes = domicile.racine() / "premier-ouvreur";
    const auto ouvreur = domicile.racine() / "ouvreur-en-echec";
    // The script writes its first argument, the URL, to the notes file and exits with status 3.
    // That status is the code shown in the error.
    std::ofstream(ouvreur) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << notes.string()
                           << "'\nexit 3\n";
    // owner_all includes execute, which the script needs to be launched.
    std::filesystem::permissions(ouvreur, std::filesystem::perms::owner_all);
    ::setenv("BROWSER", ouvreur.c_str(), 1);
    // From here the screen opens the browser through the script set in $BROWSER.
    renderer.mount(ui::component(HoteAppairage, ProprietesHote{montre, &appels, &services}));
    tourner(1ms);
    cliquer("Connecter cet ordinateur à ma box");
    const std::string phrase = "Impossible d'ouvrir votre navigateur (code 3).";
    ASSERT_TRUE(tourner_jusqu_a([&] { return texte_page().find(phrase) != std::string::npos; }));
    ::unsetenv("BROWSER");
    // The error is the page's last paragraph, and the screen still offers working without an
    // account.
    auto* p = doc.find_all_tag("p").back();
    EXPECT_EQ(*p->attr("class"), "text-destructive text-sm");
    EXPECT_EQ(MemoryDocument::text_content(*p), phrase);
    EXPECT_TRUE(bouton("Travailler sans compte"));
    EXPECT_TRUE(appels.lignes.empty());

    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    // The retry button appears only after the failure above.
    cliquer("Réessayer");
    ASSERT_TRUE(tourner_jusqu_a([&] { return !appels.lignes.empty(); }));
    EXPECT_TRUE(lire_laissez_passer());
    EXPECT_TRUE(essai::attendre_que(
        [&] { return navigateur.page().find("Appareil autorisé") != std::string::npos; }));
    const auto premiere = essai::contenu_fichier(notes);
    // Exactly one URL reaches the working browser, so the retry opened it once.
    ASSERT_EQ(navigateur.urls().size(), 1U);
    // Each of port, state and challenge differs between the two URLs: the retry used a new
    // listener and new secrets.
    for (const char* cle : {"port", "state", "challenge"})
        EXPECT_NE(essai::parametre(premiere, cle), essai::parametre(navigateur.urls()[0], cle))
            << cle;
}

// A task whose screen was left stores nothing: the listener runs on and answers the browser, but
// its code is never exchanged. (The listener learns that the attempt was left once the loop has
// dropped the task: the loop runs on meanwhile, as the window's does.)
TEST_F(Ecrans, ContinuerSansAttendrePuisAutorisationTardiveNeStockeRien) {
    // Noter only records the URL without visiting it, so the authorisation can be replayed later
    // by hand.
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Noter);
    renderer.mount(ui::component(HoteAppairage, ProprietesHote{montre, &appels, &services}));
    tourner(1ms);
    cliquer("Connecter cet ordinateur à ma box");
    // Waiting for the URL ensures the listener is up before the screen is left.
    ASSERT_TRUE(tourner_jusqu_a([&] { return navigateur.urls().size() == 1; }));
    // Leaving the wait reports termine within the click.
    cliquer("Continuer sans attendre");
    EXPECT_THAT(appels.lignes, ElementsAre("termine"));
    // Hiding the screen unmounts it, which drops the pairing task.
    montre.set(false); // the root shows another screen
    tourner(5ms);
    EXPECT_EQ(texte_de("hote"), "parti");

    // The user authorises in the browser after all.
    const auto page = domicile.racine() / "tardive.html";
    const std::string commande = "curl -sS -L --noproxy '*' --max-time 20 -o '" + page.string() +
                                 "' '" + navigateur.urls()[0] + "'";
    std::atomic<bool> revenu = false;
    // The late visit runs on its own thread while this one keeps the loop turning.
    std::thread navigateur_tardif([&] {
        EXPECT_EQ(std::system(commande.c_str()), 0);
        revenu = true;
    });
    // The flag is atomic because the visiting thread sets it while this thread reads it.
    EXPECT_TRUE(tourner_jusqu_a([&] { return revenu.load(); }));
    navigateur_tardif.join();
    std::ifstream f(page);
    std::stringstream recu_flux;
    recu_flux << f.rdbuf();
    const std::string recu = recu_flux.str();
    EXPECT_THAT(recu, HasSubstr("Appareil autorisé"));
    // Extra loop time during which an exchange could still happen. Its absence is checked right
    // after, both as no stored pass and in the household journal.
    tourner(300ms);
    EXPECT_FALSE(lire_laissez_passer());
    for (const auto& c : cibles_du_journal())
        EXPECT_THAT(c, testing::Not(HasSubstr("/api/device/exchange")));
    EXPECT_THAT(appels.lignes, ElementsAre("termine"));
}

// ---- The library ----

TEST_F(Ecrans, BibliothequeDeuxEtageresEtLeFoyer) {
    // Library with a valid pass: header, shelves, row markup and each row action.
    ORMELIS_EXIGER_MAISON(maison);
    stocker_passe();
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    // Right after mount, before any loop turn, both shelves show their loading text.
    EXPECT_EQ(etagere("Vos modèles"), "Chargement…");
    EXPECT_EQ(etagere("Vos documents"), "Chargement…");
    // Waiting on documents is enough, since documents are asked for after templates (see
    // LesDocumentsAttendentLaFinDesModeles).
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));

    EXPECT_EQ(MemoryDocument::html_of(*doc.find_tag("header")),
              "<header class=\"flex items-baseline justify-between gap-3\"><h1 class=\"font-bold "
              "text-xl\">Les ormelis <span class=\"font-handwriting text-accent\">Morvelin</span>"
              "</h1><p class=\"text-muted-foreground text-sm\">Foyer : Maison Rivaud</p></header>");
    // The five templates, each as name, type and the two buttons' labels run together.
    EXPECT_EQ(etagere("Vos modèles"), "Devis de rénovationDevisOuvrirPDF"
                                      "Facture de situationFacture de situationOuvrirPDF"
                                      "AvoirAvoirOuvrirPDF"
                                      "Modèle d'atelierFactureOuvrirPDF"
                                      "Cahier en quatre pagesDevisOuvrirPDF");
    EXPECT_THAT(etagere("Vos documents"),
                StartsWith("Devis DEV-2025-0142 — Rénovation appartement VasseurDevisOuvrirPDF"));
    const auto* section = doc.find_tag("section");
    EXPECT_EQ(*section->attr("class"), "mt-6");
    EXPECT_EQ(*section->children[0]->attr("class"),
              "font-semibold text-muted-foreground text-sm uppercase tracking-wide");
    EXPECT_EQ(MemoryDocument::html_of(*doc.find_tag("li")),
              "<li class=\"flex items-center justify-between gap-3 rounded-md border border-border "
              "px-3 py-2\"><div class=\"min-w-0\"><p class=\"truncate font-medium text-sm\">Devis "
              "de rénovation</p><p class=\"text-muted-foreground text-xs\">Devis</p></div><div "
              "class=\"flex shrink-0 items-center gap-2\"><button type=\"button\" "
              "class=\"rounded-md bg-primary px-3 py-1.5 font-medium text-primary-foreground "
              "text-xs hover:opacity-90\">Ouvrir</button><button type=\"button\" "
              "class=\"rounded-md border border-border px-3 py-1.5 text-xs\">PDF</button></div>"
              "</li>");

    // rang 1 is the second template row's Ouvrir, which opens mdl-facture-situation.
    cliquer("Ouvrir", 1);
    // The five template rows come first, so the sixth PDF button (rang 5) belongs to the first
    // document. Its name plus ".pdf" is the file name logged.
    cliquer("PDF", 5);
    cliquer("Ouvrir le catalogue de démonstration");
    EXPECT_THAT(appels.lignes,
                ElementsAre("ouvrir modele:mdl-facture-situation",
                            "imprimer document:DEV-2025-0142 Devis DEV-2025-0142 — Rénovation "
                            "appartement Vasseur.pdf",
                            "ouvrir rien"));
    // A successful forget removes the pass file at dossier_donnees/session/laissez-passer.
    cliquer("Oublier cet appareil");
    EXPECT_EQ(appels.lignes.back(), "oublier");
    EXPECT_FALSE(lire_laissez_passer());
    EXPECT_FALSE(
        std::filesystem::exists(domicile.dossier_donnees() / "session" / "laissez-passer"));
}

// The pass cannot be deleted (the system refuses, whoever runs the test): the device is not
// forgotten, so the screen stays and says why, whichever button tried. Once the deletion goes
// through, the screen leaves.
using essai::SuppressionRefusee;

// A forget whose deletion fails, then one that succeeds, then the same on the "pair again" button
// after a 401.
TEST_F(Ecrans, OublierQuiEchoueResteSurLaBibliothequeEtDitPourquoi) {
    ORMELIS_EXIGER_MAISON(maison);
    const std::string fichier =
        (domicile.dossier_donnees() / "session" / "laissez-passer").string();
    // The reason names the file's full path and the system's error text, matching the EPERM the
    // refusal produces.
    const std::string pourquoi = "Cet appareil n'a pas pu être oublié : son laissez-passer, " +
                                 fichier + ", n'a pas pu être supprimé (Operation not permitted).";
    stocker_passe();
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    EXPECT_EQ(doc.find_testid("oubli-impossible"), nullptr);
    {
        // While this object lives the pass cannot be deleted. The scope ends before the second
        // click, which then succeeds.
        SuppressionRefusee refus;
        ::testing::internal::CaptureStderr();
        cliquer("Oublier cet appareil");
        // The message is expected synchronously: no loop turn is needed between click and check.
        renderer.flush();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[appairage] laissez-passer non supprimé (" + fichier +
                      ") : Operation not permitted\n");
    }
    // The screen does not call oublier when the pass remains.
    EXPECT_TRUE(appels.lignes.empty());
    EXPECT_TRUE(lire_laissez_passer());
    EXPECT_EQ(texte_de("oubli-impossible"), pourquoi);
    const auto* message = doc.find_testid("oubli-impossible");
    EXPECT_EQ(*message->attr("class"), "mt-3 text-destructive text-sm");
    // The message sits beside the footer under the same parent, not inside it.
    EXPECT_EQ(message->parent, doc.find_tag("footer")->parent);
    EXPECT_THAT(etagere("Vos modèles"), StartsWith("Devis de rénovation"));
    EXPECT_THAT(texte_page(), HasSubstr("Foyer : Maison Rivaud"));

    // Outside the refusal the same button now forgets.
    cliquer("Oublier cet appareil");
    EXPECT_THAT(appels.lignes, ElementsAre("oublier"));
    EXPECT_FALSE(lire_laissez_passer());
    // Needed before mounting again below.
    renderer.unmount();

    // The household refused the pass and it could not be deleted: pairing again cannot forget it
    // either, and says so beside its button.
    stocker_passe();
    // Every template request now answers 401, which makes the screen try to forget the pass by
    // itself.
    maison.regle("chemin=/api/modele&statut=401");
    montre.set(true);
    {
        SuppressionRefusee refus;
        ::testing::internal::CaptureStderr();
        // Mounted inside the refusal so that forgetting on the 401 fails as well.
        renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
        ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
        ASSERT_NE(doc.find_testid("session-refusee"), nullptr);
        // Clicked inside the refusal too, so this attempt also fails.
        cliquer(BOUTON_APPAIRER_DE_NOUVEAU);
        renderer.flush();
        (void)::testing::internal::GetCapturedStderr();
    }
    // Still one line only: neither the automatic forget nor the button's forget reached oublier.
    EXPECT_THAT(appels.lignes, ElementsAre("oublier"));
    EXPECT_TRUE(lire_laissez_passer());
    EXPECT_EQ(texte_de("oubli-impossible"), pourquoi);
    // Here the reason sits beside the refused-session notice, whose button tried.
    EXPECT_EQ(doc.find_testid("oubli-impossible")->parent,
              doc.find_testid("session-refusee")->parent);
    // With deletion allowed again, the same button forgets and calls oublier.
    cliquer(BOUTON_APPAIRER_DE_NOUVEAU);
    EXPECT_THAT(appels.lignes, ElementsAre("oublier", "oublier"));
    EXPECT_FALSE(lire_laissez_passer());
}

// The stand-in notes a request when it answers it: with the templates' answer held back, a list
// of pieces asked for alongside would be noted first.
TEST_F(Ecrans, LesDocumentsAttendentLaFinDesModeles) {
    ORMELIS_EXIGER_MAISON(maison);
    stocker_passe();
    // Only the first templates answer is delayed by 400 ms.
    maison.regle("chemin=/api/modele&delai=400&fois=1");
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    EXPECT_EQ(etagere("Vos modèles"), "Chargement…");
    EXPECT_EQ(etagere("Vos documents"), "Chargement…");
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    // The journal notes a request when it is answered. Had documents been asked for alongside,
    // "GET /api/document" would come first, so this order proves documents wait for templates.
    EXPECT_THAT(cibles_du_journal(), ElementsAre("GET /api/modele", "GET /api/document"));
}

TEST_F(Ecrans, EtageresVidesEnEchecOuIllisibles) {
    ORMELIS_EXIGER_MAISON(maison);
    stocker_passe();
    // Each case lists the household rules to apply and the expected start of each shelf.
    struct Cas {
        std::vector<std::string> regles;
        std::string modeles;
        std::string documents;
    };
    const std::string devis = "Devis DEV-2025-0142";
    // The cases cover empty lists, HTTP errors on either list, and bodies that cannot be decoded.
    // A failure on one list leaves the other list's usual content.
    const Cas cas[] = {
        {{"chemin=/api/modele&corps={\"modeles\":[]}",
          "chemin=/api/document&corps={\"documents\":[],\"autre\":1}"},
         "Aucun modèle — créez-en un depuis votre box.",
         "Aucun document pour l'instant."},
        {{"chemin=/api/document&statut=500"},
         "Devis de rénovation",
         "HTTP 500 Internal Server Error"},
        {{"chemin=/api/modele&statut=404"}, "HTTP 404 Not Found", devis},
        {{"chemin=/api/modele&corps={\"modeles\":[{\"id\":\"a\",\"name\":\"A\"}]}"},
         "réponse illisible : missing field `type` at line 1 column 33",
         devis},
        {{"chemin=/api/document&corps={\"documents\":[{\"id\":7,\"name\":\"A\",\"type\":\"T\"}]}"},
         "Devis de rénovation",
         "réponse illisible : invalid type: integer `7`, expected a string at line 1 column 21"},
        {{"chemin=/api/modele&illisible=1"}, "réponse illisible : ", devis},
        {{"chemin=/api/document&corps=[]"},
         "Devis de rénovation",
         "réponse illisible : invalid type: sequence, expected struct ListeDocuments at line 1 "
         "column 1"},
    };
    for (const auto& c : cas) {
        // Issued before each case's rules are added, and must answer 200.
        ASSERT_EQ(maison.controle("POST", "/controle/remise", "").statut, 200);
        for (const auto& r : c.regles)
            maison.regle(r);
        // Shows the host again in case a callback in a previous case changed nothing; the mount
        // below then shows the screen.
        montre.set(true);
        renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
        ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
        // The first rule labels any failure with the case it came from.
        EXPECT_THAT(etagere("Vos modèles"), StartsWith(c.modeles)) << c.regles[0];
        EXPECT_THAT(etagere("Vos documents"), StartsWith(c.documents)) << c.regles[0];
        renderer.unmount();
    }
}

// What the shelves say when the household's answer cannot be read, fails or never comes: the
// cause in French, where libcurl and HTTP give English ("Illegal or missing hexadecimal sequence
// in chunked-encoding", "Internal Server Error", "Couldn't connect to server").
TEST_F(Ecrans, LesEtageresDisentLaCauseEnFrancais) {
    // The templates answer carries a chunk size that is not hexadecimal, so transfer decoding
    // fails. Every other request gets a 500.
    essai::ServeurBrut brut([](const std::string& requete) -> std::string {
        if (requete.starts_with("GET /api/modele "))
            return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nrien\r\n0\r\n\r\n";
        return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    });
    ::setenv("ORMELIS_ORIGINE", brut.origine().c_str(), 1);
    // The pass is read by the screen, which now talks to the raw server set just above.
    stocker_passe();
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    // The transfer error is reported in French, not in libcurl's English.
    EXPECT_EQ(etagere("Vos modèles"), "réponse interrompue ou malformée");
    EXPECT_EQ(etagere("Vos documents"), "HTTP 500 Internal Server Error");
    renderer.unmount();

    ::setenv("ORMELIS_ORIGINE", ("http://127.0.0.1:" + std::to_string(essai::port_ferme())).c_str(),
             1);
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    // The same text on both shelves: the failure is the connection, not the pairing.
    const std::string injoignable = "La maison ne répond pas : cet appareil est bien appairé, "
                                    "c'est la connexion qui manque. (connexion refusée ou "
                                    "impossible)";
    EXPECT_EQ(etagere("Vos modèles"), injoignable);
    EXPECT_EQ(etagere("Vos documents"), injoignable);
}

TEST_F(Ecrans, SessionExpireeSur401SansPasseOuMaisonInjoignable) {
    ORMELIS_EXIGER_MAISON(maison);
    stocker_passe();
    // A 401 on templates means the household no longer takes the pass.
    maison.regle("chemin=/api/modele&statut=401");
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    EXPECT_EQ(etagere("Vos modèles"), expiree);
    EXPECT_EQ(etagere("Vos documents"), expiree);
    // The shelf's message paragraph carries the destructive colour.
    EXPECT_EQ(*doc.find_all_tag("section")[0]->children[1]->attr("class"),
              "mt-2 text-destructive text-sm");
    // The pass is forgotten, so the second list is not even asked for. The device no longer
    // belongs to the household: its line goes, and pairing again, the button the shelves name,
    // replaces forgetting.
    EXPECT_FALSE(lire_laissez_passer());
    // Only one request: with the pass forgotten after the 401, documents are never asked for.
    EXPECT_THAT(cibles_du_journal(), ElementsAre("GET /api/modele"));
    EXPECT_THAT(texte_page(), testing::Not(HasSubstr("Foyer")));
    EXPECT_THAT(expiree, HasSubstr("« " + std::string(BOUTON_APPAIRER_DE_NOUVEAU) + " »"));
    ASSERT_NE(doc.find_testid("session-refusee"), nullptr);
    EXPECT_EQ(doc.find_testid("session-refusee")->parent, doc.find_tag("section")->parent);
    // Pairing again replaces forgetting, so no button offers to forget.
    for (auto* b : doc.find_all_tag("button"))
        EXPECT_NE(MemoryDocument::text_content(*b), "Oublier cet appareil");
    // The "pair again" button forgets through the same oublier callback.
    cliquer(BOUTON_APPAIRER_DE_NOUVEAU);
    EXPECT_EQ(appels.lignes.back(), "oublier");
    renderer.unmount();

    // Without a pass nothing is sent, there is no household line, and pairing is offered.
    montre.set(true);
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    // Without a pass both shelves show the expired-session sentence at once.
    EXPECT_EQ(etagere("Vos modèles"), expiree);
    EXPECT_EQ(etagere("Vos documents"), expiree);
    EXPECT_THAT(texte_page(), testing::Not(HasSubstr("Foyer")));
    EXPECT_NE(bouton(BOUTON_APPAIRER_DE_NOUVEAU), nullptr);
    // The journal is unchanged from the first part, so this mount sent nothing.
    EXPECT_THAT(cibles_du_journal(), ElementsAre("GET /api/modele"));
    renderer.unmount();

    // A household that does not answer: each shelf says so.
    stocker_passe();
    ::setenv("ORMELIS_ORIGINE", ("http://127.0.0.1:" + std::to_string(essai::port_ferme())).c_str(),
             1);
    montre.set(true);
    renderer.mount(ui::component(HoteBibliotheque, ProprietesHote{montre, &appels, &services}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    // An unreachable household does not forget the pass, unlike the 401.
    EXPECT_THAT(etagere("Vos modèles"), StartsWith("La maison ne répond pas : "));
    EXPECT_THAT(etagere("Vos documents"), StartsWith("La maison ne répond pas : "));
    EXPECT_TRUE(lire_laissez_passer());
    // The pass still holds: the household line stays, and nothing speaks of pairing again.
    EXPECT_THAT(texte_page(), HasSubstr("Foyer : Maison Rivaud"));
    EXPECT_EQ(doc.find_testid("session-refusee"), nullptr);
    // The forget button stays, since the device is still paired.
    EXPECT_NE(bouton("Oublier cet appareil"), nullptr);
}

// Each pair maps a title to the PDF file name nom_fichier_pdf must give.
TEST(NomFichierPdf, TableDeNoms) {
    const std::string quatre_octets = "\xF0\x9F\x93\x84"; // U+1F4C4, a page
    // cent is 100 letters cycling a to z: "abc…zabc…".
    std::string cent;
    for (int i = 0; i < 100; ++i)
        cent += static_cast<char>('a' + i % 26);
    // Forbidden characters become spaces and control characters are dropped. Outer blanks are
    // trimmed and leading dots removed. Bidirectional and zero-width marks are removed. Empty
    // results become "document.pdf", and the name is cut at 80 characters.
    const std::pair<std::string, std::string> cas[] = {
        {"Devis: client/chantier", "Devis  client chantier.pdf"},
        {"Devis DEV-2025-0142 — Rénovation", "Devis DEV-2025-0142 — Rénovation.pdf"},
        {"a\"b*c/d:e<f>g?h\\i|j", "a b c d e f g h i j.pdf"},
        {"  deux  blancs  ", "deux  blancs.pdf"},
        {" / // ", "document.pdf"},
        {"", "document.pdf"},
        {"\t\n", "document.pdf"},
        {"ligne\nsuite\ttab\x7f"
         "fin",
         "ligne suite tab fin.pdf"},
        {"a\u0085b\u009fc\u00a0d", "a b c\u00a0d.pdf"}, // C1 controls; a no-break space stays
        {"\u00a0\u2003nom\u3000", "nom.pdf"},           // Unicode blanks are trimmed
        // Never a hidden file; never a name that reads otherwise than it is.
        {"..", "document.pdf"},
        {".", "document.pdf"},
        {".bashrc", "bashrc.pdf"},
        {"facture\u202Efdp.exe", "facturefdp.exe.pdf"},
        {"\u200Bdevis", "devis.pdf"},
        {cent, cent.substr(0, 80) + ".pdf"},
        {cent.substr(0, 79) + " suite", cent.substr(0, 79) + " .pdf"}, // no trim after the cut
        {std::string(80, 'x'), std::string(80, 'x') + ".pdf"},
        {std::string(81, 'x'), std::string(80, 'x') + ".pdf"},
    };
    // The title is streamed on failure so the failing case is visible.
    for (const auto& [nom, attendu] : cas)
        EXPECT_EQ(nom_fichier_pdf(nom), attendu) << nom;

    // 80 characters of four bytes would make 324 bytes: the name keeps whole characters within
    // the 255 bytes a file name may have.
    std::string long_nom;
    for (int i = 0; i < 100; ++i)
        long_nom += quatre_octets;
    // 100 four-byte characters: 62 of them take 248 bytes, plus ".pdf" makes 252. A 63rd would
    // reach 256, over 255.
    const auto nom = nom_fichier_pdf(long_nom);
    EXPECT_LE(nom.size(), 255U);
    EXPECT_EQ(nom, [&] {
        std::string s;
        for (int i = 0; i < 62; ++i)
            s += quatre_octets;
        return s + ".pdf";
    }());
    // é, 79 "a", é is 81 characters. The cut at 80 keeps the first é and all the a's, 81 bytes
    // before ".pdf".
    std::string mixte = "é" + std::string(79, 'a') + "é";
    EXPECT_EQ(nom_fichier_pdf(mixte), "é" + std::string(79, 'a') + ".pdf"); // 81 bytes, 80 chars
    std::string trois;
    for (int i = 0; i < 90; ++i)
        trois += "€";
    const auto n3 = nom_fichier_pdf(trois);
    // 90 three-byte characters: 80 of them are 240 bytes, plus 4 for ".pdf".
    EXPECT_EQ(n3.size(), 80U * 3 + 4); // 244 bytes: 80 characters fit
}

// ---- The root with the real screens ----

TEST_F(Ecrans, RacineAppairePuisMontreLaBibliothequePuisOublie) {
    // The root from pairing to the library and back through forgetting, with the real screens.
    ORMELIS_EXIGER_MAISON(maison);
    essai::NavigateurFactice navigateur(domicile.racine(),
                                        essai::NavigateurFactice::Conduite::Suivre);
    renderer.mount(
        ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services, Racine}));
    // A short turn lets the root choose the pairing screen, since no pass is stored.
    tourner(1ms);
    EXPECT_THAT(texte_page(), HasSubstr("Bienvenue dans Morvelin"));
    cliquer("Connecter cet ordinateur à ma box");
    // Waiting for the last document's row shows the library has replaced pairing and loaded.
    ASSERT_TRUE(tourner_jusqu_a(
        [&] { return etagere("Vos documents").find("Avoir AV-2025-0021") != std::string::npos; }));
    EXPECT_THAT(texte_page(), HasSubstr("Foyer : Maison Rivaud"));
    EXPECT_THAT(etagere("Vos modèles"), StartsWith("Devis de rénovation"));
    EXPECT_TRUE(lire_laissez_passer());
    // The library shows the program version next to the product name.
    EXPECT_THAT(texte_page(), HasSubstr("Morvelin · " + std::string(version_ormelis)));

    cliquer("Oublier cet appareil");
    // After forgetting, the root returns to pairing; it may need loop turns to do so.
    EXPECT_TRUE(tourner_jusqu_a(
        [&] { return texte_page().find("Bienvenue dans Morvelin") != std::string::npos; }));
    EXPECT_FALSE(lire_laissez_passer());
}

// The root shows pairing only once the pass is gone: one that cannot be deleted keeps the library
// on screen, with the reason, as the next start would show it.
TEST_F(Ecrans, RacineResteSurLaBibliothequeTantQueLePasseDemeure) {
    // The root chooses the screen by whether a pass remains, not by the forget click alone.
    ORMELIS_EXIGER_MAISON(maison);
    stocker_passe();
    renderer.mount(
        ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services, Racine}));
    // Starting with a stored pass, the root opens on the library.
    ASSERT_TRUE(tourner_jusqu_a([&] { return etagere("Vos documents") != "Chargement…"; }));
    {
        SuppressionRefusee refus;
        ::testing::internal::CaptureStderr();
        cliquer("Oublier cet appareil");
        renderer.flush();
        (void)::testing::internal::GetCapturedStderr();
    }
    // The failed forget leaves the library and its content in place, with the reason.
    EXPECT_THAT(texte_page(), testing::Not(HasSubstr("Bienvenue dans Morvelin")));
    EXPECT_THAT(etagere("Vos modèles"), StartsWith("Devis de rénovation"));
    EXPECT_THAT(texte_de("oubli-impossible"), StartsWith("Cet appareil n'a pas pu être oublié"));
    EXPECT_TRUE(lire_laissez_passer());

    // Once deletion is allowed the same click brings the root back to pairing.
    cliquer("Oublier cet appareil");
    EXPECT_TRUE(tourner_jusqu_a(
        [&] { return texte_page().find("Bienvenue dans Morvelin") != std::string::npos; }));
    EXPECT_FALSE(lire_laissez_passer());
}

} // namespace
} // namespace ormelis::plateforme
