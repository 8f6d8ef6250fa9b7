// The page canvas in the in-memory document: its boxes, handles and shared boxes, the preview,
// a drag and a resize through the sheet, the keys of its block and the context menu; the template
// is read back from the workbench's state.

#include "build_render_data.hpp"
#include "designer/actions.hpp"
#include "designer/canvas.hpp"
#include "designer/element.hpp"
#include "designer/etat.hpp"
#include "designer/menu.hpp"
#include "designer/theme.hpp"
#include "essai_designer.hpp"
#include "essai_ui.hpp"
#include "render/html.hpp"
#include "render/page.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <functional>
#include <set>

namespace ormelis::designer {
namespace {

using Element = ui::MemoryDocument::Element;
using Modele = std::optional<kinds::TemplateEntree>;
using ui::MemoryDocument;

// What the bench starts the canvas with.
struct Depart {
    std::optional<kinds::TemplateEntree> modele;
    std::size_t page = 0;
    bool vue_masque = false;
    bool guides = true;
    std::optional<donnees::RenderData> donnees;
};

Depart& depart() {
    static Depart d;
    return d;
}

std::optional<EtatEtabli>& etat_du_banc() {
    static std::optional<EtatEtabli> e;
    return e;
}

ui::Node Banc(ui::Scope& s) {
    EtatEtabli etat(s, {.modele = depart().modele,
                        .page_courante = depart().page,
                        .guides = depart().guides,
                        .vue_masque = depart().vue_masque,
                        .donnees_demo = depart().donnees});
    etat = ui::provide_context(s, etat);
    etat_du_banc() = etat;
    return ui::component(Canvas, etat);
}

donnees::RenderData donnees_demo() {
    auto lu = json::from_text<donnees::BuildParams>(essai::fichier_maison("demo-devis.json"));
    EXPECT_TRUE(lu);
    return donnees::build_render_data(lu ? *lu : donnees::BuildParams{});
}

constexpr std::string_view PAGE =
    R"([{"id":"a","type":"text","x":15,"y":20,"w":60,"h":10},
        {"id":"b","type":"text","x":100,"y":100,"w":40,"h":20,"anchorTo":"a"},
        {"id":"c","type":"invoiceLinesTable","x":10,"y":150,"w":190,"h":50,"pinToBottom":true,
         "overflow":"split"}])";
constexpr std::string_view LOGO_PARTAGE =
    R"({"id":"logo","type":"logo","x":10,"y":10,"w":30,"h":20,"fixedOnAllPages":true})";

class CanvasTest : public essai::UiTest {
protected:
    void SetUp() override {
        depart() = Depart{};
        depart().modele = essai::modele_avec_pages(
            {PAGE, std::string("[") + std::string(LOGO_PARTAGE) + "]", "[]"});
    }
    void TearDown() override {
        renderer.unmount();
        etat_du_banc().reset();
        UiTest::TearDown();
    }

    void monter() {
        renderer.mount(ui::component(Banc));
        settle();
    }

    EtatEtabli& etat() { return *etat_du_banc(); }

    Element& feuille() { return *doc.node(trouver_id("etabli-canvas")->id); }
    Element& bloc() { return *doc.node(trouver_id("etabli-canvas-bloc")->id); }

    Element* trouver_id(std::string_view id) {
        for (Element* e : doc.find_all_tag("div"))
            if (const std::string* v = e->attr("id"); v && *v == id)
                return e;
        return nullptr;
    }

    Element& boite(std::string_view id) {
        for (Element* e : doc.find_all_testid("boite-element"))
            if (*e->attr("data-element-id") == id)
                return *e;
        throw std::runtime_error("no box " + std::string(id));
    }

    void envoyer(Element& cible, ui::Event e) {
        doc.dispatch(cible, std::move(e));
        settle();
    }

    // What is measured: the sheet's background, which fills its padding box.
    Element& fond() { return *feuille().children.front(); }

    // A sheet of 420 × 594 px: 2 px per millimetre.
    void mesurer() {
        doc.resize(fond(), ui::Rect{8, 16, 420, 594});
        settle();
    }

    Geometrie geometrie(std::size_t page, std::size_t rang) {
        return geometrie_element(etat().modele.peek()->pages[page].elements[rang]);
    }

    // The preview's page as markup, its attribute values escaped as the renderer escapes them.
    static std::string balisage(const Element& e) {
        if (e.is_text)
            return render::escape_html(e.text);
        std::string out = "<" + e.tag;
        for (const auto& [nom, valeur] : e.attrs)
            out += " " + nom + "=\"" + render::escape_html(valeur) + "\"";
        out += ">" + e.html;
        for (const Element* c : e.children)
            out += balisage(*c);
        return out + "</" + e.tag + ">";
    }
    std::string page_de_l_apercu() {
        const Element* apercu = doc.find_testid("apercu-fidele");
        if (apercu == nullptr || apercu->children.size() != 1)
            return "";
        return balisage(*apercu->children.front());
    }

    // What the print draws of the current page: its own elements, then the shared ones.
    std::string page_rendue(const kinds::ThemeConfig& theme) {
        const auto& pages = etat().modele.peek()->pages;
        std::vector<kinds::TemplateElement> elements = pages[0].elements;
        elements.push_back(pages[1].elements[0]);
        return render::render_page(elements, theme, *etat().donnees_demo.peek(),
                                   render::RichText::Held);
    }

    // The edits of the passes since the last clear that land inside the preview's page, as
    // (edit, rank of the box it lies in among the page's boxes; -1 for the page's frame).
    std::vector<std::pair<ui::Edit::Op, int>> editions_de_l_apercu() {
        const Element* cadre = doc.find_testid("apercu-fidele")->children.front();
        std::vector<std::pair<ui::Edit::Op, int>> out;
        for (const auto& lot : doc.batches())
            for (const auto& e : lot.edits) {
                const Element* n = doc.node(e.op == ui::Edit::Op::Insert ? e.parent : e.id);
                const Element* dans = nullptr;
                for (const Element* p = n; p != nullptr && p != cadre; p = p->parent)
                    dans = p;
                for (const Element* p = n; p != nullptr; p = p->parent)
                    if (p == cadre) {
                        const auto rang = std::ranges::find(cadre->children, dans);
                        out.emplace_back(e.op,
                                         dans == nullptr
                                             ? -1
                                             : static_cast<int>(rang - cadre->children.begin()));
                        break;
                    }
            }
        return out;
    }
};

TEST_F(CanvasTest, BoitesPoigneesEtBoitesPartagees) {
    monter();
    auto boites = doc.find_all_testid("boite-element");
    ASSERT_EQ(boites.size(), 3u);
    const Element& a = *boites[0];
    for (const auto& [nom, valeur] : std::vector<std::pair<std::string, std::string>>{
             {"data-element-id", "a"},
             {"data-element-type", "text"},
             {"data-x", "15"},
             {"data-y", "20"},
             {"data-w", "60"},
             {"data-h", "10"},
             {"class", "absolute bg-secondary/40 hover:ring-1 hover:ring-ring/40 cursor-grab"},
             {"style", "left: 7.142857142857142%; top: " + render::pct_of_page(20, 297) +
                           "; width: " + render::pct_of_page(60, 210) +
                           "; height: " + render::pct_of_page(10, 297) + "; z-index: 1;"},
         })
        EXPECT_EQ(*a.attr(nom), valeur) << nom;
    EXPECT_EQ(MemoryDocument::text_content(a), "Texte");
    EXPECT_EQ(*a.children.front()->attr("style"), "background-color: #1f2937CC;");
    // b sits 2 mm under a; c is pinned to the bottom and continues on the next page.
    EXPECT_NE(boites[1]->attr("style")->find("top: " + render::pct_of_page(32, 297) + ";"),
              std::string::npos);
    EXPECT_NE(boites[2]->attr("style")->find("bottom: 0;"), std::string::npos);
    EXPECT_EQ(boites[2]->attr("style")->find("top:"), std::string::npos);
    EXPECT_NE(MemoryDocument::text_content(*boites[1]).find("⛓"), std::string::npos);
    EXPECT_NE(MemoryDocument::text_content(*boites[2]).find("↪⤓"), std::string::npos);

    // The shared logo of the second page, drawn read-only; nothing listens on it.
    auto partagees = doc.find_all_testid("boite-partagee");
    ASSERT_EQ(partagees.size(), 1u);
    EXPECT_TRUE(partagees[0]->listeners.empty());
    EXPECT_TRUE(partagees[0]->attr("class")->starts_with("pointer-events-none "));
    EXPECT_EQ(doc.find_testid("apercu-fidele"), nullptr); // no demonstration data

    // Eight handles on the selected box only, in their order.
    EXPECT_TRUE(doc.find_all_testid("poignee-se").empty());
    etat().selection.set("b");
    settle();
    int poignees = 0;
    for (Element* e : doc.find_all_tag("div"))
        if (const auto* t = e->attr("data-testid"); t && t->starts_with("poignee-"))
            ++poignees;
    EXPECT_EQ(poignees, 8);
    EXPECT_EQ(doc.find_all_testid("poignee-nw").front()->parent, &boite("b"));
    EXPECT_NE(boite("b").attr("class")->find("ring-2 ring-primary"), std::string::npos);
    EXPECT_NE(boite("b").attr("style")->find("z-index: 101;"), std::string::npos);

    // A click on the background drops the selection.
    doc.click(*feuille().children.front());
    settle();
    EXPECT_EQ(etat().selection.peek(), std::nullopt);

    // The shared view: the logo is the editable box, the page's own elements are gone.
    etat().vue_masque.set(true);
    settle();
    ASSERT_EQ(doc.find_all_testid("boite-element").size(), 1u);
    EXPECT_EQ(*doc.find_testid("boite-element")->attr("data-element-id"), "logo");
    EXPECT_TRUE(doc.find_all_testid("boite-partagee").empty());

    // A page of shared elements only: the decor and the empty-page text.
    etat().vue_masque.set(false);
    etat().page_courante.set(1);
    settle();
    EXPECT_TRUE(doc.find_all_testid("boite-element").empty());
    EXPECT_EQ(doc.find_all_testid("boite-partagee").size(), 1u);
    EXPECT_NE(MemoryDocument::text_content(feuille()).find("Cette page n'a pas encore d'élément"),
              std::string::npos);

    // The shared view with nothing shared speaks of shared elements, not of a page.
    etat().modele.update([](auto& m) { m->pages[1].elements.clear(); });
    etat().vue_masque.set(true);
    settle();
    EXPECT_TRUE(doc.find_all_testid("boite-element").empty());
    EXPECT_EQ(MemoryDocument::text_content(feuille()),
              "Aucun élément n'est partagé par toutes les pages");
}

TEST_F(CanvasTest, ApercuFideleALEchelleDeLaFeuille) {
    depart().donnees = donnees_demo();
    monter();
    Element* apercu = doc.find_testid("apercu-fidele");
    ASSERT_NE(apercu, nullptr);
    EXPECT_NE(apercu->attr("style")->find("transform: scale(0);"), std::string::npos);
    doc.resize(fond(), ui::Rect{0, 0, 400, 565.7});
    settle();
    EXPECT_NE(doc.find_testid("apercu-fidele")->attr("style")->find("scale(0.503968253968254)"),
              std::string::npos);
    // The page's own elements, then the shared ones, with the default theme.
    EXPECT_EQ(page_de_l_apercu(), page_rendue(theme_par_defaut()));
    EXPECT_TRUE(boite("a").attr("class")->starts_with("absolute border border-primary/20 "));

    // The preview shows through the boxes: each label stands above its box (the logo, 10 mm from
    // the top, too), out of the pointer's way, shown while its box is pointed at or selected.
    const auto libelle = [](const Element& b) -> std::string {
        const Element& l = *b.children.front();
        EXPECT_EQ(*l.attr("data-testid"), "libelle-boite");
        return *l.attr("class");
    };
    EXPECT_TRUE(boite("a").attr("class")->ends_with(" group"));
    EXPECT_EQ(libelle(boite("a")),
              "absolute z-20 px-1 py-0.5 text-[7px] text-white bottom-full left-0 "
              "whitespace-nowrap rounded-t pointer-events-none opacity-0 group-hover:opacity-100");
    etat().selection.set("a");
    settle();
    EXPECT_EQ(libelle(boite("a")), "absolute z-20 px-1 py-0.5 text-[7px] text-white bottom-full "
                                   "left-0 whitespace-nowrap rounded-t pointer-events-none");
    // The table pinned to the bottom, 50 mm tall: above it too; the shared logo's label, which
    // nothing points at, always shows.
    EXPECT_NE(libelle(boite("c")).find("bottom-full"), std::string::npos);
    Element& logo = *doc.find_testid("boite-partagee");
    EXPECT_EQ(libelle(logo), "absolute bg-muted px-1 py-0.5 text-[7px] text-muted-foreground "
                             "bottom-full left-0 whitespace-nowrap rounded-t");
}

// The preview draws again only what changed: a box moved or resized has its new place set and
// nothing else; an element changed has its box's content set again; the theme's font or text
// colour and the data set every box whose content reads them; the badge colour sets nothing. After
// each, the preview is the page the print draws.
TEST_F(CanvasTest, LApercuNeRedessineQueCeQuiChange) {
    using Op = ui::Edit::Op;
    using Editions = std::vector<std::pair<Op, int>>;
    depart().donnees = donnees_demo();
    monter();
    mesurer();
    // a, b, the lines table c (the demonstration quote has lines), then the shared logo.
    ASSERT_EQ(doc.find_testid("apercu-fidele")->children.front()->children.size(), 4u);
    for (Element* b : doc.find_testid("apercu-fidele")->children.front()->children)
        b->mark = "là";
    const auto intactes = [&] {
        for (const Element* b : doc.find_testid("apercu-fidele")->children.front()->children)
            if (b->mark != "là")
                return false;
        return true;
    };

    // A drag of b over three moves, then a resize of the table: one style per move.
    doc.clear_batches();
    envoyer(boite("b"), MemoryDocument::pointer("pointerdown", 200, 200, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 230, 200, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 250, 200, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 250, 260, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointerup", 250, 260, 0));
    EXPECT_EQ(editions_de_l_apercu(),
              (Editions{{Op::SetAttr, 1}, {Op::SetAttr, 1}, {Op::SetAttr, 1}}));
    EXPECT_EQ(page_de_l_apercu(), page_rendue(theme_par_defaut()));
    doc.clear_batches();
    etat().selection.set("c");
    settle();
    envoyer(*doc.find_testid("poignee-e"), MemoryDocument::pointer("pointerdown", 300, 300, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 290, 300, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointerup", 290, 300, 0));
    EXPECT_EQ(editions_de_l_apercu(), (Editions{{Op::SetAttr, 2}}));
    EXPECT_TRUE(intactes());

    // An element's own setting: its content alone.
    doc.clear_batches();
    etat().modele.update([](Modele& m) {
        (void)poser_config(m->pages[0].elements[0], "html", json::Value("<p>Autre</p>"));
    });
    settle();
    EXPECT_EQ(editions_de_l_apercu(), (Editions{{Op::SetHtml, 0}}));
    EXPECT_TRUE(intactes());

    // The badges' colour is no part of the page.
    doc.clear_batches();
    kinds::ThemeConfig theme = theme_par_defaut();
    theme.primary_color = "aa0000";
    etat().modele.update([&](Modele& m) { m->theme_config = theme; });
    settle();
    EXPECT_EQ(editions_de_l_apercu(), Editions{});

    // The text colour, then the font: the boxes whose content reads it, and nothing else; the
    // font, the frame's style too.
    const auto contenus = [&] {
        std::vector<std::string> out;
        for (const Element* b : doc.find_testid("apercu-fidele")->children.front()->children)
            out.push_back(balisage(*b));
        return out;
    };
    const auto boites_touchees = [&] {
        std::set<int> out;
        for (const auto& [op, rang] : editions_de_l_apercu())
            out.insert(rang);
        return out;
    };
    for (const auto& changer : std::vector<std::function<void(kinds::ThemeConfig&)>>{
             [](kinds::ThemeConfig& t) { t.text_color = "0000aa"; },
             [](kinds::ThemeConfig& t) { t.font_family = "Georgia"; }}) {
        const auto avant = contenus();
        doc.clear_batches();
        changer(theme);
        etat().modele.update([&](Modele& m) { m->theme_config = theme; });
        settle();
        const auto apres = contenus();
        std::set<int> attendues;
        if (theme.font_family == "Georgia")
            attendues.insert(-1);
        for (std::size_t i = 0; i < apres.size(); ++i)
            if (avant[i] != apres[i])
                attendues.insert(static_cast<int>(i));
        EXPECT_EQ(boites_touchees(), attendues);
        EXPECT_EQ(page_de_l_apercu(), page_rendue(theme));
    }

    // Other data: every box whose content reads them.
    auto donnees = *etat().donnees_demo.peek();
    donnees.lines.front().items.front().designation = "Une autre désignation";
    doc.clear_batches();
    etat().donnees_demo.set(donnees);
    settle();
    EXPECT_EQ(editions_de_l_apercu(), (Editions{{Op::SetHtml, 2}}));
    EXPECT_EQ(page_de_l_apercu(), page_rendue(theme));
    EXPECT_TRUE(intactes());

    // A column's label, as the list editor writes it at each key: the table's header row alone.
    const auto colonnes = [](std::string libelle) {
        json::Value c = json::Value::array();
        c.push_back({{"id", "designation"},
                     {"label", std::move(libelle)},
                     {"width", 120},
                     {"align", "left"},
                     {"visible", true}});
        c.push_back({{"id", "totalHT"},
                     {"label", "Total"},
                     {"width", 40},
                     {"align", "right"},
                     {"visible", true}});
        return c;
    };
    etat().modele.update(
        [&](Modele& m) { (void)poser_config(m->pages[0].elements[2], "columns", colonnes("D")); });
    settle();
    for (const char* libelle : {"Dé", "Dés", "Dé"}) {
        doc.clear_batches();
        etat().modele.update([&](Modele& m) {
            ASSERT_TRUE(poser_config(m->pages[0].elements[2], "columns", colonnes(libelle)));
        });
        settle();
        EXPECT_EQ(editions_de_l_apercu(), (Editions{{Op::SetHtml, 2}}));
        const auto& lot = doc.batches().back().edits;
        const auto html = std::ranges::find(lot, Op::SetHtml, &ui::Edit::op);
        ASSERT_NE(html, lot.end());
        EXPECT_EQ(doc.node(html->id)->tag, "thead");
        EXPECT_NE(html->value.find(libelle), std::string::npos);
        EXPECT_EQ(page_de_l_apercu(), page_rendue(theme));
    }
    EXPECT_TRUE(intactes());
}

TEST_F(CanvasTest, GlisserRedimensionnerRelacher) {
    monter();
    // Before the sheet is measured a move changes nothing.
    envoyer(boite("b"), MemoryDocument::pointer("pointerdown", 200, 200, 1));
    EXPECT_EQ(etat().selection.peek(), "b");
    EXPECT_EQ(doc.capturing(1), &feuille());
    EXPECT_EQ(doc.focused(), &bloc());
    EXPECT_EQ(etat().glissement.peek(), EnGlissement::Oui);
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 230, 200, 1));
    EXPECT_EQ(geometrie(0, 1), (Geometrie{100, 100, 40, 20}));
    envoyer(feuille(), MemoryDocument::pointer("pointerup", 230, 200, 0));
    EXPECT_EQ(etat().glissement.peek(), EnGlissement::Non);
    EXPECT_EQ(etat().historique.peek().annulations.size(), 1u);

    mesurer();
    // 2 px per mm: 11 px right and 9 px down is 5.5 and 4.5 mm; b snaps its start to the page's
    // middle (105), its y meets nothing and is rounded to 0.5 mm.
    envoyer(boite("b"), MemoryDocument::pointer("pointerdown", 200, 200, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 209, 209, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 211, 209, 1));
    EXPECT_EQ(geometrie(0, 1), (Geometrie{105, 104.5, 40, 20}));
    EXPECT_EQ(*boite("b").attr("data-x"), "105");
    auto guides = doc.find_all_testid("guide-magnetique");
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(*guides[0]->attr("style"), "top: 0; bottom: 0; width: 1px; left: 50%; z-index: 300;");
    EXPECT_NE(feuille().attr("class")->find(" cursor-grabbing"), std::string::npos);
    EXPECT_NE(boite("b").attr("style")->find("z-index: 200;"), std::string::npos);
    // A move with no button held: the release was lost, the drag is over.
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 300, 300, 0));
    EXPECT_EQ(geometrie(0, 1), (Geometrie{105, 104.5, 40, 20}));
    EXPECT_TRUE(doc.find_all_testid("guide-magnetique").empty());
    EXPECT_EQ(feuille().attr("class")->find("cursor-grabbing"), std::string::npos);
    // (The in-memory document still holds the capture, which only a release ends there.)
    envoyer(feuille(), MemoryDocument::pointer("pointerup", 300, 300, 0));

    // The east handle with Control: both edges move, the width grows twice.
    envoyer(*doc.find_testid("poignee-e"), MemoryDocument::pointer("pointerdown", 300, 300, 1));
    auto e = MemoryDocument::pointer("pointermove", 308, 300, 1);
    e.ctrl = true;
    envoyer(feuille(), e);
    EXPECT_EQ(geometrie(0, 1), (Geometrie{101, 104.5, 48, 20}));
    envoyer(feuille(), MemoryDocument::pointer("pointercancel", 308, 300, 0));
    EXPECT_EQ(etat().glissement.peek(), EnGlissement::Non);
    EXPECT_EQ(feuille().attr("class")->find("cursor-grabbing"), std::string::npos);
    // One undo step per press.
    EXPECT_EQ(etat().historique.peek().annulations.size(), 3u);
}

// However the sheet hears that the drag is over, it is over: a move with the main button held
// that follows moves nothing.
TEST_F(CanvasTest, ChaqueFinDeGlissementLeTermine) {
    monter();
    mesurer();
    for (const char* fin : {"pointerup", "pointercancel", "lostpointercapture", "contextmenu"}) {
        SCOPED_TRACE(fin);
        const Geometrie avant = geometrie(0, 1);
        envoyer(boite("b"), MemoryDocument::pointer("pointerdown", 200, 200, 1));
        envoyer(feuille(), MemoryDocument::pointer("pointermove", 210, 200, 1));
        const Geometrie deplacee{avant.x + 5, avant.y, avant.w, avant.h};
        ASSERT_EQ(geometrie(0, 1), deplacee);
        // The menu's press lands on the box; the others on the sheet, which has the capture.
        const bool menu = std::string_view(fin) == "contextmenu";
        envoyer(menu ? boite("b") : feuille(), MemoryDocument::pointer(fin, 210, 200, 0));
        EXPECT_EQ(etat().glissement.peek(), EnGlissement::Non);
        EXPECT_EQ(feuille().attr("class")->find("cursor-grabbing"), std::string::npos);
        envoyer(feuille(), MemoryDocument::pointer("pointermove", 250, 230, 1));
        EXPECT_EQ(geometrie(0, 1), deplacee);
        EXPECT_TRUE(doc.find_all_testid("guide-magnetique").empty());
        if (menu) {
            EXPECT_EQ(etat().selection.peek(), "b");
            doc.click(*doc.find_testid("menu-contextuel")->parent);
            settle();
            ASSERT_EQ(doc.find_testid("menu-contextuel"), nullptr);
        }
        // The in-memory document keeps a capture until a release.
        envoyer(feuille(), MemoryDocument::pointer("pointerup", 250, 230, 0));
    }
}

TEST_F(CanvasTest, ClavierDuBloc) {
    monter();
    envoyer(boite("a"), MemoryDocument::pointer("pointerdown", 50, 50, 1));
    envoyer(feuille(), MemoryDocument::pointer("pointerup", 50, 50, 0));
    ASSERT_EQ(doc.focused(), &bloc());

    // The arrows are prevented (no scrolling), Delete and Escape are not; other keys pass.
    EXPECT_TRUE(doc.dispatch(bloc(), MemoryDocument::keydown("ArrowRight")).default_prevented);
    settle();
    EXPECT_EQ(geometrie(0, 0), (Geometrie{16, 20, 60, 10}));
    EXPECT_TRUE(doc.dispatch(bloc(), MemoryDocument::keydown("z", true)).default_prevented);
    settle();
    EXPECT_EQ(geometrie(0, 0), (Geometrie{15, 20, 60, 10}));
    EXPECT_EQ(etat().selection.peek(), std::nullopt);
    EXPECT_EQ(doc.dispatch(bloc(), MemoryDocument::keydown("Tab")).handlers, 0u);
    EXPECT_EQ(doc.dispatch(bloc(), MemoryDocument::keydown("Backspace")).handlers, 0u);

    etat().selection.set("a");
    settle();
    const auto suppression = doc.dispatch(bloc(), MemoryDocument::keydown("Delete"));
    settle();
    EXPECT_FALSE(suppression.default_prevented);
    EXPECT_EQ(suppression.handlers, 1u);
    ASSERT_EQ(etat().modele.peek()->pages[0].elements.size(), 2u);
    // b was anchored to a: it keeps its own y and loses its anchor.
    EXPECT_FALSE(ancre_element(etat().modele.peek()->pages[0].elements[0]).has_value());
    EXPECT_EQ(doc.find_all_testid("boite-element").size(), 2u);
}

TEST_F(CanvasTest, MenuContextuel) {
    monter();
    mesurer();
    // A right press selects the box, takes no capture and starts no drag: a move with the main
    // button held that follows moves nothing. The contextmenu follows on the box.
    auto droite = MemoryDocument::pointer("pointerdown", 120.5, 80, 2);
    droite.button = 2;
    envoyer(boite("a"), droite);
    EXPECT_EQ(doc.capturing(1), nullptr);
    EXPECT_EQ(feuille().attr("class")->find("cursor-grabbing"), std::string::npos);
    envoyer(feuille(), MemoryDocument::pointer("pointermove", 160.5, 80, 1));
    EXPECT_EQ(geometrie(0, 0), (Geometrie{15, 20, 60, 10}));
    envoyer(boite("a"), MemoryDocument::pointer("contextmenu", 120.5, 80, 2));
    EXPECT_EQ(etat().selection.peek(), "a");
    envoyer(boite("a"), MemoryDocument::pointer("pointerup", 120.5, 80, 0));
    Element* panneau = doc.find_testid("menu-contextuel");
    ASSERT_NE(panneau, nullptr);
    // Hidden at the pointer until the window and the panel are measured, then placed: here at
    // the pointer, with room on both sides; lower down, opened upward.
    EXPECT_EQ(*panneau->attr("style"), "left: 120.5px; top: 80px; visibility: hidden;");
    doc.resize(*panneau->parent, {0, 0, 1024, 768});
    settle();
    EXPECT_EQ(*panneau->attr("style"), "left: 120.5px; top: 80px; visibility: hidden;");
    doc.resize(*panneau, {120.5, 80, 208, 339});
    settle();
    EXPECT_EQ(*panneau->attr("style"), "left: 120.5px; top: 80px;");
    doc.resize(*panneau->parent, {0, 0, 1024, 400});
    settle();
    EXPECT_EQ(*panneau->attr("style"), "left: 120.5px; top: 61px;");
    // Outside the sheet, whose overflow would clip it.
    EXPECT_FALSE(feuille().children.empty());
    for (Element* p = panneau; p != nullptr; p = p->parent)
        EXPECT_NE(p, &feuille());
    std::vector<std::string> libelles;
    for (Element* b : doc.find_all_testid("menu-action"))
        libelles.push_back(MemoryDocument::text_content(*b));
    EXPECT_EQ(libelles, (std::vector<std::string>{"Dupliquer", "Mettre devant", "Mettre derrière",
                                                  "100 % largeur", "100 % hauteur",
                                                  "Aligner à gauche", "Centrer", "Aligner à droite",
                                                  "Réinitialiser la position"}));

    // A click in the panel outside its buttons keeps it open; "Centrer" acts and closes it.
    doc.click(*panneau);
    settle();
    ASSERT_NE(doc.find_testid("menu-contextuel"), nullptr);
    doc.click(*doc.find_all_testid("menu-action")[6]);
    settle();
    EXPECT_EQ(doc.find_testid("menu-contextuel"), nullptr);
    EXPECT_EQ(geometrie(0, 0), (Geometrie{75, 20, 60, 10}));
    EXPECT_EQ(etat().historique.peek().annulations.size(), 1u); // the action alone

    // A right click on the overlay closes it without acting.
    envoyer(boite("b"), MemoryDocument::pointer("contextmenu", 10, 10, 0));
    Element* voile = doc.find_testid("menu-contextuel")->parent;
    EXPECT_TRUE(
        doc.dispatch(*voile, MemoryDocument::pointer("contextmenu", 1, 1, 0)).default_prevented);
    settle();
    EXPECT_EQ(doc.find_testid("menu-contextuel"), nullptr);
    EXPECT_EQ(etat().historique.peek().annulations.size(), 1u);

    envoyer(boite("b"), MemoryDocument::pointer("contextmenu", 10, 10, 0));
    doc.click(*doc.find_testid("menu-supprimer"));
    settle();
    EXPECT_EQ(doc.find_all_testid("boite-element").size(), 2u);
    EXPECT_EQ(etat().selection.peek(), std::nullopt);
}

// The panel shows whole wherever the click lands: at the pointer, else opened to the left or
// upward, else against the far edge; a window smaller than the panel keeps its start.
TEST(PlacerMenu, ToujoursDansLaFenetre) {
    const ui::Rect panneau{0, 0, 208, 339};
    const ui::Rect fenetre{0, 0, 1024, 768};
    struct Cas {
        const char* nom;
        double x, y;
        ui::Rect panneau, fenetre;
        PlaceMenu attendu;
    } cas[] = {
        {"top left corner", 0, 0, panneau, fenetre, {0, 0}},
        {"top right corner", 1023, 0, panneau, fenetre, {815, 0}},
        {"bottom left corner", 0, 767, panneau, fenetre, {0, 428}},
        {"bottom right corner", 1023, 767, panneau, fenetre, {815, 428}},
        {"exactly room below and right", 816, 429, panneau, fenetre, {816, 429}},
        {"one px short below and right", 817, 430, panneau, fenetre, {609, 91}},
        {"the box at y 735", 500, 735, panneau, fenetre, {500, 396}},
        {"no room above nor below", 10, 300, panneau, {0, 0, 1024, 500}, {10, 161}},
        {"as tall as the window", 10, 300, {0, 0, 208, 500}, {0, 0, 1024, 500}, {10, 0}},
        {"a window narrower than the panel", 50, 10, panneau, {0, 0, 150, 768}, {0, 10}},
        {"an overlay off the origin", 110, 120, panneau, {100, 100, 1024, 768}, {10, 20}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(placer_menu(c.x, c.y, c.panneau, c.fenetre), c.attendu) << c.nom;
}

} // namespace
} // namespace ormelis::designer
