/*
 * The element panel's form: it picks the schema fields of one section, hides those whose show_if
 * condition fails, and renders one control per field kind. The path runs ChampsDuSchema, then
 * Champ for each row, then Controle, which dispatches on the field's variant to a per-kind
 * builder, with ChampVariables for variable mappings. Controls write back through two callbacks.
 * envoyer takes a key and a finished value, or nullopt to remove the key. retoucher takes a key
 * and a function of the element as it is when the edit lands. Number helpers print without
 * exponent, display with a comma, and read typed text with either separator.
 */
#include "designer/editeurs.hpp"

#include "designer/apercu_html.hpp"
#include "text/unicode.hpp"

#include "json/number_text.hpp"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

namespace ormelis::designer {

// A null result marks a group heading; every other variant carries a base, and callers use the
// null to tell headings from real fields.
const BaseChamp* base_du_champ(const FieldSpec& spec) {
    return std::visit(
        [](const auto& v) -> const BaseChamp* {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, FieldSpec::Group>)
                return nullptr;
            else
                return &v.base;
        },
        spec.variante);
}

// The returned reference points into spec, so it is valid only as long as that FieldSpec lives.
const std::string& cle(const FieldSpec& spec) {
    return std::visit(
        [](const auto& v) -> const std::string& {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, FieldSpec::Group>)
                return v.key;
            else
                return v.base.key;
        },
        spec.variante);
}

// Groups and fields each carry a resolved section, so both kinds can be filtered by the same test.
Rubrique categorie(const FieldSpec& spec) {
    return std::visit(
        [](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, FieldSpec::Group>)
                return v.resolved_section;
            else
                return v.base.resolved_section;
        },
        spec.variante);
}

// Keeps the schema's order. A field is kept when its own section matches. A group heading is kept
// only if some field after it, up to the next heading, matches. For example, [G, a(S1), b(S2), H,
// c(S2)] gives G, b, H, c for S2, and G, a for S1. The pointers refer into champs and must not
// outlive it or a change to it.
std::vector<const FieldSpec*> champs_de_categorie(const std::vector<FieldSpec>& champs,
                                                  Rubrique rubrique) {
    std::vector<const FieldSpec*> retenus;
    for (auto it = champs.begin(); it != champs.end(); ++it) {
        if (base_du_champ(*it)) {
            if (categorie(*it) == rubrique)
                retenus.push_back(&*it);
            continue;
        }
        // The scan stops at the next heading, because base_du_champ returns null for it, so each
        // heading only looks at its own fields.
        for (auto suite = std::next(it); suite != champs.end() && base_du_champ(*suite); ++suite)
            if (categorie(*suite) == rubrique) {
                retenus.push_back(&*it);
                break;
            }
    }
    return retenus;
}

namespace {

// JSON equality that tells the kinds of number apart, as the schema's conditions are written.
bool egal_strict(const json::Value& a, const json::Value& b) {
    // Checked at every level, so 1 and 1.0 differ, and so do [1] and [1.0], even though library
    // equality would call them equal.
    if (a.is_number_float() != b.is_number_float())
        return false;
    // Arrays must match element by element in order.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!egal_strict(a[i], b[i]))
                return false;
        return true;
    }
    // Equal sizes plus every key of a found in b with an equal value means both objects hold the
    // same keys.
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto autre = b.find(it.key());
            if (autre == b.end() || !egal_strict(*it, *autre))
                return false;
        }
        return true;
    }
    // Only scalars, or values of different kinds, reach this; for numbers both are now integers or
    // both floats.
    return a == b;
}

} // namespace

// No condition, or a group heading, means always shown. An absent key follows match_undefined,
// which defaults to hidden. Otherwise the stored value must equal the condition strictly, so a
// condition on 1 does not match a stored 1.0.
bool filtre_show_if(const FieldSpec& spec, const kinds::TemplateElement& element) {
    const BaseChamp* base = base_du_champ(spec);
    if (!base || !base->show_if)
        return true;
    auto valeur = lire_config(element, base->show_if->key);
    if (!valeur)
        return base->show_if->match_undefined.value_or(false);
    return egal_strict(*valeur, base->show_if->equals);
}

// Works on a copy and returns it. A missing or non-object mapping starts as an empty object. A
// variable not yet listed is first added as visible, so {} with "total" and visible false gives
// {"total":{"visible":false}}. A nullopt argument leaves that part untouched. An empty label
// erases "label" so the default shows again. An entry that is not an object is returned unchanged.
json::Value poser_variable(const std::optional<json::Value>& correspondances,
                           std::string_view variable, std::optional<bool> visible,
                           std::optional<std::string> libelle) {
    json::Value copie =
        correspondances && correspondances->is_object() ? *correspondances : json::Value::object();
    const std::string nom(variable);
    if (!copie.contains(nom))
        copie[nom] = json::Value{{"visible", true}};
    json::Value& entree = copie[nom];
    if (entree.is_object()) {
        if (visible)
            entree["visible"] = *visible;
        if (libelle) {
            if (libelle->empty())
                entree.erase("label");
            else
                entree["label"] = std::move(*libelle);
        }
    }
    return copie;
}

// Decides whether an option's text is stored as a number or a string. Text that does not parse as
// a number stays a string. Otherwise the stored value's kind wins: a stored 3 makes "12" become
// 12.0, and a stored "3" keeps "12" a string. With nothing stored, the text is tried on a
// throwaway copy; if poser_config accepts it, it is a string, else a number.
json::Value valeur_choisie(const kinds::TemplateElement& element, std::string_view cle,
                           const std::string& choisi) {
    const auto nombre = lire_nombre(choisi);
    if (!nombre)
        return json::Value(choisi);
    const auto stocke = lire_config(element, cle);
    if (stocke && stocke->is_number())
        return json::Value(*nombre);
    if (stocke && stocke->is_string())
        return json::Value(choisi);
    kinds::TemplateElement essai = element;
    if (poser_config(essai, cle, json::Value(choisi)))
        return json::Value(choisi);
    return json::Value(*nombre);
}

// For example, id "abc" and path "x.y" give "abc::x.y".
std::string repere_champ(std::string_view id, std::string_view chemin) {
    std::string repere(id);
    repere += "::";
    repere += chemin;
    return repere;
}

// Plain decimal text with no exponent, built from the shortest digits that read back as the same
// double. Non-finite values give an empty text. Both zeros give "0". Examples: 0.05 (digits "5",
// exponent -2, entiers -1) gives "0.05"; 1200 (digits "12", exponent 3, entiers 4) gives "1200";
// 12.5 (digits "125", exponent 1, entiers 2) gives "12.5".
std::string nombre_court(double valeur) {
    if (!std::isfinite(valeur))
        return {};
    if (valeur == 0)
        return "0";
    const json::ShortestDigits d = json::shortest_digits(valeur);
    std::string texte = d.negative ? "-" : "";
    const int chiffres = static_cast<int>(d.digits.size());
    const int entiers = d.exponent + 1; // digits before the point
    // The first digit falls after the point, so -entiers zeros are placed between "0." and the
    // digits.
    if (entiers <= 0) {
        texte += "0.";
        texte.append(static_cast<std::size_t>(-entiers), '0');
        texte += d.digits;
    } else if (entiers >= chiffres) {
        texte += d.digits;
        texte.append(static_cast<std::size_t>(entiers - chiffres), '0');
    } else {
        texte += d.digits.substr(0, static_cast<std::size_t>(entiers));
        texte += '.';
        texte += d.digits.substr(static_cast<std::size_t>(entiers));
    }
    return texte;
}

// Every point becomes a comma; nombre_affiche applies this to nombre_court's output for the French
// display.
std::string avec_virgule(std::string texte) {
    std::ranges::replace(texte, '.', ',');
    return texte;
}

std::string nombre_affiche(double valeur) {
    return avec_virgule(nombre_court(valeur));
}

// The whole text must parse. Empty text, trailing characters and out-of-range values are refused.
// "inf" and "nan" parse but are then refused by the isfinite test. from_chars takes no leading '+'
// or white space. Option values are read with this too, so they must use a point.
std::optional<double> lire_nombre(std::string_view texte) {
    if (texte.empty())
        return std::nullopt;
    double valeur = 0;
    const char* fin = texte.data() + texte.size();
    auto [ptr, ec] = std::from_chars(texte.data(), fin, valeur);
    if (ec != std::errc{} || ptr != fin || !std::isfinite(valeur))
        return std::nullopt;
    return valeur;
}

// Reads what a user types. Surrounding white space is trimmed. It allows digits, a single comma or
// point, and a minus only as the first character, and needs at least one digit. So "12,5" and
// "12.5" both give 12.5, while "1,2,3", "-", "1e3" and "1 000" give nullopt.
std::optional<double> lire_nombre_saisi(std::string_view texte) {
    // A copied number may bring white space along (a no-break space, say).
    texte = text::trim_white_space(texte);
    // The same text with a point for its separator, checked character by character: from_chars
    // alone would also take an exponent, "inf" or "nan".
    std::string ecrit;
    ecrit.reserve(texte.size());
    bool separateur = false;
    bool chiffre = false;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c >= '0' && c <= '9') {
            chiffre = true;
            ecrit += c;
        } else if ((c == ',' || c == '.') && !separateur) {
            separateur = true;
            ecrit += '.';
        } else if (c == '-' && i == 0) {
            ecrit += c;
        } else {
            return std::nullopt;
        }
    }
    if (!chiffre)
        return std::nullopt;
    const auto n = lire_nombre(ecrit);
    if (!n)
        return std::nullopt;
    // Adding 0.0 turns -0.0 into +0.0, so a typed "-0" stores 0.
    return *n + 0.0; // -0 is 0
}

} // namespace ormelis::designer

namespace ormelis::designer {

namespace {

// Shared by the text input and the select, so both have the same height and border.
constexpr std::string_view CLASSE_SAISIE =
    "h-7 w-full rounded-md border border-border bg-background px-2 text-xs";

// The text of a JSON number for a form attribute: an integer as written, a double in its JSON
// text (the schema's bounds keep the kind they were given in).
std::string texte_json(const std::optional<json::Value>& v) {
    // An absent bound gives an empty attribute. A float goes through double_text and an integer
    // through dump, so 5 stays "5" and 0.5 stays a float's text.
    if (!v)
        return {};
    if (v->is_number_float())
        return json::double_text(v->get<double>());
    return v->dump();
}

// The option a select shows: the stored text, or for a stored number the option that reads as
// that same number (a choice "12" is stored as 12.0, whose text matches no option).
std::string choix_courant(const kinds::TemplateElement& element, const std::string& cle_champ,
                          const std::vector<SelectOption>& options) {
    // Only a stored number is matched against the options by value: a stored 12.0 selects the
    // option "12". With no match, or for any other stored value, the stored text is used as is.
    auto valeur = lire_config(element, cle_champ);
    if (valeur && valeur->is_number()) {
        const double n = valeur->get<double>();
        for (const SelectOption& o : options)
            if (auto lu = lire_nombre(o.value); lu && *lu == n)
                return o.value;
    }
    return lire_config_texte(element, cle_champ);
}

// The selected mark is an exact text comparison with courant, which choix_courant has already
// fitted to an option's text when it could.
ui::Node options_de(const std::vector<SelectOption>& options, const std::string& courant) {
    std::vector<ui::Node> noeuds;
    noeuds.reserve(options.size());
    for (const SelectOption& o : options)
        noeuds.push_back(ui::el("option")
                             .attr("value", o.value)
                             .attr("selected", o.value == courant)
                             .text(o.label));
    return ui::fragment(std::move(noeuds));
}

} // namespace

// Row keys are made unique by adding apostrophes, so three fields keyed "size" get "size", "size'"
// and "size''". Without this they would share one UI key. Hidden fields are skipped before this,
// so they take no suffix.
ui::Node ChampsDuSchema(ui::Scope&, const ProprietesChamps& p) {
    std::vector<ui::Node> champs;
    std::set<std::string> vues;
    for (const FieldSpec* spec : champs_de_categorie(p.champs, p.rubrique)) {
        if (!filtre_show_if(*spec, p.element))
            continue;
        // Two fields sharing a key still need keys of their own.
        std::string cle_rangee = cle(*spec);
        while (!vues.insert(cle_rangee).second)
            cle_rangee += '\'';
        champs.push_back(
            ui::component(Champ, ProprietesChamp{*spec, p.element, p.envoyer, p.retoucher})
                .key(std::move(cle_rangee)));
    }
    return ui::el("div").cls("space-y-2.5").children(std::move(champs));
}

// A heading renders only its label. Other fields get the id "champ-"+key, shared by the label's
// for and the control. A switch puts its label and checkbox on one line; other kinds put the label
// above the control, with any help text last.
ui::Node Champ(ui::Scope&, const ProprietesChamp& p) {
    const BaseChamp* base = base_du_champ(p.spec);
    if (!base)
        return ui::el("div")
            .cls("pt-1 font-semibold text-[11px] text-muted-foreground uppercase tracking-wide")
            .text(std::get<FieldSpec::Group>(p.spec.variante).label);
    const std::string id = "champ-" + base->key;
    auto libelle = ui::el("label").cls("text-xs").attr("for", id).text(base->label);
    auto controle =
        ui::component(Controle, ProprietesControle{p.spec, id, p.element, p.envoyer, p.retoucher});
    std::vector<ui::Node> enfants;
    if (std::holds_alternative<FieldSpec::Switch>(p.spec.variante)) {
        enfants.push_back(ui::el("div")
                              .cls("flex items-center justify-between gap-3")
                              .children(std::move(libelle), std::move(controle)));
    } else {
        enfants.push_back(ui::el("div").cls("").child(std::move(libelle)));
        enfants.push_back(std::move(controle));
    }
    if (base->help)
        enfants.push_back(ui::el("p").cls("text-[10px] text-muted-foreground").text(*base->help));
    return ui::el("div").cls("space-y-1").children(std::move(enfants));
}

namespace {

// --- One control per kind of field, each writing the field's key ------------------------------

ui::Node case_a_cocher(const FieldSpec::Switch& v, const ProprietesControle& p) {
    // An event without a checked state sends false.
    const std::string& k = v.base.key;
    return ui::el("input")
        .attr("type", "checkbox")
        .id(p.id)
        .testid(p.id)
        .cls("size-3.5 accent-primary")
        .attr("checked", lire_config_booleen(p.element, k))
        .on("change", [envoyer = p.envoyer, k](const ui::Event& ev) {
            envoyer(k, json::Value(ev.checked.value_or(false)));
        });
}

// An emptied text removes the key.
ui::Node champ_texte(const FieldSpec::Text& v, const ProprietesControle& p) {
    // Each keystroke sends the whole text, and clearing the field removes the key rather than
    // storing "".
    const std::string& k = v.base.key;
    return ui::el("input")
        .attr("type", "text")
        .id(p.id)
        .testid(p.id)
        .cls(std::string(CLASSE_SAISIE))
        .attr("placeholder", v.placeholder.value_or(""))
        .attr("value", lire_config_texte(p.element, k))
        .on("input", [envoyer = p.envoyer, k](const ui::Event& ev) {
            const std::string texte = ev.value.value_or("");
            if (texte.empty())
                envoyer(k, std::nullopt);
            else
                envoyer(k, json::Value(texte));
        });
}

// The colour picker, then the stored digits; the colour is stored without its "#".
ui::Node champ_couleur(const FieldSpec::Color& v, const ProprietesControle& p) {
    // Nothing stored shows black in the picker, and the span beside it stays empty.
    const std::string& k = v.base.key;
    const std::string stocke = lire_config_texte(p.element, k);
    return ui::el("div")
        .cls("flex items-center gap-2")
        .children(ui::el("input")
                      .attr("type", "color")
                      .id(p.id)
                      .testid(p.id)
                      .cls("h-7 w-10 rounded border border-border bg-background")
                      .attr("value", stocke.empty() ? "#000000" : "#" + stocke)
                      .on("input",
                          [envoyer = p.envoyer, k](const ui::Event& ev) {
                              // All leading '#' characters are stripped, so "#ff8800" is stored as
                              // "ff8800". A text made only of '#' becomes empty.
                              std::string couleur = ev.value.value_or("");
                              couleur.erase(0, couleur.find_first_not_of('#') == std::string::npos
                                                   ? couleur.size()
                                                   : couleur.find_first_not_of('#'));
                              envoyer(k, json::Value(couleur));
                          }),
                  ui::el("span").cls("font-mono text-[10px] text-muted-foreground").text(stocke));
}

// The value chosen is made from the element as it is when the change lands (valeur_choisie).
ui::Node liste_deroulante(const FieldSpec::Select& v, const ProprietesControle& p) {
    // Goes through retoucher, not envoyer, so valeur_choisie judges the number or string kind
    // against the element at the moment the change lands.
    const std::string& k = v.base.key;
    const std::string courant = choix_courant(p.element, k, v.options);
    return ui::el("select")
        .id(p.id)
        .testid(p.id)
        .cls(std::string(CLASSE_SAISIE))
        .attr("value", courant)
        .on("change",
            [retoucher = p.retoucher, k](const ui::Event& ev) {
                retoucher(
                    k, [k, choisi = ev.value.value_or("")](const kinds::TemplateElement& tel_quel) {
                        return valeur_choisie(tel_quel, k, choisi);
                    });
            })
        .child(options_de(v.options, courant));
}

// Nothing stored ticks the first option.
ui::Node boutons_radio(const FieldSpec::Radio& v, const ProprietesControle& p) {
    // All radios of one field share the name p.id, so the browser keeps one ticked. Each radio
    // sends its option's text as a string, whatever kind was stored before.
    const std::string& k = v.base.key;
    std::string courant = lire_config_texte(p.element, k);
    if (courant.empty() && !v.options.empty())
        courant = v.options.front().value;
    std::vector<ui::Node> boutons;
    boutons.reserve(v.options.size());
    for (const SelectOption& o : v.options)
        boutons.push_back(
            ui::el("label")
                .cls("flex cursor-pointer items-center gap-2 text-xs")
                .children(ui::el("input")
                              .attr("type", "radio")
                              .cls("accent-primary")
                              .attr("name", p.id)
                              .attr("value", o.value)
                              .attr("checked", o.value == courant)
                              .on("change",
                                  [envoyer = p.envoyer, k, valeur = o.value](const ui::Event&) {
                                      envoyer(k, json::Value(valeur));
                                  }),
                          ui::text(o.label)));
    return ui::el("div").cls("space-y-1").testid(p.id).children(std::move(boutons));
}

// The field with the schema's bounds and step, its unit over its right end. An emptied field
// removes the key; a text that is not a number sends nothing, and the field shows the stored value
// again once left.
ui::Node champ_nombre(const FieldSpec::Number& v, const ProprietesControle& p) {
    // A stored number is shown with a comma, such as 12,5. A stored value of any other kind shows
    // an empty field. The step defaults to "1" when the schema gives none.
    const std::string& k = v.base.key;
    auto stocke = lire_config(p.element, k);
    const std::string valeur =
        stocke && stocke->is_number() ? nombre_affiche(stocke->get<double>()) : std::string();
    auto champ = ui::el("input")
                     .attr("type", "text")
                     .attr("inputmode", "decimal")
                     .id(p.id)
                     .testid(p.id)
                     .cls("h-7 w-full rounded-md border border-border bg-background px-2 pr-10 "
                          "text-xs")
                     .attr("min", texte_json(v.min))
                     .attr("max", texte_json(v.max))
                     .attr("step", v.step ? texte_json(v.step) : "1")
                     .attr("value", valeur)
                     .on("input", [envoyer = p.envoyer, k](const ui::Event& ev) {
                         // Empty text removes the key. Text that lire_nombre_saisi refuses, such
                         // as "12," mid-typing with a second comma, sends nothing and leaves the
                         // stored value as it was.
                         const std::string texte = ev.value.value_or("");
                         if (texte.empty())
                             envoyer(k, std::nullopt);
                         else if (auto n = lire_nombre_saisi(texte))
                             envoyer(k, json::Value(*n));
                     });
    auto racine = ui::el("div").cls("relative").child(std::move(champ));
    if (v.suffix && !v.suffix->empty())
        racine = std::move(racine).child(
            ui::el("span")
                .cls("pointer-events-none absolute inset-y-0 right-2 flex items-center "
                     "text-[10px] text-muted-foreground")
                .text(*v.suffix));
    return racine;
}

// The mapping editor is its own component; it gets retoucher because every row is rebuilt from the
// element's current mapping.
ui::Node champ_variables(const FieldSpec::VariableMapping& v, const ProprietesControle& p) {
    return ui::component(ChampVariables,
                         ProprietesVariables{v.base.key, v.variables, p.element, p.retoucher});
}

} // namespace

// The same visit order as the FieldSpec kinds. A group heading gets an empty node, although Champ
// already returns before reaching this for headings.
ui::Node Controle(ui::Scope&, const ProprietesControle& p) {
    return std::visit(
        [&](const auto& v) -> ui::Node {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, FieldSpec::Switch>)
                return case_a_cocher(v, p);
            else if constexpr (std::is_same_v<V, FieldSpec::Text>)
                return champ_texte(v, p);
            else if constexpr (std::is_same_v<V, FieldSpec::Color>)
                return champ_couleur(v, p);
            else if constexpr (std::is_same_v<V, FieldSpec::Select>)
                return liste_deroulante(v, p);
            else if constexpr (std::is_same_v<V, FieldSpec::Radio>)
                return boutons_radio(v, p);
            else if constexpr (std::is_same_v<V, FieldSpec::Number>)
                return champ_nombre(v, p);
            else if constexpr (std::is_same_v<V, FieldSpec::VariableMapping>)
                return champ_variables(v, p);
            else
                return ui::Node(); // a group heading: no control
        },
        p.spec.variante);
}

namespace {

// The element's mapping; one that is not an object counts as none.
std::optional<json::Value> correspondances_de(const kinds::TemplateElement& element,
                                              std::string_view cle) {
    // Anything stored under the key that is not an object, such as a string or an array, is
    // treated as no mapping.
    if (auto lue = lire_config(element, cle); lue && lue->is_object())
        return lue;
    return std::nullopt;
}

// One variable's row changed in the mapping the element holds when the edit lands.
void envoyer_variable(const RetoucheEdition& retoucher, const std::string& cle, std::string nom,
                      std::optional<bool> visible, std::optional<std::string> libelle) {
    // The captures are copies, so the edit can run after this render's values are gone. It
    // rebuilds from the mapping of the element it is given, not the one this render read.
    retoucher(cle, [cle, nom = std::move(nom), visible,
                    libelle = std::move(libelle)](const kinds::TemplateElement& courant) {
        return poser_variable(correspondances_de(courant, cle), nom, visible, libelle);
    });
}

// A variable's key, which may break where a word of it starts ("directPayments", "Breakdown"):
// a long key wraps in its column rather than running under its label's field.
std::vector<ui::Node> cle_en_mots(std::string_view cle) {
    // A break goes before an upper-case letter that follows a lower-case letter or a digit:
    // "directPayments" gives "direct", a wbr, then "Payments". Runs of capitals such as "ABC" are
    // not split, and a leading capital is never split off because i starts at 1.
    std::vector<ui::Node> morceaux;
    std::size_t debut = 0;
    const auto minuscule = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    for (std::size_t i = 1; i < cle.size(); ++i) {
        if (cle[i] >= 'A' && cle[i] <= 'Z' && minuscule(cle[i - 1])) {
            morceaux.push_back(ui::text(std::string(cle.substr(debut, i - debut))));
            morceaux.push_back(ui::el("wbr"));
            debut = i;
        }
    }
    morceaux.push_back(ui::text(std::string(cle.substr(debut))));
    return morceaux;
}

} // namespace

// Each declared variable gets one row, defaulting to visible with an empty label when the mapping
// has no object entry for it or has wrong-typed members. The reset button is disabled when the
// mapping is missing or empty, and it writes an empty object, so every variable falls back to its
// defaults.
ui::Node ChampVariables(ui::Scope&, const ProprietesVariables& p) {
    const std::optional<json::Value> correspondances = correspondances_de(p.element, p.cle);
    const bool vide = !correspondances || correspondances->empty();
    std::vector<ui::Node> enfants;
    enfants.push_back(
        ui::el("div")
            .cls("flex justify-end")
            .child(ui::el("button")
                       .attr("type", "button")
                       .testid("variables-reset")
                       .cls("text-[10px] text-muted-foreground underline-offset-2 hover:underline "
                            "disabled:cursor-not-allowed disabled:opacity-40 disabled:no-underline")
                       .attr("disabled", vide)
                       .on("click",
                           [retoucher = p.retoucher, k = p.cle](const ui::Event&) {
                               retoucher(k, [](const kinds::TemplateElement&) {
                                   return json::Value::object();
                               });
                           })
                       .text("Réinitialiser aux défauts")));
    for (const VariableSpec& variable : p.variables) {
        bool visible = true;
        std::string libelle;
        if (correspondances)
            if (const json::Value* entree = json::member(*correspondances, variable.key);
                entree && entree->is_object()) {
                if (const json::Value* v = json::member(*entree, "visible"); v && v->is_boolean())
                    visible = v->get<bool>();
                if (const json::Value* l = json::member(*entree, "label"); l && l->is_string())
                    libelle = l->get<std::string>();
            }
        enfants.push_back(
            ui::el("div")
                .key(variable.key)
                .cls("flex items-center gap-2")
                .children(ui::el("input")
                              .attr("type", "checkbox")
                              .testid("variable-" + variable.key)
                              .cls("size-3.5 accent-primary")
                              .attr("checked", visible)
                              .on("change",
                                  [retoucher = p.retoucher, k = p.cle,
                                   nom = variable.key](const ui::Event& ev) {
                                      // The checkbox sends visibility only; the label is left as
                                      // stored.
                                      envoyer_variable(retoucher, k, nom,
                                                       ev.checked.value_or(false), std::nullopt);
                                  }),
                          ui::el("span")
                              .cls("w-24 shrink-0 font-mono text-[10px] text-muted-foreground "
                                   "wrap-anywhere")
                              .attr("title", variable.help_text.value_or(""))
                              .children(cle_en_mots(variable.key)),
                          ui::el("input")
                              .attr("type", "text")
                              .testid("variable-label-" + variable.key)
                              // min-w-0: a field's own width (its size of 20 characters)
                              // would stop it short of shrinking into the row.
                              .cls("h-6 min-w-0 flex-1 rounded border border-border bg-background "
                                   "px-1.5 text-[11px]")
                              .attr("placeholder", variable.default_label.empty()
                                                       ? std::string("Sans préfixe")
                                                       : variable.default_label)
                              .attr("disabled", !visible)
                              .attr("value", libelle)
                              .on("input", [retoucher = p.retoucher, k = p.cle,
                                            nom = variable.key](const ui::Event& ev) {
                                  // The label field sends its text only. An emptied field erases
                                  // "label" through poser_variable, so the placeholder's default
                                  // label applies again.
                                  envoyer_variable(retoucher, k, nom, std::nullopt,
                                                   ev.value.value_or(""));
                              })));
    }
    return ui::el("div")
        .cls("space-y-1.5 rounded-md border border-border p-2")
        .testid("champ-" + p.cle)
        .children(std::move(enfants));
}

// A standalone checkbox that sends p.cle with a boolean, false when the event has no checked
// state.
ui::Node Bascule(ui::Scope&, const ProprietesBascule& p) {
    return ui::el("label")
        .cls("flex cursor-pointer items-center gap-2 text-xs")
        .children(ui::el("input")
                      .attr("type", "checkbox")
                      .testid("bascule-" + p.cle)
                      .cls("size-3.5 accent-primary")
                      .attr("checked", p.coche)
                      .on("change",
                          [envoyer = p.envoyer, k = p.cle](const ui::Event& ev) {
                              envoyer(k, json::Value(ev.checked.value_or(false)));
                          }),
                  ui::el("span").text(p.libelle));
}

// Read-only here: the stored text goes through apercu_html, and an empty preview shows "Aucun
// contenu" instead of a blank box.
ui::Node ChampRiche(ui::Scope&, const ProprietesRiche& p) {
    const std::string apercu = apercu_html(lire_config_texte(p.element, p.cle));
    auto cadre =
        ui::el("div")
            .testid("champ-riche")
            .cls(
                "w-full rounded-md border border-border bg-muted/40 px-2 py-1.5 text-left text-xs");
    cadre = apercu.empty() ? std::move(cadre).child(
                                 ui::el("span").cls("text-muted-foreground").text("Aucun contenu"))
                           : std::move(cadre).text(apercu);
    return ui::el("div")
        .cls("space-y-1")
        .children(ui::el("label").cls("text-xs").text(p.libelle), std::move(cadre));
}

} // namespace ormelis::designer
