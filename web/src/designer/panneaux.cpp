/*
 * Builds the side panel for the selected element: a header with its title and kind, then position,
 * content, formatting and behaviour blocks, and a delete button. Field edits go out as one config
 * key and a JSON value through the panel's `envoyer`, while the list editor and the schema fields
 * also get `retoucher`. Which content blocks appear depends on the element's form schema, looked
 * up by type name, and on its kind through est_tableau and champ_contenu. When the workbench state
 * is in the context, Control+Z and Control+Y in the panel run the workbench's undo and redo
 * instead of the browser's.
 */
#include "designer/panneaux.hpp"

#include "designer/element.hpp"
#include "designer/etat.hpp"
#include "designer/feuille.hpp"
#include "designer/historique.hpp"
#include "designer/libelles.hpp"
#include "render/overflow.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace ormelis::designer {

// Order matters: BlocPositionnement pairs entry i with {x, y, w, h} of the element's geometry.
// Bounds are in millimetres, and width and height cannot go below their minimums.
const ChampPosition CHAMPS_POSITION[4] = {
    {"x", "X (mm)", 0, LARGEUR_PAGE_MM},
    {"y", "Y (mm)", 0, HAUTEUR_PAGE_MM},
    {"w", "Largeur (mm)", LARGEUR_MIN_MM, LARGEUR_PAGE_MM},
    {"h", "Hauteur (mm)", HAUTEUR_MIN_MM, HAUTEUR_PAGE_MM},
};

namespace {

// One option of the overflow select: the value sent under "overflow", and the text shown.
struct ChoixDebordement {
    std::string_view valeur;
    std::string_view texte;
};

// The select's option order. Values are compared with the string from debordement_affiche, which
// has no "grow": a Grow strategy is shown under "split".
constexpr std::array<ChoixDebordement, 4> DEBORDEMENTS{{
    {"split", "Recommencer en page suivante"},
    {"carry", "Déplacer tout l'élément en page suivante"},
    {"clip", "Tronquer le contenu"},
    {"shrink", "Réduire les polices pour rester dans le cadre"},
}};

// A boolean toggle of the behaviour block: its config key, its label, and whether only lines-table
// kinds get it.
struct Bascule3 {
    std::string_view cle;
    std::string_view libelle;
    bool tableaux_seuls;
};

// Only "fillPageHeight" is limited to lines tables; the other two are shown for every element.
constexpr std::array<Bascule3, 3> BASCULES{{
    {"fillPageHeight", "Pleine page (étend le cadre jusqu'au bas)", true},
    {"pinToBottom", "Collé en bas de page", false},
    {"reserveBelowTable", "Réserver la place (sous le tableau, dernière page)", false},
}};

// Class of the panel's small explanatory notes, both the schema's description and the placeholder
// for a kind with no form.
constexpr std::string_view CLASSE_NOTE = "text-[11px] text-muted-foreground leading-relaxed";

// Wraps the children in a Bloc component under a titled heading.
ui::Node bloc(std::string titre, std::vector<ui::Node> enfants) {
    return ui::component(Bloc, ProprietesBloc{std::move(titre), std::move(enfants)});
}

// Under the header's title, what kind the element is: for a kind the program does not know, its
// own name (nothing else tells what it is); for a known kind its French label, when the form's
// title does not already say it. The kinds' names are the model's, never shown for themselves.
ui::Node sous_titre_du_genre(std::string_view genre, std::string_view titre) {
    std::string texte;
    if (const auto detail = detail_du_type(genre))
        texte = "Type propre au foyer : " + std::string(*detail);
    else if (libelle_du_type(genre) != titre)
        texte = std::string(libelle_du_type(genre));
    // A known kind whose label already equals the title gets an empty fragment, not an empty
    // paragraph.
    if (texte.empty())
        return ui::fragment({});
    return ui::el("p")
        .testid("panneau-genre")
        .cls("text-[10px] text-muted-foreground")
        .text(std::move(texte));
}

// Control+Z and Control+Y (or Control+Shift+Z) in the panel are the workbench's undo and redo, as
// on the canvas: every edit made here is one of its steps, and the browser's own undo of a field
// whose text the program rewrites would only make one more. A panel shown outside the workbench
// leaves them to the browser. A step undone or redone clears the selection, and the panel goes
// with the field that had the focus: the canvas takes it then, so that the next presses go on
// undoing there (a press that undoes nothing leaves the focus in its field).
void touche_panneau(const std::optional<EtatEtabli>& etat, const ui::Event& e) {
    // Without workbench state, or without Control or Meta held, the event is left alone.
    if (!etat || (!e.ctrl && !e.meta))
        return;
    // Shift with the modifier always means redo, so Control+Shift+Z redoes like Control+Y. Any
    // other key reaching here with the modifier undoes.
    const bool retablir = e.key == "y" || e.key == "Y" || e.shift;
    if (retablir)
        bouton_retablir(etat->modele, etat->historique, etat->selection);
    else
        bouton_annuler(etat->modele, etat->historique, etat->selection);
}

// Both cases of z and y are listed, since Shift or Caps Lock changes the reported key. Their
// default is prevented so the browser's field undo never runs. The canvas block takes a lost focus
// only inside the workbench.
ui::ListenerOptions touches_du_panneau(bool dans_l_etabli) {
    ui::ListenerOptions o;
    for (const char* lettre : {"z", "Z", "y", "Y"})
        o.key_rules.push_back(
            {lettre, ui::KeyRule::Held::ControlOrMeta, ui::KeyRule::Default::Prevent});
    if (dans_l_etabli)
        o.focus_if_lost = std::string(ID_BLOC_CANVAS);
    return o;
}

} // namespace

// The list editor's shape for a kind. Lines-table kinds and RevisionSummaryTable edit columns,
// DocumentInfo edits rows, Signatures edits blocks, and DataTable edits data columns. Any other
// kind gets nothing, and so no list editor.
std::optional<GenreListe> est_tableau(kinds::KindIndex genre) {
    using enum kinds::KindIndex;
    if (kinds::is_lines_table_kind(genre) || genre == RevisionSummaryTable)
        return GenreListe::Colonnes;
    if (genre == DocumentInfo)
        return GenreListe::Lignes;
    if (genre == Signatures)
        return GenreListe::Blocs;
    if (genre == DataTable)
        return GenreListe::ColonnesDonnees;
    return std::nullopt;
}

// Only Text gets the rich editor, bound to its "html" config key.
std::optional<ChampContenu> champ_contenu(kinds::KindIndex genre) {
    if (genre == kinds::KindIndex::Text)
        return ChampContenu{"html", "Contenu"};
    return std::nullopt;
}

// Used while typing: a number outside [min, max] is not sent, so a partly typed value such as one
// digit of a width under its minimum leaves the element as it is.
std::optional<double> saisir_position(const ChampPosition& champ, std::string_view texte) {
    auto n = lire_nombre_saisi(texte);
    if (!n || *n < champ.min || *n > champ.max)
        return std::nullopt;
    return n;
}

// Used when the field is committed: an out-of-range number is sent clamped. For example, a width
// above the page width is sent as the page width. Unreadable text sends nothing.
std::optional<double> valider_position(const ChampPosition& champ, std::string_view texte) {
    auto n = lire_nombre_saisi(texte);
    if (!n)
        return std::nullopt;
    return std::clamp(*n, champ.min, champ.max);
}

std::string debordement_affiche(const kinds::TemplateElement& element) {
    // A setting counts only when it is a string. Any other JSON type reads as absent.
    auto texte = [&](std::string_view cle) -> std::optional<std::string> {
        auto v = lire_config(element, cle);
        if (v && v->is_string())
            return v->get<std::string>();
        return std::nullopt;
    };
    // Absent unless the setting is a real boolean, so a string "true" is ignored.
    std::optional<bool> vers_suivante;
    if (auto v = lire_config(element, "overflowToNextPage"); v && v->is_boolean())
        vers_suivante = v->get<bool>();
    // A raw element (one whose settings did not read) still takes its type's default.
    const auto* connu = element.known();
    // A known element gives its kind directly. A raw one is looked up by its type name, which may
    // find no kind at all.
    const std::optional<kinds::KindIndex> genre =
        connu != nullptr ? kinds::kind_index(connu->kind)
                         : kinds::kind_of_tag(kinds::element_type_name(element));
    const auto mode = texte("heightMode");
    // A name the renderer does not know is drawn with the kind's default: shown as such.
    auto strategie = render::overflow_strategy(genre, texte("overflow"), mode, vers_suivante);
    const render::OverflowStrategy s =
        strategie ? *strategie : render::default_overflow_strategy(genre, mode, vers_suivante);
    // Grow has no option of its own in the select and is shown as "split".
    if (s == render::OverflowStrategy::Grow)
        return "split";
    return std::string(render::overflow_strategy_name(s));
}

// The select's value goes out as a string under "overflow". An event without a value sends an
// empty string.
void choisir_debordement(const EnvoiEdition& envoyer, std::string valeur) {
    envoyer("overflow", json::Value(std::move(valeur)));
}

// The title heading comes first, then the children in the given order.
ui::Node Bloc(ui::Scope&, const ProprietesBloc& p) {
    std::vector<ui::Node> enfants;
    enfants.push_back(
        ui::el("h3")
            .cls("font-semibold text-[11px] text-muted-foreground uppercase tracking-wide")
            .text(p.titre));
    for (const ui::Node& n : p.enfants)
        enfants.push_back(n);
    return ui::el("section")
        .cls("space-y-2 border-border border-b px-3 py-3")
        .children(std::move(enfants));
}

ui::Node BlocPositionnement(ui::Scope&, const ProprietesBlocElement& p) {
    const Geometrie g = geometrie_element(p.element);
    const double valeurs[4] = {g.x, g.y, g.w, g.h};
    std::vector<ui::Node> cellules;
    // The handlers capture `champ` by reference into CHAMPS_POSITION, a table with static storage,
    // and capture the key and `envoyer` by value.
    for (std::size_t i = 0; i < 4; ++i) {
        const ChampPosition& champ = CHAMPS_POSITION[i];
        const std::string cle_champ(champ.cle);
        cellules.push_back(ui::el("div").children(
            ui::el("label")
                .cls("text-muted-foreground text-xs")
                .attr("for", "pos-" + cle_champ)
                .text(std::string(champ.libelle)),
            ui::el("input")
                .id("pos-" + cle_champ)
                .testid("position-" + cle_champ)
                // Read here, not by the browser: a number field reads "12,5" by the machine's
                // language, as 125 in English.
                .attr("type", "text")
                .attr("inputmode", "decimal")
                .cls("h-7 w-full rounded-md border border-border bg-background px-2 text-xs")
                .attr("step", "1")
                .attr("min", nombre_court(champ.min))
                .attr("max", nombre_court(champ.max))
                .attr("value", nombre_affiche(valeurs[i]))
                .on("input",
                    [&champ, envoyer = p.envoyer, cle_champ](const ui::Event& e) {
                        // Each keystroke sends only an in-range number. The commit on "change"
                        // then clamps whatever is left.
                        if (auto n = saisir_position(champ, e.value.value_or("")))
                            envoyer(cle_champ, json::Value(*n));
                    })
                .on("change", [&champ, envoyer = p.envoyer, cle_champ](const ui::Event& e) {
                    if (auto n = valider_position(champ, e.value.value_or("")))
                        envoyer(cle_champ, json::Value(*n));
                })));
    }
    return ui::el("div").cls("grid grid-cols-2 gap-2").children(std::move(cellules));
}

ui::Node BlocComportement(ui::Scope&, const ProprietesBlocElement& p) {
    // The option whose value equals this string is marked selected, and it is also set as the
    // select's value.
    const std::string courant = debordement_affiche(p.element);
    std::vector<ui::Node> options;
    options.reserve(DEBORDEMENTS.size());
    for (const ChoixDebordement& c : DEBORDEMENTS)
        options.push_back(ui::el("option")
                              .attr("value", std::string(c.valeur))
                              .attr("selected", c.valeur == courant)
                              .text(std::string(c.texte)));
    std::vector<ui::Node> enfants;
    enfants.push_back(ui::el("label")
                          .cls("text-muted-foreground text-xs")
                          .attr("for", "comportement-overflow")
                          .text("Si le contenu déborde en bas de page"));
    enfants.push_back(
        ui::el("select")
            .id("comportement-overflow")
            .testid("comportement-overflow")
            .cls("h-7 w-full rounded-md border border-border bg-background px-2 text-xs")
            .attr("value", courant)
            .on("change",
                [envoyer = p.envoyer](const ui::Event& e) {
                    choisir_debordement(envoyer, e.value.value_or(""));
                })
            .children(std::move(options)));
    enfants.push_back(ui::el("p")
                          .cls("text-[10px] text-muted-foreground")
                          .text("« Recommencer » répartit le contenu sur plusieurs pages ; "
                                "« Déplacer » bascule l'élément entier ; « Réduire » diminue la "
                                "police pour tenir dans le cadre."));
    const auto genre = genre_element(p.element);
    // An element whose kind is unknown counts as not a table, so "fillPageHeight" is hidden for
    // it.
    const bool tableau = genre && kinds::is_lines_table_kind(*genre);
    for (const Bascule3& b : BASCULES) {
        if (b.tableaux_seuls && !tableau)
            continue;
        // Keyed by setting name, so each toggle keeps its identity whether or not "fillPageHeight"
        // precedes it.
        enfants.push_back(
            ui::component(Bascule,
                          ProprietesBascule{std::string(b.cle), std::string(b.libelle), p.envoyer,
                                            lire_config_booleen(p.element, b.cle)})
                .key(std::string(b.cle)));
    }
    return ui::el("div").cls("space-y-2").children(std::move(enfants));
}

ui::Node PanneauElement(ui::Scope& s, const ProprietesPanneau& p) {
    // Present only when the panel is rendered inside the workbench. It enables the undo and redo
    // keys.
    auto etat = ui::try_use_context<EtatEtabli>(s);
    const std::string genre(kinds::element_type_name(p.element));
    const auto forme = p.schemas.schemas.find(genre);
    // Null when no form schema is declared for the element's type name.
    const ElementConfigSchema* schema = forme == p.schemas.schemas.end() ? nullptr : &forme->second;
    const auto genre_connu = genre_element(p.element);
    const auto liste = genre_connu ? est_tableau(*genre_connu) : std::nullopt;
    const ProprietesBlocElement du_bloc{p.element, p.envoyer};

    // The schema's title when there is a form, otherwise the kind's French label. The subtitle is
    // then compared with this title.
    const std::string titre = schema ? schema->title : std::string(libelle_du_type(genre));
    std::vector<ui::Node> enfants;
    enfants.push_back(
        ui::el("header")
            .cls("flex items-start justify-between gap-2 border-border border-b px-3 py-2")
            .children(ui::el("div").children(ui::el("h2").cls("font-medium text-sm").text(titre),
                                             sous_titre_du_genre(genre, titre)),
                      ui::el("button")
                          .attr("type", "button")
                          .testid("panneau-fermer")
                          .cls("rounded px-2 py-1 text-muted-foreground text-xs hover:bg-muted")
                          .attr("aria-label", "Fermer le panneau")
                          .on("click", [fermer = p.fermer](const ui::Event&) { fermer(); })
                          .text("✕")));
    enfants.push_back(bloc("Positionnement", {ui::component(BlocPositionnement, du_bloc)}));
    if (schema) {
        // A category's block is added only when the schema has fields of that category. The
        // description is shown only inside the content block.
        if (!champs_de_categorie(schema->fields, Rubrique::Contenu).empty()) {
            std::vector<ui::Node> contenu;
            if (schema->description)
                contenu.push_back(
                    ui::el("p").cls(std::string(CLASSE_NOTE)).text(*schema->description));
            contenu.push_back(
                ui::component(ChampsDuSchema, ProprietesChamps{schema->fields, p.element, p.envoyer,
                                                               p.retoucher, Rubrique::Contenu}));
            enfants.push_back(bloc("Contenu", std::move(contenu)));
        }
        if (!champs_de_categorie(schema->fields, Rubrique::Formatage).empty())
            enfants.push_back(bloc(
                "Formatage", {ui::component(ChampsDuSchema,
                                            ProprietesChamps{schema->fields, p.element, p.envoyer,
                                                             p.retoucher, Rubrique::Formatage})}));
    } else if (!liste) {
        enfants.push_back(
            bloc("Contenu",
                 {ui::el("p")
                      .cls(std::string(CLASSE_NOTE))
                      .text("Ce type n'a pas encore de formulaire déclaré — ses champs restent "
                            "intacts.")}));
    }
    // The rich text and list blocks are added in addition to the schema's blocks, each also titled
    // "Contenu", after the schema's content and formatting blocks.
    if (auto contenu = genre_connu ? champ_contenu(*genre_connu) : std::nullopt)
        enfants.push_back(
            bloc("Contenu",
                 {ui::component(ChampRiche, ProprietesRiche{p.element, std::string(contenu->cle),
                                                            std::string(contenu->libelle)})}));
    if (liste)
        enfants.push_back(
            bloc("Contenu", {ui::component(EditeurDeListe, ProprietesEditeurListe{p.element, *liste,
                                                                                  p.retoucher})}));
    enfants.push_back(bloc("Comportement", {ui::component(BlocComportement, du_bloc)}));
    enfants.push_back(
        ui::el("div")
            .cls("border-border border-t p-3")
            .child(ui::el("button")
                       .attr("type", "button")
                       .testid("panneau-supprimer")
                       .cls("w-full rounded-md border border-destructive/40 px-2 py-1.5 "
                            "text-destructive text-xs hover:bg-destructive/10")
                       .on("click", [supprimer = p.supprimer](const ui::Event&) { supprimer(); })
                       .text("Supprimer l'élément")));
    // Read before `etat` is moved into the key handler; after the move it could no longer be
    // checked.
    const bool dans_l_etabli = etat.has_value();
    auto sur_touche = [etat = std::move(etat)](const ui::Event& e) { touche_panneau(etat, e); };
    return ui::el("aside")
        .cls("flex w-80 shrink-0 flex-col overflow-y-auto border-border border-l bg-background")
        .testid("panneau-element")
        .attr("aria-label", "Propriétés de l'élément")
        .on("keydown", std::move(sur_touche), touches_du_panneau(dans_l_etabli))
        .children(std::move(enfants));
}

} // namespace ormelis::designer
