#include "designer/canvas.hpp"

#include "designer/apercu_fidele.hpp"
#include "designer/boites.hpp"
#include "designer/element.hpp"
#include "designer/feuille.hpp"
#include "designer/glisser.hpp"
#include "designer/menu.hpp"
#include "designer/theme.hpp"
#include "format.hpp"
#include "render/page.hpp"
#include "text/unicode.hpp"
#include "vue/pont.hpp"

#include "json/sink.hpp"
#include <cstdint>
#include <fmt/format.h>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

namespace ormelis::designer {

ListesCanvas listes_canvas(const std::optional<kinds::TemplateEntree>& modele,
                           std::size_t page_courante, VueCanvas vue) {
    ListesCanvas listes;
    if (!modele)
        return listes;
    std::vector<kinds::TemplateElement> partages;
    for (const auto& page : modele->pages)
        for (const auto& element : page.elements)
            if (est_fixe_sur_toutes_pages(element))
                partages.push_back(element);
    if (vue == VueCanvas::ElementsPartages) {
        listes.editables = std::move(partages);
        return listes;
    }
    if (page_courante < modele->pages.size())
        for (const auto& element : modele->pages[page_courante].elements)
            if (!est_fixe_sur_toutes_pages(element))
                listes.editables.push_back(element);
    listes.decor = std::move(partages);
    return listes;
}

namespace {

// A key's text is a character (not a named key such as "ArrowLeft") when it is one code point.
bool est_caractere(std::string_view cle) {
    return !cle.empty() && text::code_point_at(cle, 0).length == cle.size();
}

bool egal_sans_casse(std::string_view cle, char lettre) {
    return cle.size() == 1 && (cle[0] == lettre || cle[0] == lettre - 'a' + 'A');
}

enum class Retour : std::uint8_t { Annuler, Retablir };

void revenir(Edition& edition, Retour retour) {
    auto instantane = retour == Retour::Retablir
                          ? retablir_etape(edition.historique, edition.modele)
                          : annuler_etape(edition.historique, edition.modele);
    if (!instantane)
        return;
    edition.modele = std::move(*instantane);
    edition.selection.reset();
}

void decaler_selection(Edition& edition, double dx, double dy, Guides guides) {
    if (!edition.selection)
        return;
    noter(edition.historique, edition.modele);
    auto place =
        situer_element(edition.modele, edition.page_courante, edition.vue, *edition.selection);
    if (!place)
        return;
    auto& element = edition.modele->pages[place->page].elements[place->rang];
    poser_geometrie(element, decaler(geometrie_element(element), dx, dy, guides));
}

} // namespace

void touche_canvas(Edition edition, Guides guides, const ui::Event& touche) {
    const std::string& cle = touche.key;
    if ((touche.ctrl || touche.meta) && est_caractere(cle)) {
        if (egal_sans_casse(cle, 'z') && !touche.shift)
            revenir(edition, Retour::Annuler);
        else if (egal_sans_casse(cle, 'y') || egal_sans_casse(cle, 'z'))
            revenir(edition, Retour::Retablir);
        return;
    }
    if (cle == "ArrowLeft")
        decaler_selection(edition, -1, 0, guides);
    else if (cle == "ArrowRight")
        decaler_selection(edition, 1, 0, guides);
    else if (cle == "ArrowUp")
        decaler_selection(edition, 0, -1, guides);
    else if (cle == "ArrowDown")
        decaler_selection(edition, 0, 1, guides);
    else if (cle == "Delete")
        appliquer_action_menu(edition, ActionMenu::Supprimer);
    else if (cle == "Escape")
        edition.selection.reset();
}

ui::ListenerOptions regles_touches_canvas() {
    using ui::KeyRule;
    ui::ListenerOptions o;
    for (const char* fleche : {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"})
        o.key_rules.push_back({fleche, KeyRule::Held::Any, KeyRule::Default::Prevent});
    for (const char* lettre : {"z", "Z", "y", "Y"})
        o.key_rules.push_back({lettre, KeyRule::Held::ControlOrMeta, KeyRule::Default::Prevent});
    o.key_rules.push_back({"Delete", KeyRule::Held::Any, KeyRule::Default::Keep});
    o.key_rules.push_back({"Escape", KeyRule::Held::Any, KeyRule::Default::Keep});
    return o;
}

namespace {

using Modele = std::optional<kinds::TemplateEntree>;

// What the editable boxes show of the canvas's state, read by the render.
struct EtatBoites {
    const std::string& couleur;
    const std::optional<std::string>& selection;
    const std::optional<GlissementBoite>& glissement;
    bool apercu = false; // the faithful preview is drawn under them
};

// The canvas's own state.
struct EtatCanvas {
    ui::Signal<std::optional<GlissementBoite>> glissement;
    ui::Signal<std::vector<Repere>> reperes;
    ui::Signal<double> largeur_page;
    ui::Signal<std::optional<MenuOuvert>> menu_ouvert;
    ui::Signal<std::optional<ui::Rect>> rect_page;
};

EtatCanvas use_etat_canvas(ui::Scope& s) {
    return {
        ui::use_signal(s, std::optional<GlissementBoite>{}),
        ui::use_signal(s, std::vector<Repere>{}),
        ui::use_signal(s, 0.0),
        ui::use_signal(s, std::optional<MenuOuvert>{}),
        ui::use_signal(s, std::optional<ui::Rect>{}),
    };
}

void relacher(const EtatEtabli& etat, const EtatCanvas& c) {
    if (!c.glissement.peek())
        return;
    c.glissement.set(std::nullopt);
    c.reperes.set({});
    etat.glissement.set(EnGlissement::Non);
}

void deplacer(const EtatEtabli& etat, const EtatCanvas& c, const ui::Event& e) {
    const auto& glissement = c.glissement.peek();
    if (!glissement)
        return;
    // The button came up where the sheet could not hear it (the capture lost): the drag is over.
    if (e.buttons == 0) {
        relacher(etat, c);
        return;
    }
    const auto& rect = c.rect_page.peek();
    if (!rect || !(rect->width > 0) || !(rect->height > 0))
        return;
    const double dx = (e.client_x - glissement->depart_x) / rect->width * LARGEUR_PAGE_MM;
    const double dy = (e.client_y - glissement->depart_y) / rect->height * HAUTEUR_PAGE_MM;

    const Modele& modele = etat.modele.peek();
    const std::size_t page = etat.page_courante.peek();
    std::vector<Geometrie> autres;
    if (modele && page < modele->pages.size())
        for (const auto& element : modele->pages[page].elements)
            if (identifiant_element(element) != glissement->element)
                autres.push_back(geometrie_element(element));

    const Redimension redimension =
        e.ctrl || e.meta ? Redimension::Symetrique : Redimension::UnBord;
    auto resultat = calculer_glissement(*glissement, dx, dy, guides_selon(etat.guides.peek()),
                                        redimension, autres);
    c.reperes.set(std::move(resultat.reperes));
    const std::string id = glissement->element;
    const VueCanvas vue = vue_selon(etat.vue_masque.peek());
    etat.modele.update([&](Modele& m) {
        if (auto place = situer_element(m, page, vue, id))
            poser_geometrie(m->pages[place->page].elements[place->rang], resultat.geometrie);
    });
}

// The script that scrolls the canvas just enough to show the box of that element.
std::string script_montrer_boite(std::string_view id) {
    std::string litteral;
    json::append_string(litteral, id);
    return fmt::format(
        "const id = {};\n"
        "document.querySelector('[data-testid=\"boite-element\"][data-element-id=\"' + "
        "CSS.escape(id) + '\"]')?.scrollIntoView({{block: 'nearest', inline: "
        "'nearest'}});",
        litteral);
}

std::string style_repere(const Repere& r) {
    if (r.axe == Axe::X)
        return fmt::format("top: 0; bottom: 0; width: 1px; left: {}%; z-index: 300;",
                           donnees::js_number_to_string(r.position / LARGEUR_PAGE_MM * 100));
    return fmt::format("left: 0; right: 0; height: 1px; top: {}%; z-index: 300;",
                       donnees::js_number_to_string(r.position / HAUTEUR_PAGE_MM * 100));
}

// --- The canvas's hooks, in the order the canvas calls them ------------------------------------

ui::Memo<ListesCanvas> use_listes_canvas(ui::Scope& s, const EtatEtabli& etat) {
    return ui::use_memo(s, [etat] {
        return listes_canvas(etat.modele.get(), etat.page_courante.get(),
                             vue_selon(etat.vue_masque.get()));
    });
}

// What the preview's boxes read besides their elements: the demonstration data, the theme's font
// and text colour. None with the preview off or without the data. Made again only when one of
// them changes, not at every change of the template.
ui::Memo<std::shared_ptr<const PageApercu>> use_page_apercu(ui::Scope& s, const EtatEtabli& etat) {
    const auto police = ui::use_memo(s, [etat] {
        const auto& modele = etat.modele.get();
        const kinds::ThemeConfig theme =
            modele && modele->theme_config ? *modele->theme_config : theme_par_defaut();
        return std::pair(theme.font_family, theme.text_color);
    });
    return ui::use_memo(s, [etat, police]() -> std::shared_ptr<const PageApercu> {
        const auto& donnees = etat.donnees_demo.get();
        if (!etat.apercu_fidele.get() || !donnees)
            return nullptr;
        kinds::ThemeConfig theme;
        std::tie(theme.font_family, theme.text_color) = police.get();
        return std::make_shared<const PageApercu>(*donnees, theme);
    });
}

// The boxes of the faithful preview: the editable elements, then the shared ones, as the page
// renderer draws them. Each is drawn again only when it changed (see MemoireApercu).
ui::Memo<std::shared_ptr<const std::vector<BoiteApercu>>>
use_boites_apercu(ui::Scope& s, const ui::Memo<ListesCanvas>& listes,
                  const ui::Memo<std::shared_ptr<const PageApercu>>& page) {
    return ui::use_memo(s,
                        [listes, page, memoire = std::make_shared<MemoireApercu>()]()
                            -> std::shared_ptr<const std::vector<BoiteApercu>> {
                            const auto& p = page.get();
                            const ListesCanvas& l = listes.get();
                            if (!p)
                                return nullptr;
                            std::vector<kinds::TemplateElement> elements = l.editables;
                            elements.insert(elements.end(), l.decor.begin(), l.decor.end());
                            return std::make_shared<const std::vector<BoiteApercu>>(
                                memoire->boites(elements, p));
                        });
}

// An element that shows up selected (added from the palette, duplicated) is scrolled into view
// once its box is drawn. A box pressed or clicked was there before: the canvas never scrolls
// under the pointer.
void use_montrer_nouvelle_selection(ui::Scope& s, const EtatEtabli& etat,
                                    const ui::Memo<ListesCanvas>& listes, vue::Pont& pont) {
    ui::use_effect(s, [etat, listes, &pont,
                       connus = std::make_shared<std::optional<std::set<std::string>>>()] {
        const auto& choisi = etat.selection.get();
        std::set<std::string> ids;
        for (const auto& element : listes.get().editables)
            ids.insert(identifiant_element(element));
        const bool nouveau =
            choisi && *connus && ids.contains(*choisi) && !(*connus)->contains(*choisi);
        *connus = std::move(ids);
        if (nouveau)
            pont.executer(script_montrer_boite(*choisi));
    });
}

// What the boxes and the context menu call back.
struct RappelsCanvas {
    RappelGlissement saisir_element;
    RappelMenu ouvrir_menu_contextuel;
    ui::Callback<ActionMenu> appliquer;
    ui::Callback<> fermer;
};

RappelsCanvas use_rappels_canvas(ui::Scope& s, const EtatEtabli& etat, const EtatCanvas& c) {
    auto saisir_element = ui::use_callback(
        s, std::function<void(GlissementBoite, std::int32_t, BoutonPresse)>(
               [etat, c](GlissementBoite glissement, std::int32_t, BoutonPresse bouton) {
                   // Any button selects; only the main one drags. The page captured the
                   // pointer on the sheet for it and focused the canvas already.
                   etat.selection.set(glissement.element);
                   if (bouton != BoutonPresse::Principal)
                       return;
                   etat.historique.update([&](Historique& h) { noter(h, etat.modele.peek()); });
                   c.glissement.set(std::move(glissement));
                   etat.glissement.set(EnGlissement::Oui);
               }));
    auto ouvrir_menu_contextuel =
        ui::use_callback(s, std::function<void(std::string, double, double)>(
                                [etat, c](std::string id, double x, double y) {
                                    // Whatever press came before, no drag outlives the menu.
                                    relacher(etat, c);
                                    etat.selection.set(id);
                                    c.menu_ouvert.set(MenuOuvert{std::move(id), x, y});
                                }));
    auto appliquer =
        ui::use_callback(s, std::function<void(ActionMenu)>([etat](ActionMenu a) {
                             editer(etat, [&](Edition e) { appliquer_action_menu(e, a); });
                         }));
    auto fermer =
        ui::use_callback(s, std::function<void()>([c] {
                             c.menu_ouvert.update([](auto& m) { fermer_menu_contextuel(m); });
                         }));
    return {std::move(saisir_element), std::move(ouvrir_menu_contextuel), std::move(appliquer),
            std::move(fermer)};
}

// --- The canvas's parts, in document order ------------------------------------------------------

// The background fills the sheet's padding box, where the boxes are placed and the preview drawn:
// it is the box that is measured, the sheet's border left out. A click on it drops the selection.
ui::Node fond_de_feuille(const EtatEtabli& etat, const EtatCanvas& c) {
    auto mesurer_canvas = [c](const ui::Event& e) {
        if (!e.rect)
            return;
        c.rect_page.set(e.rect);
        c.largeur_page.set(e.rect->width);
    };
    auto deselectionner = [etat](const ui::Event&) { etat.selection.set(std::nullopt); };
    return ui::el("div")
        .cls("absolute inset-0")
        .style("z-index: 0;")
        .on("click", deselectionner)
        .on("resize", mesurer_canvas);
}

// The shared elements' read-only boxes, then the editable boxes above them.
void ajouter_boites(std::vector<ui::Node>& feuille, const std::vector<VueBoite>& decors,
                    const std::vector<VueBoite>& vues, const RappelsCanvas& rappels,
                    const EtatBoites& etat) {
    for (const VueBoite& v : decors)
        feuille.push_back(
            ui::component(BoiteDecor, ProprietesBoiteDecor{v, etat.apercu}).key("decor-" + v.id));
    for (std::size_t rang = 0; rang < vues.size(); ++rang) {
        const VueBoite& v = vues[rang];
        feuille.push_back(
            ui::component(Boite,
                          ProprietesBoite{
                              .vue = v,
                              .couleur = etat.couleur,
                              .on_saisir = rappels.saisir_element,
                              .on_menu = rappels.ouvrir_menu_contextuel,
                              .rang = rang,
                              .selectionnee = etat.selection == v.id,
                              .en_glissement = etat.glissement && etat.glissement->element == v.id,
                              .apercu = etat.apercu,
                          })
                .key(v.id));
    }
}

// One thin line per guide the drag snapped to.
void ajouter_guides(std::vector<ui::Node>& feuille, const std::vector<Repere>& reperes) {
    for (std::size_t i = 0; i < reperes.size(); ++i)
        feuille.push_back(ui::el("div")
                              .testid("guide-magnetique")
                              .cls("pointer-events-none absolute bg-accent")
                              .style(style_repere(reperes[i]))
                              .key(fmt::format("guide-{}", i)));
}

// What the sheet says when it has no box to edit: of the page, or in the shared-elements view,
// of the elements shared by all pages.
ui::Node sans_element(VueCanvas vue) {
    return ui::el("div")
        .cls("absolute inset-0 flex items-center justify-center text-muted-foreground text-sm")
        .text(vue == VueCanvas::ElementsPartages
                  ? "Aucun élément n'est partagé par toutes les pages"
                  : "Cette page n'a pas encore d'élément");
}

// The A4 sheet around its children, with the drag's move and release handlers.
ui::Node feuille_a4(const EtatEtabli& etat, const EtatCanvas& c, EnGlissement glissement,
                    std::vector<ui::Node> enfants) {
    auto deplacer_pointeur = [etat, c](const ui::Event& e) { deplacer(etat, c, e); };
    auto relacher_pointeur = [etat, c](const ui::Event&) { relacher(etat, c); };
    return ui::el("div")
        .id(std::string(ID_FEUILLE))
        // Content-box sizing: the A4 ratio is the padding box's (the border is drawn around it),
        // so the preview, scaled to its width, fills its height too.
        .cls(std::string("relative box-content overflow-hidden rounded-sm border "
                         "border-border bg-white shadow-md") +
             (glissement == EnGlissement::Oui ? " cursor-grabbing" : ""))
        .style(fmt::format("aspect-ratio: {} / {};", donnees::js_number_to_string(LARGEUR_PAGE_MM),
                           donnees::js_number_to_string(HAUTEUR_PAGE_MM)))
        .on("pointermove", deplacer_pointeur)
        .on("pointerup", relacher_pointeur)
        .on("pointercancel", relacher_pointeur)
        .on("lostpointercapture", relacher_pointeur)
        .children(std::move(enfants));
}

// The focusable block that holds the sheet and takes the canvas's keys.
ui::Node bloc_canvas(const EtatEtabli& etat, const EtatCanvas& c, ui::Node feuille) {
    auto touche = [etat, c](const ui::Event& e) {
        // The open menu has the keys: Escape closes it, the selection stays, nothing else acts.
        if (c.menu_ouvert.peek()) {
            if (e.key == "Escape")
                c.menu_ouvert.set(std::nullopt);
            return;
        }
        editer(etat, [&](Edition edition) {
            touche_canvas(edition, guides_selon(etat.guides.peek()), e);
        });
    };
    return ui::el("div")
        .id(std::string(ID_BLOC_CANVAS))
        .cls("mx-auto w-full max-w-2xl outline-none")
        .attr("role", "application")
        .attr("aria-label", "Mise en page du document")
        .attr("tabindex", "0")
        .on("keydown", touche, regles_touches_canvas())
        .child(std::move(feuille));
}

} // namespace

ui::Node Canvas(ui::Scope& s, const EtatEtabli& etat) {
    const EtatCanvas c = use_etat_canvas(s);
    vue::Pont& pont = vue::use_pont(s);
    const auto listes = use_listes_canvas(s, etat);
    const auto page_apercu = use_page_apercu(s, etat);
    const auto boites_apercu = use_boites_apercu(s, listes, page_apercu);
    use_montrer_nouvelle_selection(s, etat, listes, pont);
    const RappelsCanvas rappels = use_rappels_canvas(s, etat, c);

    const ListesCanvas& l = listes.get();
    const auto& apercu = boites_apercu.get();
    const auto vues = vues_des_boites(l.editables);
    const auto decors = vues_des_boites(l.decor);
    const auto& glissement = c.glissement.get();
    const auto& selection = etat.selection.get();
    const std::string couleur = etat.theme_courant.get();

    std::vector<ui::Node> feuille;
    feuille.push_back(fond_de_feuille(etat, c));
    if (apercu)
        feuille.push_back(ui::component(
            ApercuFidele, ProprietesApercu{page_apercu.get(), apercu, c.largeur_page.get()}));
    ajouter_boites(feuille, decors, vues, rappels,
                   EtatBoites{couleur, selection, glissement, apercu != nullptr});
    ajouter_guides(feuille, c.reperes.get());
    if (vues.empty())
        feuille.push_back(sans_element(vue_selon(etat.vue_masque.get())));

    ui::Node bloc =
        bloc_canvas(etat, c,
                    feuille_a4(etat, c, glissement ? EnGlissement::Oui : EnGlissement::Non,
                               std::move(feuille)));
    if (const auto& menu = c.menu_ouvert.get())
        bloc = std::move(bloc).child(ui::component(
            MenuContextuel, ProprietesMenu{rappels.appliquer, rappels.fermer, menu->x, menu->y}));
    return bloc;
}

} // namespace ormelis::designer
