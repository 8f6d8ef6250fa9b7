/*
 * Builds the canvas's faithful preview in three steps. PageApercu gathers what every box reads
 * besides its element. MemoireApercu::boites turns a page's elements into boxes, reusing what it
 * made for the same element the last time. ApercuFidele lays the boxes in the renderer's frame at
 * the printed page's pixel size, scaled to the sheet's measured width. A lines table's box is
 * built as nodes from its parts; every other box gets its content as raw HTML.
 */
#include "designer/apercu_fidele.hpp"

#include "designer/element.hpp"
#include "designer/feuille.hpp"
#include "format.hpp"

#include <fmt/format.h>
#include <utility>

namespace ormelis::designer {

// The data's JSON is made once here, and every context built from this page carries it.
PageApercu::PageApercu(donnees::RenderData d, const kinds::ThemeConfig& theme)
    : donnees(std::move(d)), donnees_json(donnees::serialize_render_data(donnees)),
      police(theme.font_family), couleur_texte(theme.text_color),
      style_cadre(render::page_frame_style(theme)) {}

render::RenderContext PageApercu::contexte() const {
    return {donnees, donnees_json, police, couleur_texte, render::RichText::Held};
}

namespace {

// The two elements differ at most in their place and size, which a box's content never reads.
bool meme_contenu(const kinds::TemplateElement& avant, const kinds::TemplateElement& apres) {
    // The copy takes the new geometry: if it then equals the new element, the two differed only in
    // place or size.
    kinds::TemplateElement deplace = avant;
    poser_geometrie(deplace, geometrie_element(apres));
    return deplace == apres;
}

} // namespace

std::vector<BoiteApercu> MemoireApercu::boites(std::span<const kinds::TemplateElement> elements,
                                               const std::shared_ptr<const PageApercu>& page) {
    // Other data or another font: every box reads them.
    if (page != page_) {
        // The test is by pointer: a new PageApercu with equal values still drops every remembered
        // box.
        souvenirs_.clear();
        page_ = page;
    }
    const render::RenderContext contexte = page->contexte();
    // Placements depend on the footer's top, which is taken here from all the elements; each
    // memory records the footer top it was made with.
    const double pied = render::page_footer_top(elements);

    std::unordered_map<std::string, Souvenir> suivants;
    suivants.reserve(elements.size());
    std::unordered_map<std::string, std::size_t> occurrences;
    std::vector<BoiteApercu> boites;
    boites.reserve(elements.size());
    for (const kinds::TemplateElement& element : elements) {
        // Two elements may share an id: the n-th of an id answers the n-th of the last render.
        const std::string id = identifiant_element(element);
        // Three elements with id t get the keys t, a newline, then 0, 1 and 2.
        std::string cle = fmt::format("{}\n{}", id, occurrences[id]++);

        Souvenir s;
        auto ancien = souvenirs_.find(cle);
        // An unchanged element keeps all it had; only a shown one whose footer top moved gets a
        // new placement.
        if (ancien != souvenirs_.end() && ancien->second.element == element) {
            s = std::move(ancien->second);
            if (s.montre && s.pied != pied)
                s.placement = render::element_placement(element, pied);
        } else if (ancien != souvenirs_.end() && meme_contenu(ancien->second.element, element)) {
            s = std::move(ancien->second);
            s.element = element;
            if (s.montre)
                s.placement = render::element_placement(element, pied);
        } else {
            // No memory, or a changed content: visibility, placement and content are all made
            // anew, and a hidden element gets neither placement nor content.
            s.element = element;
            s.montre = render::page_shows(element, contexte);
            if (s.montre) {
                s.placement = render::element_placement(element, pied);
                if (auto parts = render::element_content_parts(element, contexte)) {
                    // A lines table keeps its parts apart; any other kind's content is written
                    // into one string.
                    s.tableau = std::make_shared<const render::LinesTableMarkup>(std::move(*parts));
                } else {
                    std::string contenu;
                    render::append_element_content(contenu, element, contexte);
                    s.contenu = std::make_shared<const std::string>(std::move(contenu));
                }
            }
        }
        s.pied = pied;
        if (s.montre)
            boites.push_back({id, s.placement, s.contenu, s.tableau});
        suivants.emplace(std::move(cle), std::move(s));
    }
    // Memories whose key did not come up in this render are dropped with the old map.
    souvenirs_ = std::move(suivants);
    return boites;
}

namespace {

// The lines table's elements as its markup writes them; its header row and its rows are raw HTML,
// shared with the parts.
ui::Node tableau_de_lignes(const std::shared_ptr<const render::LinesTableMarkup>& t) {
    const auto avec_style = [](ui::Node n, const std::string& style) {
        return style.empty() ? n : std::move(n).style(style);
    };
    std::vector<ui::Node> enfants;
    if (t->continuation_style)
        enfants.push_back(
            avec_style(ui::el("div").testid("RenderLinesTableContinuation"), *t->continuation_style)
                .text(t->continuation_text));
    // The header and rows go out as shared pointers aliasing t, so they keep the whole markup
    // alive without copying its text.
    enfants.push_back(
        avec_style(ui::el("table").cls("w-full"), t->table_style)
            .children(ui::el("thead").inner_html(std::shared_ptr<const std::string>(t, &t->header)),
                      avec_style(ui::el("tbody"), t->body_style)
                          .inner_html(std::shared_ptr<const std::string>(t, &t->rows))));
    if (t->filler_style)
        enfants.push_back(avec_style(ui::el("div")
                                         .testid("RenderLinesTableFiller")
                                         .cls(std::string(render::lines_table_filler_class)),
                                     *t->filler_style));
    return avec_style(
               ui::el("div").testid("RenderLinesTable").cls(std::string(render::lines_table_class)),
               t->style)
        .children(std::move(enfants));
}

} // namespace

ui::Node ApercuFidele(ui::Scope&, const ProprietesApercu& p) {
    // A sheet measured at half the page's pixel width gives scale(0.5); a width not yet measured,
    // or zero, gives scale(0).
    const double echelle = p.largeur_page > 0 ? p.largeur_page / LARGEUR_PAGE_PX : 0;
    // The frame and its boxes, as the renderer writes them: each box's content is set as its
    // raw HTML, where the page parses the household's rich text it holds.
    std::vector<ui::Node> boites;
    boites.reserve(p.boites->size());
    for (const BoiteApercu& b : *p.boites) {
        ui::Node boite = ui::el("div")
                             .attr("data-element-type", b.placement.type_name)
                             .cls(std::string(b.placement.class_name));
        if (!b.placement.style.empty())
            boite = std::move(boite).style(b.placement.style);
        boite = b.tableau ? std::move(boite).child(tableau_de_lignes(b.tableau))
                          : std::move(boite).inner_html(b.contenu);
        boites.push_back(std::move(boite).key(b.cle));
    }
    ui::Node cadre = ui::el("div").cls(std::string(render::page_frame_class));
    if (!p.page->style_cadre.empty())
        cadre = std::move(cadre).style(p.page->style_cadre);
    // The layer is laid out at the printed size in pixels and scaled from its top left corner, so
    // the renderer's sizes match the sheet; with pointer-events none, presses go to what lies
    // under it.
    return ui::el("div")
        .testid("apercu-fidele")
        // The printed sheet's own text rules: the same colour, font and size.
        .cls("morvelin-apercu")
        .style(fmt::format("position: absolute; top: 0; left: 0; width: {}px; height: "
                           "{}px; transform: scale({}); transform-origin: top left; "
                           "pointer-events: none; z-index: 0;",
                           donnees::js_number_to_string(LARGEUR_PAGE_PX),
                           donnees::js_number_to_string(HAUTEUR_PAGE_PX),
                           donnees::js_number_to_string(echelle)))
        .child(std::move(cadre).children(std::move(boites)));
}

} // namespace ormelis::designer
