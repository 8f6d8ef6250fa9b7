/*
 * Turns a page's elements into the canvas's boxes and draws them. vues_des_boites reads each
 * element once into a VueBoite: its id, label, geometry, its top after following anchors, and the
 * pinned, carry-over and full-height marks. Boite draws an editable box from that view, with its
 * label, badges and, when selected, eight handles. BoiteDecor draws a shared element as an inert
 * dashed outline. Presses go out through on_saisir as a GlissementBoite, and the context menu goes
 * out through on_menu.
 */
#include "designer/boites.hpp"

#include "designer/libelles.hpp"
#include "format.hpp"
#include "render/html.hpp"

#include <fmt/format.h>
#include <variant>

namespace ormelis::designer {

namespace {

using donnees::js_number_to_string;
using render::pct_of_page;

// True only for a member that is the boolean true; a missing key, the string "true" or a number
// all count as false.
bool vrai_brut(const json::Value& brut, std::string_view cle) {
    const json::Value* v = json::member(brut, cle);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

// A known element gives its own overflow field; an unknown one is read from the raw "overflow"
// member, when that member is a string.
std::optional<std::string> debordement(const kinds::TemplateElement& element) {
    if (const auto* connu = element.known())
        return connu->overflow;
    const json::Value* v = json::member(element.raw(), "overflow");
    if (v == nullptr || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

// A known element fills the page only through lines-table settings, so any other kind never does;
// an unknown one is read from the raw fillPageHeight.
bool remplit_la_page(const kinds::TemplateElement& element) {
    if (const auto* connu = element.known()) {
        const auto* reglages = kinds::lines_table_settings(connu->kind);
        return reglages != nullptr && reglages->fill_page_height == true;
    }
    return vrai_brut(element.raw(), "fillPageHeight");
}

// The anchored element's gap: 2 mm unless it gives one.
double ecart_d_ancre(const kinds::TemplateElement& element) {
    // A raw anchorGap that is not a number also falls back to 2.
    if (const auto* connu = element.known())
        return connu->anchor_gap.value_or(2);
    const json::Value* v = json::member(element.raw(), "anchorGap");
    return v != nullptr && v->is_number() ? v->get<double>() : 2;
}

// "left: …%; top: …%; width: …%; height: …%; z-index: …;" with the top replaced by
// "bottom: 0;" for a box pinned to the bottom.
std::string style_de_boite(const VueBoite& v, std::size_t z) {
    // The top uses the anchored top y_resolu, not the stored y; every measure is a percentage of
    // the page's width or height in mm.
    const std::string haut =
        v.epingle ? std::string("bottom: 0;")
                  : fmt::format("top: {};", pct_of_page(v.y_resolu, HAUTEUR_PAGE_MM));
    return fmt::format("left: {}; {} width: {}; height: {}; z-index: {};",
                       pct_of_page(v.x, LARGEUR_PAGE_MM), haut, pct_of_page(v.w, LARGEUR_PAGE_MM),
                       pct_of_page(v.h, HAUTEUR_PAGE_MM), z);
}

ui::Node attributs_de_boite(ui::Node n, const VueBoite& v) {
    // data-x and data-y carry the stored position, not the anchored top that the style draws.
    return std::move(n)
        .attr("data-element-id", v.id)
        .attr("data-element-type", v.type)
        .attr("data-x", js_number_to_string(v.x))
        .attr("data-y", js_number_to_string(v.y));
}

// The label's classes at its place: where it stands and which corner it rounds.
std::string classes_de_place(PlaceLibelle place) {
    switch (place) {
    case PlaceLibelle::Dessus:
        return "bottom-full left-0 whitespace-nowrap rounded-t";
    case PlaceLibelle::Dessous:
        return "top-full left-0 whitespace-nowrap rounded-b";
    case PlaceLibelle::DedansEnBas:
        return "bottom-0 left-0 overflow-hidden rounded-tr";
    case PlaceLibelle::DedansEnHaut:
        // Inside at the top is the fallback: this case breaks out to the shared return below.
        break;
    }
    return "top-0 left-0 overflow-hidden rounded-br";
}

struct PlacePoignee {
    const char* haut;
    const char* bas;
    const char* gauche;
    const char* droite;
    const char* curseur;
};

constexpr const char* MILIEU = "calc(50% - 5px)";

// Indexed by a handle's rank in POIGNEES, so both must list the handles in the same order. These
// run along the top row from left to right, then the middle row's left and right, then the bottom
// row; -4px pushes a handle past the box's edge.
constexpr std::array<PlacePoignee, 8> PLACES_POIGNEES = {{
    {"-4px", "auto", "-4px", "auto", "nwse-resize"},
    {"-4px", "auto", MILIEU, "auto", "ns-resize"},
    {"-4px", "auto", "auto", "-4px", "nesw-resize"},
    {MILIEU, "auto", "-4px", "auto", "ew-resize"},
    {MILIEU, "auto", "auto", "-4px", "ew-resize"},
    {"auto", "-4px", "-4px", "auto", "nesw-resize"},
    {"auto", "-4px", MILIEU, "auto", "ns-resize"},
    {"auto", "-4px", "auto", "-4px", "nwse-resize"},
}};

// The press of a box or a handle: nothing else in the page reacts to it (no text selection, no
// press on the background), the sheet captures the pointer and the canvas block takes the focus,
// all in the page, before the event reaches the program.
ui::ListenerOptions options_de_pression() {
    return {.prevent_default = true,
            .stop_propagation = true,
            .capture_pointer = std::string(ID_FEUILLE),
            .focus = std::string(ID_BLOC_CANVAS)};
}

// The handle is empty for a press on the box body. The geometry is the one the box was drawn with.
// Button 0 counts as the main button, and any other as Autre.
ui::Handler pression(std::string element, std::optional<std::string> poignee, Geometrie g,
                     RappelGlissement on_saisir) {
    return [element = std::move(element), poignee = std::move(poignee), g,
            on_saisir = std::move(on_saisir)](const ui::Event& e) {
        on_saisir(GlissementBoite{element, poignee, e.client_x, e.client_y, g},
                  static_cast<std::int32_t>(e.pointer_id),
                  e.button == 0 ? BoutonPresse::Principal : BoutonPresse::Autre);
    };
}

// A box's badge: its kind's French label, with the name of a kind the program does not know.
std::string libelle_de_boite(std::string_view type) {
    std::string libelle(libelle_du_type(type));
    if (const auto detail = detail_du_type(type)) {
        libelle += " · ";
        libelle += *detail;
    }
    return libelle;
}

} // namespace

// Gives the element's top after following its anchor chain, memoised in cache. An unknown id gives
// 0 and is not cached. An element anchored to one resolved at 10 mm, 20 mm tall, with no gap
// given, sits at 10 + 20 + 2 = 32 mm.
double resoudre_ancres(const std::string& id, const IndexElements& index,
                       std::map<std::string, double, std::less<>>& cache,
                       std::set<std::string, std::less<>>& visites) {
    if (auto connu = cache.find(id); connu != cache.end())
        return connu->second;
    auto trouve = index.find(id);
    if (trouve == index.end())
        return 0;
    const kinds::TemplateElement& element = *trouve->second;
    double y = geometrie_element(element).y;
    // visites breaks loops: an element met a second time in the same walk counts at its stored y.
    // That y is cached, then overwritten when the walk returns to the element's first visit.
    if (visites.insert(id).second) {
        const auto ancre = ancre_element(element);
        if (ancre) {
            if (auto cible = index.find(*ancre); cible != index.end()) {
                const kinds::TemplateElement& ancre_el = *cible->second;
                y = resoudre_ancres(identifiant_element(ancre_el), index, cache, visites) +
                    geometrie_element(ancre_el).h + ecart_d_ancre(element);
            }
        }
    }
    cache[id] = y;
    return y;
}

std::vector<VueBoite> vues_des_boites(std::span<const kinds::TemplateElement> elements) {
    IndexElements index;
    std::vector<std::string> ids;
    ids.reserve(elements.size());
    for (const auto& element : elements) {
        ids.push_back(identifiant_element(element));
        index.insert_or_assign(ids.back(), &element); // the later of two equal ids wins
    }
    std::map<std::string, double, std::less<>> cache;
    // Each starting id gets a fresh visites while the cache is shared, so each chain is resolved
    // once.
    for (const auto& id : ids) {
        std::set<std::string, std::less<>> visites;
        (void)resoudre_ancres(id, index, cache, visites);
    }

    std::vector<VueBoite> vues;
    vues.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& element = elements[i];
        const Geometrie g = geometrie_element(element);
        const std::string_view type = kinds::element_type_name(element);
        const auto resolu = cache.find(ids[i]);
        // carry and split both count as continuing on the next page; y_resolu falls back to the
        // stored y if the cache lacks the id.
        const auto strategie = debordement(element);
        const auto* connu = element.known();
        vues.push_back({
            .id = ids[i],
            .type = std::string(type),
            .libelle = libelle_de_boite(type),
            .x = g.x,
            .y = g.y,
            .w = g.w,
            .h = g.h,
            .y_resolu = resolu != cache.end() ? resolu->second : g.y,
            .ancre = ancre_element(element).has_value(),
            .epingle =
                connu ? connu->pin_to_bottom == true : vrai_brut(element.raw(), "pinToBottom"),
            .suite = strategie == "carry" || strategie == "split",
            .pleine_hauteur = remplit_la_page(element),
        });
    }
    return vues;
}

// Outside the preview, the label stays inside at the top. In the preview, it goes above the box
// when there is room over the box's top, else below when there is room under its bottom, else
// inside at the bottom. A pinned box's top is the page height less its own height.
PlaceLibelle place_libelle(const VueBoite& v, bool apercu) {
    if (!apercu)
        return PlaceLibelle::DedansEnHaut;
    const double haut = v.epingle ? HAUTEUR_PAGE_MM - v.h : v.y_resolu;
    if (haut >= HAUTEUR_LIBELLE_MM)
        return PlaceLibelle::Dessus;
    if (haut + v.h <= HAUTEUR_PAGE_MM - HAUTEUR_LIBELLE_MM)
        return PlaceLibelle::Dessous;
    return PlaceLibelle::DedansEnBas;
}

ui::Node Boite(ui::Scope&, const ProprietesBoite& p) {
    const VueBoite& v = p.vue;
    std::string anneau;
    std::size_t z = 0;
    // A dragged box stacks above all; a selected one sits at its rank plus 100, and any other at
    // its rank plus 1.
    if (p.en_glissement) {
        anneau = "ring-2 ring-primary ring-offset-1 opacity-90 cursor-grabbing";
        z = 200;
    } else if (p.selectionnee) {
        anneau = "ring-2 ring-primary ring-offset-1 cursor-grab";
        z = p.rang + 100;
    } else {
        anneau = "hover:ring-1 hover:ring-ring/40 cursor-grab";
        z = p.rang + 1;
    }
    const Geometrie g{v.x, v.y, v.w, v.h};

    // Outside the box, the label would lie over a neighbour's content: it shows only while its
    // box is pointed at, selected or dragged, and lets the pointer through to what lies under it.
    const PlaceLibelle place = place_libelle(v, p.apercu);
    const bool dehors = place == PlaceLibelle::Dessus || place == PlaceLibelle::Dessous;
    std::string classes_libelle =
        "absolute z-20 px-1 py-0.5 text-[7px] text-white " + classes_de_place(place);
    // Only a label outside the box is made transparent to the pointer. Unless the box is selected
    // or dragged, that label is also hidden until the group is hovered. The box gets the group
    // class only in the preview, the one place where outside labels occur.
    if (dehors)
        classes_libelle += p.selectionnee || p.en_glissement
                               ? " pointer-events-none"
                               : " pointer-events-none opacity-0 group-hover:opacity-100";
    std::vector<ui::Node> enfants;
    enfants.push_back(ui::el("div")
                          .testid("libelle-boite")
                          .cls(std::move(classes_libelle))
                          .style(fmt::format("background-color: #{}CC;", p.couleur))
                          .text(v.libelle));
    if (v.ancre) {
        enfants.push_back(ui::el("div")
                              .cls("absolute top-0 right-0 z-20 rounded-bl bg-amber-500/80 px-1 "
                                   "py-0.5 text-[7px] text-white")
                              .attr("title", "Ancré à un autre élément")
                              .text("⛓"));
    }
    if (v.pleine_hauteur || v.suite || v.epingle) {
        std::vector<ui::Node> marques;
        if (v.pleine_hauteur)
            marques.push_back(ui::el("span").attr("title", "Remplit la hauteur de page").text("⤢"));
        if (v.suite)
            marques.push_back(
                ui::el("span").attr("title", "Continue sur la page suivante").text("↪"));
        if (v.epingle)
            marques.push_back(ui::el("span").attr("title", "Épinglé en bas de page").text("⤓"));
        enfants.push_back(ui::el("div")
                              .cls("absolute right-0 bottom-0 z-20 flex items-center gap-0.5 "
                                   "rounded-tl bg-foreground/85 px-1 py-0.5 text-[7px] "
                                   "text-background")
                              .children(std::move(marques)));
    }
    // Handles appear only on the selected box, one per name in POIGNEES, each keyed by its name.
    if (p.selectionnee) {
        for (std::string_view nom : POIGNEES) {
            enfants.push_back(
                ui::component(Poignee, ProprietesPoignee{v.id, std::string(nom), p.on_saisir, g})
                    .key(std::string(nom)));
        }
    }

    // Reports the box's id and the pointer position; the browser's own menu is prevented below.
    auto menu = [id = v.id, on_menu = p.on_menu](const ui::Event& e) {
        on_menu(id, e.client_x, e.client_y);
    };
    // A press starts a drag of the whole box. The empty click listener only stops the click from
    // reaching the elements around the box.
    return attributs_de_boite(ui::el("div").testid("boite-element"), v)
        .attr("data-w", js_number_to_string(v.w))
        .attr("data-h", js_number_to_string(v.h))
        .cls((p.apercu ? "absolute border border-primary/20 " : "absolute bg-secondary/40 ") +
             anneau + (p.apercu ? " group" : ""))
        .style(style_de_boite(v, z))
        .on("pointerdown", pression(v.id, std::nullopt, g, p.on_saisir), options_de_pression())
        .on("click", [](const ui::Event&) {}, {.stop_propagation = true})
        .on("contextmenu", std::move(menu), {.prevent_default = true, .stop_propagation = true})
        .children(std::move(enfants));
}

ui::Node Poignee(ui::Scope&, const ProprietesPoignee& p) {
    std::size_t rang = 0;
    // A linear search for the handle's rank; an unknown name falls back to the first place, the
    // top-left corner.
    while (rang < POIGNEES.size() && POIGNEES[rang] != p.poignee)
        ++rang;
    const PlacePoignee& place = PLACES_POIGNEES[rang < POIGNEES.size() ? rang : 0];
    return ui::el("div")
        .testid("poignee-" + p.poignee)
        .cls("absolute z-30 size-2.5 rounded-full border border-white bg-primary")
        .style(fmt::format("top: {}; bottom: {}; left: {}; right: {}; cursor: {};", place.haut,
                           place.bas, place.gauche, place.droite, place.curseur))
        .on("pointerdown", pression(p.element, p.poignee, p.geometrie, p.on_saisir),
            options_de_pression());
}

ui::Node BoiteDecor(ui::Scope&, const ProprietesBoiteDecor& p) {
    const VueBoite& v = p.vue;
    // No listeners and pointer-events none: a shared box only shows, and presses reach what lies
    // under it. z-index 0 keeps it under every editable box.
    return attributs_de_boite(ui::el("div").testid("boite-partagee"), v)
        .cls("pointer-events-none absolute border border-border border-dashed bg-muted/30 "
             "opacity-60")
        .style(style_de_boite(v, 0))
        .attr("title", "Élément partagé — modifiable dans « Éléments partagés »")
        // Nothing points at a shared box: its label always shows, outside it over the preview.
        .child(ui::el("div")
                   .testid("libelle-boite")
                   .cls("absolute bg-muted px-1 py-0.5 text-[7px] text-muted-foreground " +
                        classes_de_place(place_libelle(v, p.apercu)))
                   .text(v.libelle));
}

} // namespace ormelis::designer
