// The pages bar in the in-memory document: its tabs and their actions, the shared-elements
// switch, and a tab drag with a scripted measure of the strip; the slot a drop lands on, from a
// measure.

#include "designer/glisser.hpp"
#include "designer/pages.hpp"
#include "essai_ui.hpp"
#include "vue/pont.hpp"

#include "json/value.hpp"
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace ormelis::designer {
namespace {

using ui::Event;
using ui::MemoryDocument;

// Builds the object `emplacement_de_depot` reads: the strip's left and right edges in x, and one
// [top, bottom] pair per tab row in y.
json::Value mesure(double gauche, double droite, json::Value lignes) {
    json::Value m = json::Value::object();
    m["gauche"] = gauche;
    m["droite"] = droite;
    m["lignes"] = std::move(lignes);
    return m;
}

// Four tabs of 40 px from y 100, in a strip from x 10 to 200: middles at 120, 160, 200, 240.
json::Value quatre_onglets() {
    return mesure(10, 200, json::Value::parse("[[100,140],[140,180],[180,220],[220,260]]"));
}

TEST(EmplacementDeDepotTest, SousLePointeur) {
    struct Cas {
        const char* nom;
        json::Value mesure;
        double x;
        double y;
        std::optional<std::size_t> attendu;
    };
    // A slot counts the row middles the pointer has reached: 119 reaches none (slot 0), 120
    // reaches the first (1), 170 reaches 120 and 160 (2), and 500 reaches all four (4, after the
    // last). The strip's edges 10 and 200 are inside, while 9.5 and 200.5 give no slot.
    const Cas cas[] = {
        {"au-dessus du premier milieu", quatre_onglets(), 50, 119, 0},
        {"sur le premier milieu", quatre_onglets(), 50, 120, 1},
        {"entre les milieux 1 et 2", quatre_onglets(), 50, 170, 2},
        {"sous le dernier milieu", quatre_onglets(), 50, 500, 4},
        {"bord gauche compris", quatre_onglets(), 10, 170, 2},
        {"bord droit compris", quatre_onglets(), 200, 170, 2},
        {"à gauche de la bande", quatre_onglets(), 9.5, 170, std::nullopt},
        {"à droite de la bande", quatre_onglets(), 200.5, 170, std::nullopt},
        {"lignes mal formées sautées",
         mesure(0, 100, json::Value::parse(R"([[0,10],"x",[20],[null,1],[20,40,99],{"a":1}])")), 5,
         35, 2},
        {"aucune ligne", mesure(0, 100, json::Value::array()), 5, 35, 0},
        {"pas un objet", json::Value::parse("[1,2]"), 5, 5, std::nullopt},
        {"null", json::Value(), 5, 5, std::nullopt},
        {"lignes absentes", json::Value::parse(R"({"gauche":0,"droite":9})"), 5, 5, std::nullopt},
        {"lignes pas un tableau", json::Value::parse(R"({"gauche":0,"droite":9,"lignes":{}})"), 5,
         5, std::nullopt},
        {"gauche pas un nombre", json::Value::parse(R"({"gauche":"0","droite":9,"lignes":[]})"), 5,
         5, std::nullopt},
        {"droite absente", json::Value::parse(R"({"gauche":0,"lignes":[]})"), 5, 5, std::nullopt},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(emplacement_de_depot(c.mesure, c.x, c.y), c.attendu) << c.nom;
}

TEST(CapturePointeurTest, Script) {
    EXPECT_EQ(script_capture_pointeur("bande-pages", 7),
              R"(document.getElementById("bande-pages")?.setPointerCapture(7);)");
    // The quote becomes \" and the backslash \\, so the id stays inside the script's string
    // literal.
    EXPECT_EQ(script_capture_pointeur(R"(a"b\c)", -1),
              R"(document.getElementById("a\"b\\c")?.setPointerCapture(-1);)");
}

// A bridge whose measure is scripted, and which keeps the scripts run without waiting.
class PontDeLaBarre final : public vue::Pont {
public:
    // Records each script and hands back `reponse` at once; a test may swap `reponse` for an error
    // or a malformed measure before a drop.
    asio::awaitable<std::expected<json::Value, std::string>> evaluer(std::string script) override {
        evalues.push_back(std::move(script));
        co_return reponse;
    }
    asio::awaitable<std::expected<std::string, std::string>> imprimer_pdf(std::string) override {
        co_return std::unexpected(std::string("non"));
    }
    // Only records the script: the tests count these to check one pointer capture per drag.
    void executer(std::string script) override { executes.push_back(std::move(script)); }

    // By default, the measure is the four-tab strip, with middles at 120, 160, 200 and 240.
    std::expected<json::Value, std::string> reponse = quatre_onglets();
    std::vector<std::string> evalues;
    std::vector<std::string> executes;
};

// The workbench's values as the bar sees them, and the actions it sends.
struct BancBarre {
    // Set in `SetUp` before mounting, as the bar's tab data.
    std::vector<ResumePage> resumes;
    ui::Signal<std::size_t> page_courante;
    ui::Signal<std::optional<std::string>> selection;
    ui::Signal<bool> vue_masque;
    // Each page action the bar sends, with the index of the page it concerns, in the order sent.
    std::vector<std::pair<std::size_t, ActionPage>> actions;
    PontDeLaBarre pont;
};

// One static bench shared by `AvecBarre` and the tests, since `AvecBarre` receives no properties;
// `SetUp` resets it by assignment, so nothing leaks from one test to the next.
BancBarre& banc_barre() {
    static BancBarre b;
    return b;
}

// Provides the scripted bridge as context and keeps the signal handles in the bench, so the tests
// can peek at and set the current page (starting at 1), the selection (starting at "choisi") and
// the shared view (starting off).
ui::Node AvecBarre(ui::Scope& s) {
    BancBarre& b = banc_barre();
    ui::provide_context(s, vue::ContextePont{&b.pont});
    b.page_courante = ui::use_signal(s, std::size_t{1});
    b.selection = ui::use_signal(s, std::optional<std::string>("choisi"));
    b.vue_masque = ui::use_signal(s, false);
    const auto envoyer = ui::use_callback(
        s, std::function<void(std::size_t, ActionPage)>([](std::size_t page, ActionPage action) {
            // The callback goes back through `banc_barre()` and not a captured reference, which
            // still reaches the bench after `SetUp` reassigns it.
            banc_barre().actions.emplace_back(page, action);
        }));
    return ui::component(BarrePages, ProprietesBarrePages{b.resumes, b.page_courante, b.selection,
                                                          b.vue_masque, envoyer});
}

class BarrePagesTest : public essai::UiTest {
protected:
    void SetUp() override {
        banc_barre() = BancBarre{};
        // Missing counts of 2, 0, 0 and 1 give exactly two "page-manquants" badges, and the third
        // page is the disabled one.
        banc_barre().resumes = {{"Couverture", "cover", 2, true},
                                {"Lignes", "content", 0, true},
                                {"Annexe", "cgv", 0, false},
                                {"Fin", "recap", 1, true}};
        renderer.mount(ui::component(AvecBarre));
        settle();
    }
    void TearDown() override {
        renderer.unmount();
        UiTest::TearDown();
    }

    std::vector<MemoryDocument::Element*> tous(std::string_view testid) {
        return doc.find_all_testid(testid);
    }
    static std::string attr(const MemoryDocument::Element* e, std::string_view nom) {
        const std::string* v = e->attr(nom);
        return v ? *v : std::string("<absent>");
    }
    static std::string texte(const MemoryDocument::Element* e) {
        return MemoryDocument::text_content(*e);
    }
    MemoryDocument::Element& bande() {
        // The rows' parent is the strip; the check ties it to the id "bande-pages" that the
        // capture script targets.
        auto* b = doc.find_testid("page-rangee")->parent;
        EXPECT_EQ(attr(b, "id"), "bande-pages");
        return *b;
    }

    // Pointer id 3 is the one the expected capture script names. `buttons` 1 means held during a
    // move, and a release passes 0.
    static Event pointeur(std::string type, double x, double y, int boutons = 1) {
        Event e;
        e.type = std::move(type);
        e.client_x = x;
        e.client_y = y;
        e.pointer_id = 3;
        e.buttons = boutons;
        return e;
    }
    void appuyer(std::size_t onglet, double y) {
        // The press goes to the tab itself at x 50, while moves and releases go to the strip, as
        // they would under pointer capture.
        doc.dispatch(*tous("page-onglet")[onglet], pointeur("pointerdown", 50, y));
        settle();
    }
    void bouger(double x, double y, int boutons = 1) {
        doc.dispatch(bande(), pointeur("pointermove", x, y, boutons));
        settle();
    }
    void relacher(double x, double y) {
        doc.dispatch(bande(), pointeur("pointerup", x, y, 0));
        settle();
    }
};

TEST_F(BarrePagesTest, OngletsEtActions) {
    const auto onglets = tous("page-onglet");
    ASSERT_EQ(onglets.size(), 4u);
    // Tab 1 is current because the page signal starts at 1.
    EXPECT_EQ(attr(onglets[1], "aria-current"), "true");
    EXPECT_EQ(attr(onglets[1], "class"), "w-full rounded bg-primary/10 px-2 py-1.5 text-left "
                                         "font-medium text-primary text-xs");
    EXPECT_EQ(attr(onglets[0], "aria-current"), "false");
    EXPECT_EQ(attr(onglets[0], "class"), "w-full rounded px-2 py-1.5 text-left text-foreground/70 "
                                         "text-xs transition-colors hover:bg-muted");
    EXPECT_EQ(attr(onglets[2], "class"), "w-full rounded px-2 py-1.5 text-left "
                                         "text-muted-foreground/50 text-xs transition-colors "
                                         "hover:bg-muted");
    EXPECT_EQ(texte(onglets[0]), "Couverture2Couverture");
    // A zero missing count draws no badge, so "Annexe" runs straight into its kind's label.
    EXPECT_EQ(texte(onglets[2]), "AnnexeConditions générales · désactivée");

    const auto manquants = tous("page-manquants");
    ASSERT_EQ(manquants.size(), 2u);
    EXPECT_EQ(texte(manquants[0]), "2");
    EXPECT_EQ(attr(manquants[0], "title"), "Éléments requis manquants");
    EXPECT_EQ(texte(manquants[1]), "1");

    // The five actions of each tab, in order, with their titles and symbols.
    const auto rangees = tous("page-rangee");
    ASSERT_EQ(rangees.size(), 4u);
    EXPECT_EQ(attr(rangees[0], "class"), "group relative");
    // The row's second child holds the action buttons.
    const auto boutons = rangees[2]->children[1]->children;
    std::vector<std::string> vus;
    for (const auto* b : boutons)
        vus.push_back(attr(b, "data-testid") + "|" + attr(b, "title") + "|" +
                      attr(b, "aria-label") + "|" + texte(b));
    EXPECT_EQ(vus, (std::vector<std::string>{
                       "page-monter|Monter|Monter|↑", "page-descendre|Descendre|Descendre|↓",
                       "page-basculer|Activer|Activer|○", "page-dupliquer|Dupliquer|Dupliquer|⧉",
                       "page-supprimer|Supprimer|Supprimer|✕"}));
    EXPECT_EQ(texte(tous("page-basculer")[0]), "◉");
    EXPECT_EQ(attr(tous("page-basculer")[0], "title"), "Désactiver");

    // Up is disabled on the first tab, down on the last; delete never.
    const auto monter = tous("page-monter");
    const auto descendre = tous("page-descendre");
    EXPECT_TRUE(monter[0]->disabled);
    EXPECT_FALSE(monter[1]->disabled);
    EXPECT_FALSE(descendre[2]->disabled);
    EXPECT_TRUE(descendre[3]->disabled);
    for (const auto* b : tous("page-supprimer"))
        EXPECT_FALSE(b->disabled);

    doc.click(*descendre[2]);
    doc.click(*tous("page-dupliquer")[0]);
    doc.click(by_testid("page-ajouter"));
    settle();
    // The tab's buttons send their own index, while "+" sends the current page, 1.
    EXPECT_EQ(banc_barre().actions,
              (std::vector<std::pair<std::size_t, ActionPage>>{{2, ActionPage::DescendrePage},
                                                               {0, ActionPage::DupliquerPage},
                                                               {1, ActionPage::AjouterPage}}));
}

TEST_F(BarrePagesTest, LaVueDesElementsPartages) {
    auto& vue = by_testid("vue-masque");
    EXPECT_EQ(attr(&vue, "aria-current"), "false");
    EXPECT_EQ(texte(&vue), "Éléments partagéssur toutes les pages");
    doc.click(vue);
    settle();
    // Opening the shared view also clears the selection and leaves no tab current.
    EXPECT_TRUE(banc_barre().vue_masque.peek());
    EXPECT_FALSE(banc_barre().selection.peek());
    EXPECT_EQ(attr(&by_testid("vue-masque"), "aria-current"), "true");
    EXPECT_EQ(attr(&by_testid("vue-masque"), "class"),
              "mt-3 w-full rounded bg-primary/10 px-2 py-1.5 text-left font-medium text-primary "
              "text-xs");
    for (const auto* o : tous("page-onglet"))
        EXPECT_EQ(attr(o, "aria-current"), "false");

    // A tab brings the page back, and ends the selection.
    banc_barre().selection.set("autre");
    doc.click(*tous("page-onglet")[3]);
    settle();
    EXPECT_FALSE(banc_barre().vue_masque.peek());
    EXPECT_EQ(banc_barre().page_courante.peek(), 3u);
    EXPECT_FALSE(banc_barre().selection.peek());
    EXPECT_EQ(attr(tous("page-onglet")[3], "aria-current"), "true");
    EXPECT_TRUE(banc_barre().actions.empty()); // activating a page is no page action
}

TEST_F(BarrePagesTest, GlisserUnOngletEtLeDeposer) {
    appuyer(1, 150);
    bouger(50, 154); // 4 px: still a press
    EXPECT_EQ(attr(tous("page-rangee")[1], "class"), "group relative");
    EXPECT_TRUE(banc_barre().pont.executes.empty());

    // From 150 to 112.5 is -37.5 px, and the dragged row is translated by exactly that offset.
    bouger(50, 112.5);
    const auto* rangee = tous("page-rangee")[1];
    EXPECT_EQ(attr(rangee, "class"), "group relative z-10 opacity-80");
    EXPECT_EQ(attr(rangee, "style"), "transform: translateY(-37.5px);");
    EXPECT_EQ(banc_barre().pont.executes,
              (std::vector<std::string>{script_capture_pointeur("bande-pages", 3)}));
    bouger(50, 110);
    EXPECT_EQ(banc_barre().pont.executes.size(), 1u); // one capture per drag

    // At y 110, above the first middle 120, the drop lands on slot 0 and is sent as `deplacer(0)`
    // for page 1.
    relacher(50, 110);
    // The tab is back in its place before the strip is measured; the drop lands above tab 1.
    EXPECT_EQ(attr(tous("page-rangee")[1], "class"), "group relative");
    EXPECT_EQ(attr(tous("page-rangee")[1], "style"), "");
    ASSERT_EQ(banc_barre().pont.evalues.size(), 1u);
    EXPECT_EQ(banc_barre().actions,
              (std::vector<std::pair<std::size_t, ActionPage>>{{1, ActionPage::deplacer(0)}}));
}

TEST_F(BarrePagesTest, CeQuiNeDeplaceRien) {
    // A press and a release within 4 px: no measure, no move; the click activates the tab.
    appuyer(2, 190);
    // 190 to 186 is 4 px, within the click threshold, so no drag starts and no measure is taken.
    bouger(50, 186);
    relacher(50, 186);
    EXPECT_TRUE(banc_barre().pont.evalues.empty());

    // Released beside the strip.
    appuyer(2, 190);
    bouger(50, 120);
    // x 300 lies right of the strip's edge 200: the strip is measured (one evaluation), but no
    // slot results.
    relacher(300, 120);
    EXPECT_EQ(banc_barre().pont.evalues.size(), 1u);

    // A failed or unusable measure.
    banc_barre().pont.reponse = std::unexpected(std::string("eval « … » : perdu"));
    appuyer(2, 190);
    bouger(50, 120);
    relacher(50, 120);
    banc_barre().pont.reponse = json::Value::parse(R"({"gauche":0,"droite":"loin","lignes":[]})");
    appuyer(2, 190);
    bouger(50, 120);
    relacher(50, 120);
    EXPECT_EQ(banc_barre().pont.evalues.size(), 3u);
    EXPECT_TRUE(banc_barre().actions.empty());

    // Pressing an action button starts no drag.
    doc.dispatch(*tous("page-supprimer")[2], pointeur("pointerdown", 50, 190));
    settle();
    bouger(50, 120);
    relacher(50, 120);
    EXPECT_EQ(banc_barre().pont.evalues.size(), 3u);
    EXPECT_TRUE(banc_barre().actions.empty());
}

TEST_F(BarrePagesTest, UnGlissementPerduSEfface) {
    struct Cas {
        const char* nom;
        const char* fin; // the event that must end the drag
        int boutons;
    };
    for (const Cas& c :
         {Cas{"survol sans bouton", "pointermove", 0},
          Cas{"capture perdue", "lostpointercapture", 0}, Cas{"annulation", "pointercancel", 0}}) {
        // Cleared for each case, so the count below is this drag's single capture.
        banc_barre().pont.executes.clear();
        appuyer(1, 150);
        bouger(50, 120);
        ASSERT_EQ(attr(tous("page-rangee")[1], "class"), "group relative z-10 opacity-80") << c.nom;
        // A move with no button, a lost capture or a cancel must each end the drag, putting the
        // row back unmoved.
        doc.dispatch(bande(), pointeur(c.fin, 50, 115, c.boutons));
        settle();
        EXPECT_EQ(attr(tous("page-rangee")[1], "class"), "group relative") << c.nom;
        // A later release there is no drop, and a later move no drag.
        relacher(50, 110);
        bouger(50, 90);
        EXPECT_EQ(attr(tous("page-rangee")[1], "class"), "group relative") << c.nom;
        EXPECT_TRUE(banc_barre().pont.evalues.empty()) << c.nom;
        // The ended drag does not capture again, and the later move starts no new drag, since no
        // press preceded it.
        EXPECT_EQ(banc_barre().pont.executes.size(), 1u) << c.nom;
    }
    EXPECT_TRUE(banc_barre().actions.empty());
}

} // namespace
} // namespace ormelis::designer
