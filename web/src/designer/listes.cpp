/*
 * Edits a list held in an element's config: table columns, information rows, signature blocks or
 * data-table columns. liste_affichee reads the stored list or, for a lines table without one, the
 * columns it prints. The functions that change a list take and return a copy. EditeurDeListe draws
 * a header, the width total for columns, one LigneListe per entry and an add button. Each control
 * sends a RetoucheListe through publier_liste, which applies it to the element as it is when the
 * change lands, not to the list that was drawn. So changes made in a row compose on the latest
 * list.
 */
#include "designer/listes.hpp"

#include "designer/apercu_html.hpp"
#include "designer/bouton_icone.hpp"
#include "designer/element.hpp"
#include "render/lines_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <span>
#include <utility>

namespace ormelis::designer {

namespace {

// One option of a select: the value written to the config and the French label shown.
struct Choix {
    std::string_view valeur;
    std::string_view libelle;
};

// Values written to an entry's "align" member.
constexpr std::array<Choix, 3> ALIGNEMENTS{{
    {"left", "Gauche"},
    {"center", "Centre"},
    {"right", "Droite"},
}};

// Values written to "format"; the last three also show a decimals field.
constexpr std::array<Choix, 5> FORMATS{{
    {"auto", "Automatique"},
    {"text", "Texte"},
    {"number", "Nombre"},
    {"currency", "Monnaie"},
    {"percent", "Pourcentage"},
}};

// The label field of the row at that place: the panel shows one list at a time.
std::string id_libelle(std::size_t index) {
    // Example: index 2 gives "ligne-libelle-2". The editor asks for focus on index liste.size(),
    // which is the place a newly added row takes.
    return "ligne-libelle-" + std::to_string(index);
}

// Both column kinds get the "Auto" button and the width total.
bool est_colonnes(GenreListe genre) {
    return genre == GenreListe::Colonnes || genre == GenreListe::ColonnesDonnees;
}

// Both column kinds fall to the default title.
std::string_view titre_de(GenreListe genre) {
    switch (genre) {
    case GenreListe::Lignes:
        return "Lignes";
    case GenreListe::Blocs:
        return "Blocs de signature";
    default:
        return "Colonnes";
    }
}

// The member the row's label field edits, which differs for blocks and data-table columns.
std::string_view membre_libelle(GenreListe genre) {
    switch (genre) {
    case GenreListe::Blocs:
        return "title";
    case GenreListe::ColonnesDonnees:
        return "header";
    default:
        return "label";
    }
}

const json::Value* membre_de(const json::Value& entree, std::string_view nom) {
    return json::member(entree, nom);
}

// A member that is missing or not a string reads as the default; for example a number in "align"
// reads as "left" where that is the default.
std::string texte_de(const json::Value& entree, std::string_view nom, std::string_view defaut) {
    const json::Value* v = membre_de(entree, nom);
    return v && v->is_string() ? v->get<std::string>() : std::string(defaut);
}

// A member that is missing or not a number reads as the default.
double nombre_de(const json::Value& entree, std::string_view nom, double defaut) {
    const json::Value* v = membre_de(entree, nom);
    return v && v->is_number() ? v->get<double>() : defaut;
}

// Marks as selected the option whose value equals courant and sets the same value on the select. A
// value matching no choice leaves no option marked.
ui::Node select_de(std::span<const Choix> choix, const std::string& courant, std::string testid,
                   std::string classes, ui::Handler quand) {
    std::vector<ui::Node> options;
    for (const Choix& c : choix)
        options.push_back(ui::el("option")
                              .attr("value", std::string(c.valeur))
                              .attr("selected", c.valeur == courant)
                              .text(std::string(c.libelle)));
    return ui::el("select")
        .testid(std::move(testid))
        .cls(std::move(classes))
        .attr("value", courant)
        .on("change", std::move(quand))
        .children(std::move(options));
}

} // namespace

// The config member that holds the list; both column kinds share "columns".
std::string_view cle_de_liste(GenreListe genre) {
    switch (genre) {
    case GenreListe::Lignes:
        return "rows";
    case GenreListe::Blocs:
        return "blocks";
    default:
        return "columns";
    }
}

namespace {

// The columns a lines table prints without its own: its kind's visible defaults, their relative
// widths shared out over the element's width to a tenth of a millimetre, what rounding leaves
// over going to the widest, so that they add up to the width.
Liste colonnes_imprimees(const kinds::KnownElement& tableau, double largeur) {
    std::vector<const kinds::LinesTableColumn*> visibles;
    double total = 0;
    for (const kinds::LinesTableColumn& c :
         render::default_lines_table_columns(kinds::kind_index(tableau.kind))) {
        // Only columns explicitly marked visible are kept; an absent flag counts as hidden here.
        if (c.visible != true)
            continue;
        visibles.push_back(&c);
        total += c.width.value_or(0);
    }
    // When the relative widths add up to nothing or the element has no width, the defaults' own
    // widths are kept as they are.
    const bool en_mm = total > 0 && largeur > 0;
    auto dixieme = [](double mm) { return std::round(mm * 10) / 10; };
    std::vector<double> largeurs;
    largeurs.reserve(visibles.size());
    for (const auto* c : visibles)
        largeurs.push_back(en_mm ? dixieme(c->width.value_or(0) * largeur / total)
                                 : c->width.value_or(0));
    if (en_mm && !largeurs.empty()) {
        double somme = 0;
        for (double l : largeurs)
            somme += l;
        // Example: three columns of width 1 over 100 mm give 33.3 each, or 99.9 in all.
        // max_element returns the first of equal widths, so the first column becomes 33.4.
        auto plus_large = std::ranges::max_element(largeurs);
        *plus_large = dixieme(*plus_large + largeur - somme);
    }
    Liste liste;
    for (std::size_t i = 0; i < visibles.size(); ++i) {
        const kinds::LinesTableColumn& c = *visibles[i];
        json::Value entree = json::Value::object();
        // Default columns missing a key, label or alignment get an empty key, an empty label and
        // "left".
        entree["key"] = c.key.value_or("");
        entree["label"] = c.label.value_or("");
        entree["visible"] = true;
        entree["width"] = largeurs[i];
        entree["align"] = c.align.value_or("left");
        liste.push_back(std::move(entree));
    }
    return liste;
}

} // namespace

// A stored array is returned as it is. Only an absent member falls back to the printed columns,
// and only for the Colonnes kind of a lines-table element. A member that is present but not an
// array, and any other case, give an empty list.
Liste liste_affichee(const kinds::TemplateElement& element, GenreListe genre) {
    const std::string_view cle = cle_de_liste(genre);
    auto valeur = lire_config(element, cle);
    if (valeur && valeur->is_array())
        return valeur->get<Liste>();
    const kinds::KnownElement* connu = element.known();
    if (!valeur && genre == GenreListe::Colonnes && connu &&
        kinds::is_lines_table_kind(kinds::kind_index(connu->kind)))
        return colonnes_imprimees(*connu, geometrie_element(element).w);
    return {};
}

bool est_visible(const json::Value& entree) {
    const json::Value* v = membre_de(entree, "visible");
    // Only an explicit boolean false hides an entry; a missing or non-boolean flag counts as
    // visible.
    return !(v && v->is_boolean() && !v->get<bool>());
}

// Hidden entries are skipped, and a width that is missing or not a number counts as 0.
double somme_largeurs(const Liste& liste) {
    double somme = 0;
    for (const json::Value& entree : liste)
        if (est_visible(entree))
            somme += nombre_de(entree, "width", 0);
    return somme;
}

void poser_champ_entree(Liste& liste, std::size_t index, std::string_view membre,
                        std::optional<json::Value> valeur) {
    // An index past the end changes nothing. A non-object entry is first replaced by an empty
    // object, which loses what it held.
    if (index >= liste.size())
        return;
    json::Value& entree = liste[index];
    if (!entree.is_object())
        entree = json::Value::object();
    if (valeur)
        entree[std::string(membre)] = std::move(*valeur);
    else
        entree.erase(std::string(membre));
}

// The by-value form, for use inside a RetoucheListe, where the list arrives and leaves as a copy.
Liste liste_avec_champ(Liste liste, std::size_t index, std::string_view membre,
                       std::optional<json::Value> valeur) {
    poser_champ_entree(liste, index, membre, std::move(valeur));
    return liste;
}

// The new entry goes at the end with its kind's defaults, which is why its label field has the
// index of the list's old size.
Liste ajouter_colonne(Liste liste, GenreListe genre) {
    switch (genre) {
    case GenreListe::Colonnes:
        liste.push_back({{"key", ""},
                         {"label", "Nouvelle colonne"},
                         {"visible", true},
                         {"width", 20.0},
                         {"align", "left"}});
        break;
    case GenreListe::Lignes:
        liste.push_back({{"label", ""}, {"variable", ""}, {"visible", true}});
        break;
    case GenreListe::Blocs:
        liste.push_back({{"title", "Nouveau bloc"}, {"showDate", true}});
        break;
    case GenreListe::ColonnesDonnees:
        liste.push_back({{"header", "Nouvelle colonne"},
                         {"width", 30.0},
                         {"align", "left"},
                         {"cellTemplate", ""}});
        break;
    }
    return liste;
}

// Gives each visible entry the same share of the width, rounded to a tenth; hidden entries keep
// their widths. Example: 100 mm over 3 visible columns gives 33.3 each, totalling 99.9 with no
// remainder moved. With no visible entry, the list is returned unchanged.
Liste repartir_largeurs(Liste liste, double largeur) {
    std::size_t visibles = 0;
    for (const json::Value& entree : liste)
        visibles += est_visible(entree) ? 1 : 0;
    if (visibles == 0)
        return liste;
    const double part = std::round(largeur / static_cast<double>(visibles) * 10) / 10;
    for (std::size_t i = 0; i < liste.size(); ++i)
        if (est_visible(liste[i]))
            poser_champ_entree(liste, i, "width", json::Value(part));
    return liste;
}

// An index past the end leaves the list unchanged.
Liste retirer_entree(Liste liste, std::size_t index) {
    if (index < liste.size())
        liste.erase(liste.begin() + static_cast<std::ptrdiff_t>(index));
    return liste;
}

// Returns nothing when the move cannot happen: an index out of range, the first entry moved up or
// the last moved down. BoutonOrdre relies on this to tell a move that can happen from one that
// cannot.
std::optional<Liste> deplacer_entree(Liste liste, std::size_t index, Sens sens) {
    if (index >= liste.size())
        return std::nullopt;
    if (sens == Sens::Haut) {
        if (index == 0)
            return std::nullopt;
        std::swap(liste[index], liste[index - 1]);
    } else {
        if (index + 1 >= liste.size())
            return std::nullopt;
        std::swap(liste[index], liste[index + 1]);
    }
    return liste;
}

// The stored value is the changed list. For a lines table without its own columns, the first edit
// therefore stores the printed defaults together with the change.
void publier_liste(const RetoucheEdition& retoucher, GenreListe genre, RetoucheListe changement) {
    retoucher(std::string(cle_de_liste(genre)),
              [genre, changement = std::move(changement)](const kinds::TemplateElement& courant) {
                  return json::Value(changement(liste_affichee(courant, genre)));
              });
}

ui::Node EditeurDeListe(ui::Scope&, const ProprietesEditeurListe& p) {
    const std::string cle(cle_de_liste(p.genre));
    // The list and the width are those of the element passed at render; they feed the total and
    // the rows, not the changes.
    const Liste liste = liste_affichee(p.element, p.genre);
    const double largeur = geometrie_element(p.element).w;
    const std::string id = identifiant_element(p.element);
    // Every row change goes through this one callback, so each one reaches publier_liste with this
    // list's kind.
    ui::Callback<RetoucheListe> changer(
        [retoucher = p.retoucher, genre = p.genre](RetoucheListe changement) {
            publier_liste(retoucher, genre, std::move(changement));
        });

    std::vector<ui::Node> enfants;
    auto entete = ui::el("div")
                      .cls("flex items-center justify-between")
                      .child(ui::el("p")
                                 .cls("font-bold text-[10px] text-muted-foreground uppercase "
                                      "tracking-wider")
                                 .text(std::string(titre_de(p.genre))));
    // Only column lists get the "Auto" button next to their title.
    if (est_colonnes(p.genre))
        entete = std::move(entete).child(
            ui::el("button")
                .attr("type", "button")
                .testid("colonnes-auto")
                .cls("font-medium text-[10px] text-primary hover:underline")
                .attr("title", "Répartir équitablement parmi les colonnes visibles")
                .on("click",
                    [retoucher = p.retoucher, genre = p.genre](const ui::Event&) {
                        // The width too as the element then has it.
                        retoucher(std::string(cle_de_liste(genre)),
                                  [genre](const kinds::TemplateElement& courant) {
                                      // Both the list and the width are read from the element as
                                      // it is at the click, not from the values drawn.
                                      return json::Value(
                                          repartir_largeurs(liste_affichee(courant, genre),
                                                            geometrie_element(courant).w));
                                  });
                    })
                .text("Auto"));
    enfants.push_back(std::move(entete));
    if (est_colonnes(p.genre)) {
        const double somme = somme_largeurs(liste);
        // The total counts as right within half a millimetre of the element's width. Example: 99.9
        // mm against 100 mm shows in green with the tick.
        const bool juste = std::abs(somme - largeur) < 0.5;
        enfants.push_back(
            ui::el("p")
                .testid("colonnes-somme")
                .cls(juste ? "text-[10px] text-emerald-600" : "text-[10px] text-amber-600")
                .text(avec_virgule(
                    juste ? fmt::format("Total {:.1f} mm ✓", somme)
                          : fmt::format("Total {:.1f} mm (cible {:.1f} mm)", somme, largeur))));
    }
    // Rows are keyed by position, so a row's key follows its place in the list rather than its
    // content.
    for (std::size_t i = 0; i < liste.size(); ++i)
        enfants.push_back(
            ui::component(LigneListe, ProprietesLigneListe{liste, id, liste[i], i,
                                                           i + 1 == liste.size(), p.genre, changer})
                .key(std::to_string(i)));
    // The new row's label takes the keys that follow, its text selected: typing names the row,
    // and no key presses the button again.
    ui::ListenerOptions vers_la_nouvelle_ligne;
    vers_la_nouvelle_ligne.focus_when_answered = id_libelle(liste.size());
    enfants.push_back(
        ui::el("button")
            .attr("type", "button")
            .testid("liste-ajouter")
            .cls("w-full rounded-md border border-border border-dashed px-2 py-1 "
                 "text-muted-foreground text-xs hover:bg-muted")
            .on(
                "click",
                [genre = p.genre, changer](const ui::Event&) {
                    // The new entry is added to the list as it is when the change lands, not to
                    // the list drawn here.
                    changer([genre](Liste l) { return ajouter_colonne(std::move(l), genre); });
                },
                std::move(vers_la_nouvelle_ligne))
            .text("+ Ajouter"));
    return ui::el("div").cls("space-y-2").testid("editeur-" + cle).children(std::move(enfants));
}

namespace {

// Writes one member of a row's entry (none removes it), at the row's place in the list as the
// list then is.
struct EcritureMembre {
    // The row's place when it was drawn; the write lands at that place in the list as it then is.
    std::size_t index = 0;
    ui::Callback<RetoucheListe> changer;

    void operator()(std::string membre, std::optional<json::Value> valeur) const {
        // The closure holds its own member name and value, so the change can run after this call
        // has returned.
        changer([index = index, membre = std::move(membre), valeur = std::move(valeur)](Liste l) {
            return liste_avec_champ(std::move(l), index, membre, valeur);
        });
    }
};

// A typed number written to the row's member; the emptied field removes it. A text that is not a
// number writes nothing: the field shows the member again once left.
void ecrire_nombre_saisi(const EcritureMembre& ecrire, std::string membre, const ui::Event& e) {
    // An event without a value counts as an emptied field and removes the member.
    const std::string texte = e.value.value_or("");
    if (texte.empty())
        ecrire(std::move(membre), std::nullopt);
    else if (auto n = lire_nombre_saisi(texte))
        ecrire(std::move(membre), json::Value(*n));
}

// --- The row's first line: order, visibility, label, removal ------------------------------------

ui::Node boutons_ordre(const ProprietesLigneListe& p) {
    // Up is disabled on the first row and down on the last one, matching the moves deplacer_entree
    // refuses.
    return ui::el("div")
        .cls("flex flex-col")
        .children(
            ui::component(BoutonOrdre,
                          ProprietesBoutonOrdre{p.liste, "ligne-monter", "Monter", "▲", p.index,
                                                Sens::Haut, p.index == 0, p.changer}),
            ui::component(BoutonOrdre,
                          ProprietesBoutonOrdre{p.liste, "ligne-descendre", "Descendre", "▼",
                                                p.index, Sens::Bas, p.derniere, p.changer}));
}

ui::Node case_visible(const json::Value& e, const EcritureMembre& ecrire) {
    return ui::el("input")
        .attr("type", "checkbox")
        .testid("ligne-visible")
        .cls("size-3.5 accent-primary")
        .attr("checked", est_visible(e))
        .on("change", [ecrire](const ui::Event& ev) {
            // Unchecking writes an explicit false, since only that hides the entry; checking
            // writes true rather than removing the member.
            ecrire("visible", json::Value(ev.checked.value_or(false)));
        });
}

ui::Node champ_libelle(const json::Value& e, GenreListe genre, const EcritureMembre& ecrire) {
    const std::string libelle_membre(membre_libelle(genre));
    // The id comes from the row's place, so the focus asked for by the add button finds the new
    // row's field.
    return ui::el("input")
        .attr("type", "text")
        .id(id_libelle(ecrire.index))
        .testid("ligne-libelle")
        .cls("h-6 flex-1 rounded border border-border bg-background px-1.5 text-[11px]")
        .attr("value", texte_de(e, libelle_membre, ""))
        .on("input", [ecrire, libelle_membre](const ui::Event& ev) {
            // Each keystroke writes the whole text of the field to the kind's label member.
            ecrire(libelle_membre, json::Value(ev.value.value_or("")));
        });
}

ui::Node bouton_retirer(const ProprietesLigneListe& p) {
    return ui::el("button")
        .attr("type", "button")
        .testid("ligne-retirer")
        .cls("rounded px-1 text-[11px] text-destructive hover:bg-destructive/10")
        .attr("aria-label", "Retirer")
        .on("click",
            [index = p.index, changer = p.changer](const ui::Event&) {
                // Removes whatever entry sits at this place when the change lands.
                changer([index](Liste l) { return retirer_entree(std::move(l), index); });
            })
        .text("✕");
}

ui::Node premiere_ligne(const ProprietesLigneListe& p, const EcritureMembre& ecrire) {
    std::vector<ui::Node> rangee;
    rangee.push_back(boutons_ordre(p));
    // Only lines-table columns and information rows get a visibility box; signature blocks and
    // data-table columns have none.
    if (p.genre == GenreListe::Colonnes || p.genre == GenreListe::Lignes)
        rangee.push_back(case_visible(p.entree, ecrire));
    rangee.push_back(champ_libelle(p.entree, p.genre, ecrire));
    rangee.push_back(bouton_retirer(p));
    return ui::el("div").cls("flex items-center gap-1.5").children(std::move(rangee));
}

// --- The controls the columns share ---------------------------------------------------------

ui::Node champ_largeur(const json::Value& e, const EcritureMembre& ecrire) {
    return ui::el("input")
        // Read here whatever the machine's language, as the position fields are.
        .attr("type", "text")
        .attr("inputmode", "decimal")
        .testid("ligne-largeur")
        .cls("h-6 w-16 rounded border border-border bg-background px-1.5 text-[11px]")
        .attr("step", "0.5")
        .attr("min", "0")
        .attr("value", nombre_affiche(nombre_de(e, "width", 0)))
        .on("input", [ecrire](const ui::Event& ev) { ecrire_nombre_saisi(ecrire, "width", ev); });
}

ui::Node unite_mm() {
    return ui::el("span").cls("text-[10px] text-muted-foreground").text("mm");
}

ui::Node select_alignement(const json::Value& e, const EcritureMembre& ecrire,
                           std::string classes) {
    // An entry without an alignment shows "left".
    return select_de(
        ALIGNEMENTS, texte_de(e, "align", "left"), "ligne-alignement", std::move(classes),
        [ecrire](const ui::Event& ev) { ecrire("align", json::Value(ev.value.value_or(""))); });
}

// --- What each kind of list shows below the first line ---------------------------------------

// A lines table's column: width and alignment on one line, then the format with the decimals of
// a numeric format on their own: side by side the four would leave the format's choices too
// little room to be read whole in the panel's width.
ui::Node details_colonne(const json::Value& e, const EcritureMembre& ecrire) {
    // A missing format shows as "auto", and with it no decimals field.
    const std::string format = texte_de(e, "format", "auto");
    std::vector<ui::Node> ligne_format;
    ligne_format.push_back(select_de(
        FORMATS, format, "ligne-format",
        "h-6 min-w-0 flex-1 rounded border border-border bg-background px-1 text-[11px]",
        [ecrire](const ui::Event& ev) { ecrire("format", json::Value(ev.value.value_or(""))); }));
    // The decimals field appears only for the three numeric formats and shows 2 when the member is
    // missing.
    if (format == "currency" || format == "percent" || format == "number")
        ligne_format.push_back(
            ui::el("input")
                .attr("type", "text")
                .attr("inputmode", "decimal")
                .testid("ligne-decimales")
                .cls("h-6 w-12 rounded border border-border bg-background px-1.5 text-[11px]")
                .attr("min", "0")
                .attr("max", "4")
                .attr("step", "1")
                .attr("value", nombre_affiche(nombre_de(e, "decimals", 2)))
                .on("input", [ecrire](const ui::Event& ev) {
                    ecrire_nombre_saisi(ecrire, "decimals", ev);
                }));
    // Two lines: width, unit and alignment, then the format with its decimals.
    return ui::fragment(
        {ui::el("div")
             .cls("flex items-center gap-1.5 pl-6")
             .children(champ_largeur(e, ecrire), unite_mm(),
                       select_alignement(e, ecrire,
                                         "h-6 min-w-0 flex-1 rounded border border-border "
                                         "bg-background px-1 text-[11px]")),
         ui::el("div").cls("flex items-center gap-1.5 pl-6").children(std::move(ligne_format))});
}

// A row of the document information: the variable it shows.
ui::Node details_ligne_info(const json::Value& e, const EcritureMembre& ecrire) {
    return ui::el("div").cls("pl-6").child(
        ui::el("input")
            .attr("type", "text")
            .testid("ligne-variable")
            .cls("h-6 w-full rounded border border-border bg-background px-1.5 font-mono "
                 "text-[10px]")
            .attr("placeholder", "variable (ex. document.number)")
            .attr("value", texte_de(e, "variable", ""))
            .on("input", [ecrire](const ui::Event& ev) {
                // The variable is written as typed, with an empty field writing an empty string
                // rather than removing the member.
                ecrire("variable", json::Value(ev.value.value_or("")));
            }));
}

// A signature block: whether it shows the date.
ui::Node details_bloc(const json::Value& e, const EcritureMembre& ecrire) {
    const json::Value* date = membre_de(e, "showDate");
    return ui::el("label")
        .cls("flex cursor-pointer items-center gap-2 pl-6 text-[11px]")
        .children(ui::el("input")
                      .attr("type", "checkbox")
                      .testid("ligne-date")
                      .cls("size-3.5 accent-primary")
                      .attr("checked", date && date->is_boolean() && date->get<bool>())
                      .on("change",
                          [ecrire](const ui::Event& ev) {
                              ecrire("showDate", json::Value(ev.checked.value_or(false)));
                          }),
                  ui::text("Afficher la date"));
}

// A data table's column: width and alignment, then its cell template, shown and not edited here.
void ajouter_details_colonne_donnees(std::vector<ui::Node>& enfants, const ProprietesLigneListe& p,
                                     const EcritureMembre& ecrire) {
    const json::Value& e = p.entree;
    enfants.push_back(ui::el("div")
                          .cls("flex items-center gap-1.5 pl-6")
                          .children(champ_largeur(e, ecrire), unite_mm(),
                                    select_alignement(e, ecrire,
                                                      "h-6 flex-1 rounded border border-border "
                                                      "bg-background px-1 text-[11px]")));
    // The preview of the cell template; when it is empty, a placeholder is shown instead.
    const std::string apercu = apercu_html(texte_de(e, "cellTemplate", ""));
    auto bouton =
        ui::el("button")
            .attr("type", "button")
            .testid("ligne-gabarit")
            .attr("data-champ",
                  repere_champ(p.id_element, fmt::format("columns.{}.cellTemplate", p.index)))
            .cls("ml-6 w-[calc(100%-1.5rem)] rounded border border-border bg-background "
                 "px-1.5 py-1 text-left text-[11px] hover:bg-muted")
            .attr("disabled", true);
    bouton = apercu.empty()
                 ? std::move(bouton).child(
                       ui::el("span").cls("text-muted-foreground").text("Contenu de cellule…"))
                 : std::move(bouton).text(apercu);
    enfants.push_back(std::move(bouton));
}

} // namespace

ui::Node LigneListe(ui::Scope&, const ProprietesLigneListe& p) {
    // One writer per row, bound to the row's place and the list's callback.
    const EcritureMembre ecrire{p.index, p.changer};
    std::vector<ui::Node> enfants;
    enfants.push_back(premiere_ligne(p, ecrire));
    switch (p.genre) {
    case GenreListe::Colonnes:
        enfants.push_back(details_colonne(p.entree, ecrire));
        break;
    case GenreListe::Lignes:
        enfants.push_back(details_ligne_info(p.entree, ecrire));
        break;
    case GenreListe::Blocs:
        enfants.push_back(details_bloc(p.entree, ecrire));
        break;
    case GenreListe::ColonnesDonnees:
        ajouter_details_colonne_donnees(enfants, p, ecrire);
        break;
    }
    return ui::el("div")
        .testid("liste-ligne")
        .cls("space-y-1 rounded-md border border-border p-1.5")
        .children(std::move(enfants));
}

// The move is tested first against the list as drawn, then applied to the list as it then is.
ui::Node BoutonOrdre(ui::Scope&, const ProprietesBoutonOrdre& p) {
    return bouton_icone(
               p.testid,
               "text-[8px] text-muted-foreground hover:text-foreground disabled:opacity-30",
               p.libelle, p.symbole, p.desactive)
        .on("click", [liste = p.liste, index = p.index, sens = p.sens,
                      changer = p.changer](const ui::Event&) {
            // A move the list as drawn does not allow sends nothing; one the newer list no
            // longer allows leaves it as it is.
            if (!deplacer_entree(liste, index, sens))
                return;
            changer([index, sens](Liste l) {
                auto deplacee = deplacer_entree(l, index, sens);
                // If the newer list no longer allows the move, it comes back as it was.
                return deplacee ? std::move(*deplacee) : std::move(l);
            });
        });
}

} // namespace ormelis::designer
