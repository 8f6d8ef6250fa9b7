/*
 * Tests how the root chooses its screen by plugging in stubs: pairing, library, designer and print
 * view each become a div that exposes one button per callback, and the pass check reads a global
 * flag. RacineEssai mounts Racine under a context that provides these stubs, clicks by test id,
 * settles, and reads back which stub is present. The open-piece slot, the home counter and two
 * globals are shared state, reset in SetUp so tests do not leak into each other. A second suite
 * swaps in the real pass check against a temporary home, and one test writes the slot from four
 * threads.
 */
#include "essai_demarrage.hpp"
#include "essai_domicile.hpp"
#include "essai_ui.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "racine.hpp"

#include <fstream>
#include <thread>

namespace ormelis {
namespace {

using plateforme::Cible;
using ui::Event;
using ui::MemoryDocument;
using ui::Node;
using ui::Scope;

// Screens that show what the root gave them and offer one button per callback.
bool passe_stockee = false;
// Counts runs of the designer stub's mount-time initializer, that is, how many times the designer
// was freshly mounted.
int montages_etabli = 0;

// Shows the slot as comparable text: "vide" when empty, otherwise the kind followed by the
// identifier, e.g. Cible::modele("m-7") gives "modele:m-7".
std::string texte_cible() {
    const auto c = plateforme::lire_cible();
    if (!c)
        return "vide";
    return (c->genre == Cible::Genre::Modele ? "modele:" : "document:") + c->identifiant;
}

Node bouton(std::string testid, ui::Handler h) {
    return ui::el("button").testid(std::move(testid)).on("click", std::move(h));
}

Node FauxAppairage(Scope&, const plateforme::ProprietesAppairage& p) {
    return ui::el("div")
        .testid("appairage")
        .children(bouton("termine", [cb = p.on_termine](const Event&) { cb(); }));
}

// Each button calls one library callback with fixed arguments: open with no piece (the demo), open
// document d-12, print model m-7 as "Devis type.pdf", or forget the pass.
Node FausseBibliotheque(Scope&, const plateforme::ProprietesBibliotheque& p) {
    return ui::el("div")
        .testid("bibliotheque")
        .children(bouton("ouvrir-demo", [cb = p.on_ouvrir](const Event&) { cb(std::nullopt); }),
                  bouton("ouvrir-document",
                         [cb = p.on_ouvrir](const Event&) { cb(Cible::document("d-12")); }),
                  bouton("pdf-modele",
                         [cb = p.on_imprimer](const Event&) {
                             cb(Cible::modele("m-7"), "Devis type.pdf");
                         }),
                  bouton("oublier", [cb = p.on_oublier](const Event&) { cb(); }));
}

Node FauxEtabli(Scope& s) {
    // The piece as the designer's loader reads it, once, at mount.
    const auto lue = ui::use_signal(s, [] {
        ++montages_etabli;
        return texte_cible();
    });
    return ui::el("div").testid("etabli").children(
        ui::el("span").testid("etabli-cible").text(lue.get()), bouton("accueil", [](const Event&) {
            // The home button bumps the shared counter the root watches, instead of calling a
            // callback.
            plateforme::compteur_accueil.update([](std::uint32_t& n) { ++n; });
        }));
}

Node FausseImpression(Scope& s, const plateforme::ProprietesImpression& p) {
    // Like the designer stub, this reads the slot once at mount, so a test can see what was stored
    // before the screen changed.
    const auto lue = ui::use_signal(s, [] { return texte_cible(); });
    return ui::el("div")
        .testid("impression")
        .children(ui::el("span").testid("impression-fichier").text(p.nom_fichier),
                  ui::el("span").testid("impression-cible").text(lue.get()),
                  bouton("retour", [cb = p.on_retour](const Event&) { cb(); }));
}

// The last member reads passe_stockee on every call, so a test can change the answer between
// mounts or even between clicks.
const ormelis::BranchementsRacine faux{FauxAppairage, FausseBibliotheque, FauxEtabli,
                                       FausseImpression, [] { return passe_stockee; }};

// Provides the stubs as context above Racine so the root finds them when it renders.
Node AvecFaux(Scope& s, const ormelis::BranchementsRacine& b) {
    ui::provide_context(s, b);
    return ui::component(Racine);
}

Node PreuveAvecFaux(Scope& s, const ormelis::BranchementsRacine& b) {
    ui::provide_context(s, b);
    return ui::component(RacinePreuveImpression);
}

class RacineEssai : public essai::UiTest {
protected:
    // These globals outlive each test, so every test starts from no pass, no mounts, an empty slot
    // and a zero counter.
    void SetUp() override {
        passe_stockee = false;
        montages_etabli = 0;
        plateforme::poser_cible(std::nullopt);
        plateforme::compteur_accueil.set(0);
    }

    void monter() {
        renderer.mount(ui::component(AvecFaux, faux));
        settle();
    }

    // Settling after each click lets effects and re-renders finish before the test reads the
    // document.
    void cliquer(std::string_view testid) {
        doc.click(by_testid(testid));
        settle();
    }

    // Returns the first stub id found, in a fixed order, or "aucun" when no known screen is
    // mounted.
    std::string ecran() {
        for (const char* id : {"appairage", "bibliotheque", "etabli", "impression"})
            if (doc.find_testid(id) != nullptr)
                return id;
        return "aucun";
    }

    std::string texte(std::string_view testid) {
        return MemoryDocument::text_content(by_testid(testid));
    }
};

// The start screen follows the flag at mount time; unmounting and settling between the two mounts
// clears the first tree.
TEST_F(RacineEssai, EcranDeDepartSelonLeLaissezPasser) {
    monter();
    EXPECT_EQ(ecran(), "appairage");
    renderer.unmount();
    settle();

    passe_stockee = true;
    monter();
    EXPECT_EQ(ecran(), "bibliotheque");
}

TEST_F(RacineEssai, VersionSurChaqueEcran) {
    passe_stockee = true;
    monter();
    const auto version = [&] {
        const auto paragraphes = doc.find_all_tag("p");
        // Expecting a single paragraph checks that the badge is not duplicated when the screen
        // changes.
        EXPECT_EQ(paragraphes.size(), 1u);
        return paragraphes.empty() ? std::string() : MemoryDocument::html_of(*paragraphes.back());
    };
    const std::string attendu =
        "<p class=\"pointer-events-none fixed right-3 bottom-2 z-50 select-none text-[11px] "
        "text-muted-foreground/70 tabular-nums print:hidden morvelin-version\">Morvelin · " +
        std::string(version_ormelis) + "</p>";
    EXPECT_EQ(version(), attendu);
    cliquer("pdf-modele");
    EXPECT_EQ(ecran(), "impression");
    EXPECT_EQ(version(), attendu);
    cliquer("retour");
    cliquer("ouvrir-demo");
    EXPECT_EQ(ecran(), "etabli");
    EXPECT_EQ(version(), attendu);
    // The badge follows the screen in document order.
    EXPECT_EQ(doc.root().children.back()->tag, "p");
}

TEST_F(RacineEssai, AppairageTermine) {
    // Skipping pairing with no pass opens the designer with an empty slot, whatever it held.
    plateforme::poser_cible(Cible::document("ancien"));
    monter();
    cliquer("termine");
    EXPECT_EQ(ecran(), "etabli");
    EXPECT_EQ(texte("etabli-cible"), "vide");
    EXPECT_EQ(plateforme::lire_cible(), std::nullopt);

    // Paired: the pass is now stored, the library opens and the slot is left alone.
    renderer.unmount();
    settle();
    plateforme::poser_cible(Cible::document("gardé"));
    monter();
    // The flag is set after mounting but before the click, so the start screen is still pairing
    // and only the choice made after pairing sees the pass.
    passe_stockee = true;
    cliquer("termine");
    EXPECT_EQ(ecran(), "bibliotheque");
    EXPECT_EQ(plateforme::lire_cible(), Cible::document("gardé"));
}

TEST_F(RacineEssai, BibliothequeVersEtabliEtImpression) {
    passe_stockee = true;
    monter();

    cliquer("pdf-modele");
    EXPECT_EQ(ecran(), "impression");
    EXPECT_EQ(texte("impression-fichier"), "Devis type.pdf");
    // The print view's loader reads the piece that was stored before the screen changed.
    EXPECT_EQ(texte("impression-cible"), "modele:m-7");
    EXPECT_EQ(plateforme::lire_cible(), Cible::modele("m-7"));

    cliquer("retour");
    EXPECT_EQ(ecran(), "bibliotheque");
    // The library never clears the slot.
    EXPECT_EQ(plateforme::lire_cible(), Cible::modele("m-7"));

    cliquer("ouvrir-document");
    EXPECT_EQ(ecran(), "etabli");
    EXPECT_EQ(texte("etabli-cible"), "document:d-12");

    // The counter is bumped by hand to leave the designer; the next click is a library button,
    // which only works once the library is back.
    plateforme::compteur_accueil.update([](std::uint32_t& n) { ++n; });
    settle();
    cliquer("ouvrir-demo");
    // Opening the demo leaves the designer with an empty slot, even though d-12 was stored before.
    EXPECT_EQ(texte("etabli-cible"), "vide");

    plateforme::compteur_accueil.update([](std::uint32_t& n) { ++n; });
    settle();
    cliquer("oublier");
    EXPECT_EQ(ecran(), "appairage");
}

TEST_F(RacineEssai, CompteurAccueil) {
    passe_stockee = true;
    monter();
    cliquer("ouvrir-document");
    ASSERT_EQ(ecran(), "etabli");

    // Two home clicks, the designer opened again in between: each returns to the library.
    cliquer("accueil");
    EXPECT_EQ(plateforme::compteur_accueil.peek(), 1u);
    EXPECT_EQ(ecran(), "bibliotheque");
    cliquer("ouvrir-demo");
    ASSERT_EQ(ecran(), "etabli");
    cliquer("accueil");
    EXPECT_EQ(plateforme::compteur_accueil.peek(), 2u);
    EXPECT_EQ(ecran(), "bibliotheque");
    // The designer was mounted fresh each time.
    EXPECT_EQ(montages_etabli, 2);

    // The home link after the pass was deleted leads to pairing; the slot is not touched.
    cliquer("ouvrir-document");
    // The pass disappears while the designer is open; the next home click reads the flag again and
    // falls back to pairing.
    passe_stockee = false;
    cliquer("accueil");
    EXPECT_EQ(ecran(), "appairage");
    EXPECT_EQ(plateforme::lire_cible(), Cible::document("d-12"));
}

TEST_F(RacineEssai, CompteurNonNulAuMontage) {
    // The effect runs after the first render: a counter already moved sends the root home.
    plateforme::compteur_accueil.set(3);
    passe_stockee = true;
    renderer.mount(ui::component(AvecFaux, faux));
    settle();
    EXPECT_EQ(ecran(), "bibliotheque");
}

// This root opens straight onto the print view, with its fixed file name and no badge paragraph.
// EXPECT_EXIT runs the back click in a child process that must exit with code 0, so on this screen
// the back button ends the program instead of changing screen.
TEST_F(RacineEssai, PreuveImpressionSansVersion) {
    plateforme::poser_cible(std::nullopt);
    renderer.mount(ui::component(PreuveAvecFaux, faux));
    settle();
    EXPECT_EQ(ecran(), "impression");
    EXPECT_EQ(texte("impression-fichier"), "preuve-impression-native.pdf");
    EXPECT_EQ(texte("impression-cible"), "vide");
    EXPECT_TRUE(doc.find_all_tag("p").empty());
    EXPECT_EXIT(
        {
            doc.click(by_testid("retour"));
            settle();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CibleOuverte, EcritureEtLectureDeToutFil) {
    plateforme::poser_cible(Cible::modele("a"));
    EXPECT_EQ(plateforme::lire_cible(), Cible::modele("a"));
    // Reading does not empty the slot.
    EXPECT_EQ(plateforme::lire_cible(), Cible::modele("a"));
    std::vector<std::thread> fils;
    for (int i = 0; i < 4; ++i)
        fils.emplace_back([i] {
            // Every thread writes only documents and reads right after its own write, so every
            // read must find a document, whichever thread wrote last.
            for (int k = 0; k < 1000; ++k) {
                plateforme::poser_cible(Cible::document(std::to_string(i)));
                const auto lue = plateforme::lire_cible();
                EXPECT_TRUE(lue && lue->genre == Cible::Genre::Document);
            }
        });
    for (auto& f : fils)
        f.join();
    // Leaves the shared slot empty for later tests, since this test has no fixture to reset it.
    plateforme::poser_cible(std::nullopt);
    EXPECT_EQ(plateforme::lire_cible(), std::nullopt);
}

} // namespace
} // namespace ormelis

namespace ormelis {
namespace {

// The program's own question, on the pass file of a private home: no file, then a pass stored
// by pairing, then a plain JSON file (not protected for this user) which counts as none.
class RacineLaissezPasser : public RacineEssai {
protected:
    // Copies the stubs and swaps in only the real pass check from branchements_racine(), so the
    // screens stay fake while the start screen depends on the file.
    void monter_avec_le_vrai_laissez_passer() {
        auto b = faux;
        b.laissez_passer_present = branchements_racine().laissez_passer_present;
        renderer.mount(ui::component(AvecFaux, b));
        settle();
    }

    // Each test gets its own temporary home, so the pass file starts out absent.
    essai::DomicileTemporaire domicile;
};

TEST_F(RacineLaissezPasser, LeFichierDecideDeLEcranDeDepart) {
    monter_avec_le_vrai_laissez_passer();
    EXPECT_EQ(ecran(), "appairage");
    renderer.unmount();
    settle();

    // Stores the pass as pairing would, in the protected form the real check accepts.
    ASSERT_TRUE(plateforme::enregistrer_laissez_passer({"jeton-1", "Foyer Martin"}));
    monter_avec_le_vrai_laissez_passer();
    EXPECT_EQ(ecran(), "bibliotheque");
    renderer.unmount();
    settle();

    const auto fichier = plateforme::fichier_laissez_passer();
    ASSERT_TRUE(fichier);
    // Truncating replaces the stored form entirely; only the same fields remain, as plain JSON.
    std::ofstream(*fichier, std::ios::trunc) << R"({"jeton":"jeton-1","foyer":"Foyer Martin"})";
    monter_avec_le_vrai_laissez_passer();
    EXPECT_EQ(ecran(), "appairage");
}

} // namespace
} // namespace ormelis
