/*
 * Derives the cutting configuration from the template's lines table, lays out which enabled page
 * prints which lines, and turns each planned page into render data. `capacite_lignes` reads the
 * table of the first cover and content pages. A plan from `plan_avec_decoupe` or
 * `plan_sans_decoupe` is mapped by `entrees_du_plan` to one `EntreePage` per output page.
 * `DonneesDesPages` then fills each entry from a base holding the whole piece's section numbers
 * and subtotals.
 */
#include "presse/plan.hpp"

#include "build_render_data.hpp"
#include "sections.hpp"

#include <algorithm>
#include <cmath>

namespace ormelis::presse {

namespace {

const kinds::TemplatePage* premiere_page(const kinds::Template& modele, std::string_view genre) {
    for (const auto& p : modele.pages)
        if (p.page_type == genre)
            return &p;
    return nullptr;
}

// The room for lines of a table, in px: its own height, cut by the bottom margin, less the header.
double budget_du_tableau(const kinds::KnownElement& e, double marge_basse_mm, double entete) {
    // In mm: the room down to the page bottom less the margin, capped by the element's height.
    // With y 100, h 180 and margin 15, min(182, 180) = 180 mm; 180 × 3.781 = 680.6 px, less a 24
    // px header and rounded, gives 657 px; never under 120 px.
    const double place = std::min(297 - e.y - marge_basse_mm, e.h);
    return std::max(120.0, std::floor(place * pixels_par_mm - entete + 0.5));
}

// The designation's share of the summed widths of the visible columns, so 45 of 100 gives 0.45.
// The result is also 0.45 when columns are unset, the first visible designation column is absent
// or has no width, or the widths sum to 0.
double ratio_designation(const kinds::LinesTableConfig& r) {
    if (!r.columns)
        return 0.45;
    double somme = 0;
    const kinds::LinesTableColumn* designation = nullptr;
    for (const auto* c : colonnes_visibles(*r.columns)) {
        if (c->width)
            somme += *c->width;
        if (designation == nullptr && c->key == "designation")
            designation = c;
    }
    if (designation != nullptr && designation->width && somme > 0)
        return *designation->width / somme;
    return 0.45;
}

} // namespace

std::optional<TableauDeLignes> tableau_de_lignes(const kinds::TemplatePage& page) {
    for (const auto& element : page.elements) {
        const auto* e = element.known();
        if (e == nullptr)
            continue;
        // Elements of unknown kind are skipped; the first whose kind carries lines-table settings
        // wins.
        if (const auto* r = kinds::lines_table_settings(e->kind))
            return TableauDeLignes{e, r};
    }
    return std::nullopt;
}

std::optional<ConfigDecoupe> capacite_lignes(const kinds::Template& modele) {
    const auto* couverture = premiere_page(modele, "cover");
    const auto* contenu = premiere_page(modele, "content");
    const auto table_couverture =
        couverture != nullptr ? tableau_de_lignes(*couverture) : std::nullopt;
    const auto table_contenu = contenu != nullptr ? tableau_de_lignes(*contenu) : std::nullopt;
    if (!table_couverture && !table_contenu)
        return std::nullopt;

    // Type settings come from the content page's table when there is one, else from the cover's.
    const auto& reglages = *(table_contenu ? table_contenu : table_couverture)->reglages;
    ConfigDecoupe c;
    c.font_size = reglages.body_font_size.value_or(11);
    // A header size of 12 gives round(18) + 6 = 24, the same as the default.
    const double entete =
        reglages.header_font_size ? std::round(1.5 * *reglages.header_font_size) + 6 : 24;
    const double marge = modele.theme_config.page_margin_bottom;
    const auto budget = [&](const TableauDeLignes& t) {
        return budget_du_tableau(*t.element, marge, entete);
    };
    // The first page's room is the cover table's when the cover has one, and the other pages' is
    // the content table's; each falls back on the other table.
    c.first_page_max_height = budget(table_couverture ? *table_couverture : *table_contenu);
    c.other_pages_max_height = budget(table_contenu ? *table_contenu : *table_couverture);
    // The default 11 gives 16.5, rounded to 17.
    c.line_height_px = std::round(1.5 * c.font_size);
    c.padding_v = 2;
    c.padding_h = 3;
    // Row height, table and designation widths and font family are left at zero or empty here;
    // nothing in the template gives them.
    c.row_height_px = 0;
    c.table_width_px = 0;
    c.designation_cell_width_px = 0;
    c.font_family.clear();
    c.designation_ratio = ratio_designation(reglages);
    // Only a cover holding a table gives the first page a limit of its own.
    c.first_page_has_own_limit = table_couverture.has_value();
    return c;
}

std::vector<const kinds::TemplatePage*> pages_actives(const kinds::Template& modele) {
    std::vector<const kinds::TemplatePage*> out;
    for (const auto& p : modele.pages)
        if (p.enabled)
            out.push_back(&p);
    return out;
}

std::vector<const kinds::LinesTableColumn*>
colonnes_visibles(std::span<const kinds::LinesTableColumn> colonnes) {
    std::vector<const kinds::LinesTableColumn*> out;
    for (const auto& c : colonnes)
        if (c.visible == true)
            out.push_back(&c);
    return out;
}

std::vector<PageDuPlan> plan_avec_decoupe(const kinds::Template& modele, std::size_t morceaux) {
    // Each chunk gets one sheet, and zero chunks still gives one.
    const std::vector<std::size_t> une(std::max<std::size_t>(morceaux, 1), 1);
    return plan_avec_decoupe(modele, une);
}

std::vector<PageDuPlan> plan_avec_decoupe(const kinds::Template& modele,
                                          std::span<const std::size_t> feuilles) {
    std::vector<PageDuPlan> plan;
    for (std::size_t i = 0; i < modele.pages.size(); ++i) {
        const auto& p = modele.pages[i];
        if (!p.enabled)
            continue;
        if (p.page_type == "content") {
            // Without a sheet count the content page still appears once, with chunk 0; a chunk
            // given 0 sheets still gets one.
            if (feuilles.empty())
                plan.push_back({i, LignesDePage::du_morceau(0)});
            for (std::size_t k = 0; k < feuilles.size(); ++k)
                for (std::size_t j = 0; j < std::max<std::size_t>(feuilles[k], 1); ++j)
                    plan.push_back({i, LignesDePage::du_morceau(k, j)});
        } else if (p.page_type == "cover") {
            plan.push_back({i, LignesDePage::aucune()});
        } else {
            plan.push_back({i, LignesDePage::toutes()});
        }
    }
    return plan;
}

std::vector<PageDuPlan> plan_sans_decoupe(const kinds::Template& modele) {
    std::vector<PageDuPlan> plan;
    for (std::size_t i = 0; i < modele.pages.size(); ++i)
        if (modele.pages[i].enabled)
            plan.push_back({i, LignesDePage::toutes()});
    return plan;
}

DonneesDesPages::DonneesDesPages(const donnees::BuildParams& piece) {
    // The base keeps everything of the piece but its lines. Section numbers and subtotals are
    // taken from all the lines first, so every page numbers and sums its sections as the whole
    // piece does.
    socle_ = piece;
    socle_.lines.clear();
    socle_.section_numbers = donnees::number_sections(piece.lines);
    socle_.section_subtotals = donnees::level_subtotals(piece.lines);
}

donnees::RenderData DonneesDesPages::preparer_donnees_rendu(const EntreePage& entree) const {
    donnees::BuildParams p = socle_;
    p.lines.assign(entree.lignes.begin(), entree.lignes.end());
    p.page_number = entree.numero;
    p.total_pages = entree.total;
    p.continued_section_level = entree.niveau;
    auto data = donnees::build_render_data(p);
    data.is_last_chunk = entree.dernier_morceau;
    data.is_continuation = entree.suite;
    if (entree.suite_de_ligne) {
        // Its reference, quantity and amounts were shown on the line's first sheet: a column's
        // own format would show an absent quantity as 0 here.
        for (auto& section : data.lines)
            for (auto& item : section.items) {
                // Only the id, the text flag and the designation carry over; every other field of
                // the item keeps its default.
                donnees::LineRenderData texte_seul;
                texte_seul.id = std::move(item.id);
                texte_seul.is_text = item.is_text;
                texte_seul.designation = std::move(item.designation);
                item = std::move(texte_seul);
            }
    }
    return data;
}

std::vector<EntreePage> entrees_du_plan(std::span<const PageDuPlan> plan,
                                        std::span<const donnees::FlatLine> toutes,
                                        std::span<const ChunkRange> morceaux,
                                        std::span<const LignePartagee> partagees) {
    std::vector<EntreePage> entrees;
    entrees.reserve(plan.size());
    const auto total = static_cast<std::int64_t>(plan.size());
    // A chunk that starts inside a section keeps the indent of that section's level, so that a
    // line has the same width on whichever sheet the cut lays it.
    const auto niveaux = donnees::section_levels(toutes);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        EntreePage e;
        e.numero = static_cast<std::int64_t>(k) + 1;
        e.total = total;
        const auto& l = plan[k].lignes;
        switch (l.genre) {
        case LignesDePage::Genre::Aucune:
            break;
        case LignesDePage::Genre::Toutes:
            e.lignes = toutes;
            break;
        case LignesDePage::Genre::Morceau:
            // A chunk index past `morceaux`, or an empty chunk, leaves the page with no lines and
            // its chunk facts unset.
            if (l.morceau < morceaux.size() && morceaux[l.morceau].count > 0) {
                e.lignes = toutes.subspan(morceaux[l.morceau].first, morceaux[l.morceau].count);
                if (morceaux[l.morceau].first < niveaux.size())
                    e.niveau = niveaux[morceaux[l.morceau].first];
                // Totals, VAT bands and signatures close the last chunk only, and the pages
                // after the first say that they continue it.
                e.dernier_morceau = l.morceau + 1 == morceaux.size();
                e.suite = l.morceau > 0;
                // Only the first shared line recorded for this chunk is used, and only for a sheet
                // index it has a copy for.
                const auto partagee = std::ranges::find_if(
                    partagees, [&](const LignePartagee& p) { return p.morceau == l.morceau; });
                if (partagee != partagees.end() && l.partie < partagee->parties.size()) {
                    // Of a shared line, each sheet its copy; the closing blocks after its last.
                    const bool derniere = l.partie + 1 == partagee->parties.size();
                    // The first sheet shows `premiere` when it was filled (the lines above, then
                    // the first copy); any other sheet shows its one copy.
                    e.lignes = l.partie == 0 && !partagee->premiere.empty()
                                   ? std::span(partagee->premiere)
                                   : std::span(partagee->parties).subspan(l.partie, 1);
                    // The level is taken at the first line shown. `premiere` holds `dessus` lines
                    // and then the copy, so with ligne 12 and three lines shown the index is 12 −
                    // 2 = 10; a lone copy uses the line's own index.
                    if (partagee->ligne < niveaux.size())
                        e.niveau = niveaux[partagee->ligne - (e.lignes.size() - 1)];
                    // Of the last chunk, only its last sheet closes the piece.
                    e.dernier_morceau = *e.dernier_morceau && derniere;
                    e.suite = l.morceau > 0 || l.partie > 0;
                    e.suite_de_ligne = l.partie > 0;
                }
            }
            break;
        }
        entrees.push_back(e);
    }
    return entrees;
}

} // namespace ormelis::presse
