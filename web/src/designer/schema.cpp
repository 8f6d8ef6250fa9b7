/*
 * Reads and writes the designer's three content files through the common JSON record mapping. Each
 * record type gets a static description of its keys and a Codec that reads through lire_fiche, so
 * an error is tagged with the innermost record it arose in. FieldSpec is an internally tagged
 * variant: its "type" key is found first, on a copy of the reader or on a parsed tree when the
 * source cannot be copied, and then the matching alternative is read with its own description. A
 * group heading may also come as a four-item array. Catalogue templates reuse the template model's
 * descriptions with the readers of their nested lists swapped, so faults inside a theme, page or
 * element name that record.
 */
#include "designer/schema.hpp"

#include "try.hpp"

#include "json/reader.hpp"
#include "json/value_source.hpp"
#include <fmt/format.h>
#include <utility>

namespace ormelis::designer {

namespace {

using json::field;
using json::FieldDesc;
using json::flatten;
using json::RecordDesc;

// Block names indexed by Rubrique's value: "content" is Contenu (0) and "format" is Formatage (1).
// Both reading and writing rely on this order.
constexpr std::string_view RUBRIQUES[] = {"content", "format"};

// The bounds of a number field: any JSON number, kept in the kind it was written in.
template <auto Membre>
json::Result<void> lire_nombre(json::Source& s, void* fiche) {
    // Membre points to one optional<json::Value> member of FieldSpec::Number, and fiche is the
    // Number being filled.
    auto& cible = static_cast<FieldSpec::Number*>(fiche)->*Membre;
    const json::Token jeton = TRY(s.peek());
    // An explicit null clears the bound rather than storing a null Value.
    if (jeton == json::Token::Null) {
        cible.reset();
        return s.read_null();
    }
    if (jeton != json::Token::Number)
        return std::unexpected(s.fail_invalid_type("a number"));
    // The number is stored as a json::Value, not converted to a fixed C++ numeric type.
    cible = TRY(s.read_number()).to_value();
    return {};
}

// The usual field description for Membre with only its reader replaced by lire_nombre; the key and
// the writer stay those of field<>.
template <auto Membre>
constexpr FieldDesc nombre(std::string_view cle) {
    FieldDesc f = field<Membre>(cle);
    f.read = &lire_nombre<Membre>;
    return f;
}

// Each fiche_* builds its description once as a function-local constant and hands out a reference
// to it. ArrayForm::Yes lets the common reader also accept these records in its array form.
const RecordDesc& fiche_show_if() {
    static constexpr FieldDesc champs[] = {
        field<&ShowIf::key>("key"),
        field<&ShowIf::equals>("equals"),
        field<&ShowIf::match_undefined>("matchUndefined"),
    };
    static constexpr RecordDesc desc{"ShowIf", champs, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& fiche_select_option() {
    static constexpr FieldDesc champs[] = {
        field<&SelectOption::value>("value"),
        field<&SelectOption::label>("label"),
    };
    static constexpr RecordDesc desc{"SelectOption", champs, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& fiche_variable_spec() {
    static constexpr FieldDesc champs[] = {
        field<&VariableSpec::key>("key"),
        field<&VariableSpec::default_label>("defaultLabel"),
        field<&VariableSpec::help_text>("helpText"),
    };
    static constexpr RecordDesc desc{"VariableSpec", champs, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& fiche_element_config_schema() {
    static constexpr FieldDesc champs[] = {
        field<&ElementConfigSchema::title>("title"),
        field<&ElementConfigSchema::description>("description"),
        field<&ElementConfigSchema::fields>("fields"),
    };
    static constexpr RecordDesc desc{"ElementConfigSchema", champs, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& fiche_variable_catalogues() {
    static constexpr FieldDesc champs[] = {
        field<&VariableCatalogues::company_info>("companyInfo"),
        field<&VariableCatalogues::client_info>("clientInfo"),
        field<&VariableCatalogues::site_info>("siteInfo"),
        field<&VariableCatalogues::totals>("totals"),
    };
    static constexpr RecordDesc desc{"VariableCatalogues", champs, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& fiche_config_schemas() {
    static constexpr FieldDesc champs[] = {
        field<&ConfigSchemas::schemas>("schemas"),
        field<&ConfigSchemas::variables>("variables"),
    };
    static constexpr RecordDesc desc{"ConfigSchemas", champs, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& fiche_element_defaults() {
    static constexpr FieldDesc champs[] = {
        field<&ElementDefaults::defaults>("defaults"),
        field<&ElementDefaults::categories>("categories"),
    };
    static constexpr RecordDesc desc{"ElementDefaults", champs, json::ArrayForm::Yes};
    return desc;
}

// Declared ahead because the catalogue description below points at it, while its definition needs
// fiche_modele, which is defined further down.
json::Result<void> lire_modeles(json::Source& s, void* fiche);

// The single field keeps its key and writer but is read by lire_modeles, so each template is named
// in its own errors rather than as CatalogueTemplates.
const RecordDesc& fiche_catalogue_templates() {
    static constexpr FieldDesc champs[] = {
        [] {
            FieldDesc f = field<&CatalogueTemplates::templates>("templates");
            f.read = &lire_modeles;
            return f;
        }(),
    };
    static constexpr RecordDesc desc{"CatalogueTemplates", champs, json::ArrayForm::Yes};
    return desc;
}

// The descriptions of the eight variants, in the variant's order. Field specs are objects only,
// so their descriptions have no array form; the tag is not one of their fields and is skipped.
template <class T>
const RecordDesc& fiche_variante();

// Each expansion defines the description of one alternative. S is the alternative type for the
// field list to use, and NOM is the record name that errors carry.
#define ORMELIS_VARIANTE(T, NOM, ...)                                                              \
    template <>                                                                                    \
    const RecordDesc& fiche_variante<FieldSpec::T>() {                                             \
        using S = FieldSpec::T;                                                                    \
        static constexpr FieldDesc champs[] = {__VA_ARGS__};                                       \
        static constexpr RecordDesc desc{NOM, champs, json::ArrayForm::No};                        \
        return desc;                                                                               \
    }

// flatten puts BaseChamp's keys among the variant's own, so "key", "label" and the rest sit beside
// "placeholder" in one object. Group has no base and lists its three keys itself.
ORMELIS_VARIANTE(Switch, "FieldSpec::Switch", flatten<&S::base>())
ORMELIS_VARIANTE(Text, "FieldSpec::Text", flatten<&S::base>(),
                 field<&S::placeholder>("placeholder"))
ORMELIS_VARIANTE(Color, "FieldSpec::Color", flatten<&S::base>())
ORMELIS_VARIANTE(Select, "FieldSpec::Select", flatten<&S::base>(), field<&S::options>("options"))
ORMELIS_VARIANTE(Radio, "FieldSpec::Radio", flatten<&S::base>(), field<&S::options>("options"))
ORMELIS_VARIANTE(Number, "FieldSpec::Number", flatten<&S::base>(), nombre<&S::min>("min"),
                 nombre<&S::max>("max"), nombre<&S::step>("step"), field<&S::suffix>("suffix"))
ORMELIS_VARIANTE(VariableMapping, "FieldSpec::VariableMapping", flatten<&S::base>(),
                 field<&S::variables>("variables"))
ORMELIS_VARIANTE(Group, "FieldSpec::Group", field<&S::key>("key"), field<&S::label>("label"),
                 field<&S::resolved_section>("resolvedSection"))

#undef ORMELIS_VARIANTE

// Whether the error already says which record it concerns. The common reader leaves a missing
// or repeated key, a value of the wrong type and an array form that is too long without it; an
// error about a whole record of the wrong type ("expected struct …") names that record.
bool deja_nomme(const json::Error& erreur) {
    switch (erreur.kind) {
    case json::ErrorKind::MissingField:
    case json::ErrorKind::DuplicateField:
        // A missing or repeated key message ends with the key in backticks until nommer appends "
        // in Record". After that it no longer ends with a backtick and is left alone.
        return !erreur.message.ends_with('`');
    case json::ErrorKind::InvalidType:
    case json::ErrorKind::InvalidValue: {
        // What was found may hold any text; what was expected is the reader's own wording.
        const auto attendu = erreur.message.rfind(", expected ");
        // Without an expected part there is nowhere to place a name, so the message counts as
        // finished.
        if (attendu == std::string::npos)
            return true;
        const std::string_view texte = std::string_view(erreur.message).substr(attendu);
        // Only the tail after the last ", expected " is searched, so text quoted from the document
        // cannot pass for a name. For example, "…, expected a string" still needs a name, while
        // "…, expected a string in ShowIf" or "…, expected struct ShowIf" is kept.
        return texte.find(" struct ") != std::string_view::npos ||
               texte.find(" enum ") != std::string_view::npos ||
               texte.find(" in ") != std::string_view::npos;
    }
    default:
        return true;
    }
}

// The innermost record names itself; the records around it then find the error already named
// and leave it alone.
json::Error nommer(json::Error erreur, std::string_view fiche) {
    // Appends once per error: "missing field `label`" raised inside a SelectOption within a Select
    // becomes "missing field `label` in SelectOption", and the Select level then finds it already
    // named.
    if (!deja_nomme(erreur))
        erreur.message += fmt::format(" in {}", fiche);
    return erreur;
}

// The record form also rewrites the generic too-long-array error of the common reader.
json::Error nommer(json::Error erreur, const RecordDesc& desc) {
    constexpr std::string_view trop_long = "fewer elements in array";
    if (erreur.kind == json::ErrorKind::InvalidLength && erreur.message.ends_with(trop_long)) {
        erreur.message.resize(erreur.message.size() - trop_long.size());
        // Swaps the generic tail for the record's size. A ShowIf given as an array with too many
        // items ends "struct ShowIf with 3 elements" instead of "fewer elements in array", and
        // that wording is not touched again.
        erreur.message += fmt::format("struct {} with {} elements", desc.name, desc.fields.size());
        return erreur;
    }
    return nommer(std::move(erreur), desc.name);
}

// The same naming for any Result, used where a value is read by a Codec rather than by a record
// description.
template <class T>
json::Result<T> nomme(json::Result<T> lu, std::string_view fiche) {
    if (!lu)
        return std::unexpected(nommer(std::move(lu).error(), fiche));
    return lu;
}

// Every record read in this file passes through here, so the innermost record names the error and
// the outer ones pass it on unchanged.
json::Result<void> lire_fiche(json::Source& s, const RecordDesc& desc, void* sortie) {
    auto lu = json::read_record(s, desc, sortie);
    if (!lu)
        return std::unexpected(nommer(std::move(lu).error(), desc));
    return {};
}

// ---- The catalogue's templates ----
// Read with the model's own descriptions, each record through lire_fiche, so that a fault in a
// template, its theme, one of its pages or elements is named after it and not after the
// catalogue around them.

template <class T, class Lire>
json::Result<void> lire_liste(json::Source& s, std::vector<T>& sortie, Lire lire) {
    // Any non-array token fails here, before the output is touched.
    TRY(s.begin_array());
    // The list replaces rather than appends. If a later item fails, the items read before it stay
    // in sortie.
    sortie.clear();
    while (TRY(s.next_item())) {
        // Each item starts from a default value, so nothing carries over from the previous item,
        // and only a fully read item is pushed.
        T valeur{};
        TRY(lire(s, valeur));
        sortie.push_back(std::move(valeur));
    }
    return {};
}

using LecteurDeChamp = json::Result<void> (*)(json::Source&, void*);

// A copy of a record's description with the readers of some of its fields replaced.
RecordDesc fiche_avec(const RecordDesc& modele, std::vector<FieldDesc>& champs,
                      std::initializer_list<std::pair<std::string_view, LecteurDeChamp>> lecteurs) {
    // The fields are copied into the caller's champs, and the returned description takes its field
    // list from that vector. The callers keep champs static beside the static description built
    // from it.
    champs.assign(modele.fields.begin(), modele.fields.end());
    // A key in lecteurs that the model lacks changes nothing and raises no error. Every other
    // field keeps the model's reader.
    for (FieldDesc& f : champs)
        for (const auto& [cle, lecteur] : lecteurs)
            if (f.key == cle)
                f.read = lecteur;
    // The name and array form come from the model; only the field list is swapped.
    RecordDesc desc = modele;
    desc.fields = champs;
    return desc;
}

// Elements are read with their own Codec, and a fault in one is named "TemplateElement" through
// nomme unless it already names a record.
json::Result<void> lire_elements(json::Source& s, void* fiche) {
    return lire_liste(s, static_cast<kinds::PageEntree*>(fiche)->elements,
                      [](json::Source& source, kinds::TemplateElement& element) {
                          return nomme(json::Codec<kinds::TemplateElement>::read(source, element),
                                       "TemplateElement");
                      });
}

const RecordDesc& fiche_page() {
    static std::vector<FieldDesc> champs;
    static const RecordDesc desc =
        fiche_avec(kinds::PageEntree::json_record(), champs, {{"elements", &lire_elements}});
    return desc;
}

// themeConfig is optional: null clears it, and anything else is read as a ThemeConfig record named
// after that record.
json::Result<void> lire_theme(json::Source& s, void* fiche) {
    auto& theme = static_cast<kinds::TemplateEntree*>(fiche)->theme_config;
    if (TRY(s.peek()) == json::Token::Null) {
        theme.reset();
        return s.read_null();
    }
    // The optional is filled before reading so the record is written in place. If the read fails,
    // the optional stays engaged.
    theme.emplace();
    return lire_fiche(s, kinds::ThemeConfig::json_record(), &*theme);
}

json::Result<void> lire_pages(json::Source& s, void* fiche) {
    return lire_liste(s, static_cast<kinds::TemplateEntree*>(fiche)->pages,
                      [](json::Source& source, kinds::PageEntree& page) {
                          return lire_fiche(source, fiche_page(), &page);
                      });
}

const RecordDesc& fiche_modele() {
    static std::vector<FieldDesc> champs;
    static const RecordDesc desc =
        fiche_avec(kinds::TemplateEntree::json_record(), champs,
                   {{"themeConfig", &lire_theme}, {"pages", &lire_pages}});
    return desc;
}

json::Result<void> lire_modeles(json::Source& s, void* fiche) {
    return lire_liste(s, static_cast<CatalogueTemplates*>(fiche)->templates,
                      [](json::Source& source, kinds::TemplateEntree& modele) {
                          return lire_fiche(source, fiche_modele(), &modele);
                      });
}

// The variant a tag names; a tag that names none is reported at its first character.
json::Result<std::size_t> lire_etiquette(json::Source& s) {
    // A tag of any other JSON type is reported as an invalid type, already named FieldSpec.
    if (TRY(s.peek()) != json::Token::String)
        return std::unexpected(nommer(s.fail_invalid_type("variant identifier"), "FieldSpec"));
    // Taken before the string is consumed, so an unknown tag points at its first character rather
    // than past it.
    const json::Source::Place debut = s.place();
    const std::string etiquette = TRY(s.read_string());
    // The index found is the alternative's index because TYPES_DE_CHAMP lists the tags in the
    // variant's order. It is therefore always in range for the dispatch table.
    for (std::size_t i = 0; i < std::size(TYPES_DE_CHAMP); ++i)
        if (TYPES_DE_CHAMP[i] == etiquette)
            return i;
    return std::unexpected(s.locate_at(json::unknown_variant(etiquette, TYPES_DE_CHAMP), debut));
}

// Finds the tag of a field spec by walking a copy of the reader over the object, so that the
// variant is then read from the original with the true positions of its faults.
template <class Lecteur>
json::Result<std::size_t> etiquette_devant(Lecteur copie) {
    // copie is taken by value, so everything consumed here is consumed from the copy. The caller's
    // reader still stands at the opening brace.
    TRY(copie.begin_object());
    std::optional<std::size_t> trouvee;
    json::Source::Place fin = 0;
    for (;;) {
        // The closing brace once no key comes: where a missing tag is reported.
        fin = copie.place();
        auto cle = TRY(copie.next_key());
        if (!cle)
            break;
        // Other keys are skipped whole, so the tag may come after them: {"key":"k","type":"text"}
        // yields index 1.
        if (*cle != "type") {
            TRY(copie.skip());
            continue;
        }
        // Named at the repeated tag's value, which comes next.
        if (trouvee)
            return std::unexpected(
                copie.locate(nommer(json::duplicate_field("type"), "FieldSpec")));
        // lire_etiquette refuses a tag that is not a string or not one of the eight.
        trouvee = TRY(lire_etiquette(copie));
    }
    // A missing tag is reported at fin, the place where the object closes.
    if (!trouvee)
        return std::unexpected(
            copie.locate_at(nommer(json::missing_field("type"), "FieldSpec"), fin));
    return *trouvee;
}

template <std::size_t I>
json::Result<void> lire_variante(json::Source& s, FieldSpec& sortie) {
    using T = std::variant_alternative_t<I, decltype(FieldSpec::variante)>;
    // The alternative is read into a fresh value and moved in only on success, so a failed read
    // leaves sortie's earlier alternative in place.
    T valeur{};
    TRY(lire_fiche(s, fiche_variante<T>(), &valeur));
    sortie.variante.emplace<I>(std::move(valeur));
    return {};
}

template <std::size_t... I>
json::Result<void> lire_variante(std::size_t index, json::Source& s, FieldSpec& sortie,
                                 std::index_sequence<I...>) {
    using Lecteur = json::Result<void> (*)(json::Source&, FieldSpec&);
    // One reader per alternative, built at compile time from the index pack. index comes from
    // lire_etiquette, so it is below the table's size.
    static constexpr Lecteur lecteurs[] = {&lire_variante<I>...};
    return lecteurs[index](s, sortie);
}

json::Result<void> lire_objet_champ(json::Source& s, FieldSpec& sortie) {
    std::size_t index = 0;
    // Both concrete sources can be copied. The tag is found on a copy, and the alternative is then
    // read from s itself so faults get their true positions.
    if (auto* texte = dynamic_cast<json::TextReader*>(&s)) {
        index = TRY(etiquette_devant(*texte));
    } else if (auto* noeuds = dynamic_cast<json::ValueSource*>(&s)) {
        index = TRY(etiquette_devant(*noeuds));
    } else {
        // A source that cannot be copied: read the value whole, then walk the tree; its faults
        // are reported at the value's start.
        const json::Source::Place debut = s.place();
        // Here s is consumed entirely, and the tree serves both to find the tag and to read the
        // alternative.
        const json::Value valeur = TRY(s.read_value());
        json::ValueSource arbre(valeur);
        index = TRY(etiquette_devant(arbre));
        auto lu = lire_variante(index, arbre, sortie,
                                std::make_index_sequence<std::size(TYPES_DE_CHAMP)>{});
        if (!lu)
            return std::unexpected(s.locate_at(std::move(lu).error(), debut));
        return {};
    }
    return lire_variante(index, s, sortie, std::make_index_sequence<std::size(TYPES_DE_CHAMP)>{});
}

// A group heading may also be written ["group", key, label, resolvedSection].
json::Result<void> lire_groupe_en_liste(json::Source& s, FieldSpec& sortie) {
    // The wording used for every length fault; four counts the tag and the three fields.
    constexpr std::string_view attendu = "struct FieldSpec::Group with 4 elements";
    const json::Source::Place debut = s.place();
    TRY(s.begin_array());
    // A short array is reported at its closing bracket, a long one at its first item too many.
    json::Source::Place ici = s.place();
    // An empty array has length 0 and is placed at the closing bracket recorded in ici.
    if (!TRY(s.next_item()))
        return std::unexpected(s.locate_at(json::invalid_length(0, attendu), ici));
    const std::size_t index = TRY(lire_etiquette(s));
    // Only a group has this form. Any other valid tag, such as ["text", …], is refused at the
    // array's start.
    if (TYPES_DE_CHAMP[index] != "group")
        return std::unexpected(
            s.locate_at(json::custom_error(fmt::format(
                            "invalid type: sequence, expected FieldSpec `{}` written as a map",
                            TYPES_DE_CHAMP[index])),
                        debut));

    FieldSpec::Group groupe;
    std::size_t lus = 1;
    // Records where the item would start, reads it into cible with T's Codec and counts it.
    // Returns false when the array closes first, leaving ici at that bracket.
    auto suivant = [&]<class T>(T& cible) -> json::Result<bool> {
        ici = s.place();
        if (!TRY(s.next_item()))
            return false;
        TRY(json::Codec<T>::read(s, cible));
        ++lus;
        return true;
    };
    auto nomme_groupe = [](json::Result<bool> lu) {
        return nomme(std::move(lu), "FieldSpec::Group");
    };
    // && stops at the first missing item, so ["group","k"] leaves lus at 2 and reports length 2 at
    // the closing bracket. Faults inside an item are named FieldSpec::Group.
    const bool complet = TRY(nomme_groupe(suivant(groupe.key))) &&
                         TRY(nomme_groupe(suivant(groupe.label))) &&
                         TRY(nomme_groupe(suivant(groupe.resolved_section)));
    if (!complet)
        return std::unexpected(s.locate_at(json::invalid_length(lus, attendu), ici));
    // Extra items are all skipped and counted before reporting. A six-item array reports length 6
    // but points at the fifth item, the first one too many.
    std::optional<json::Source::Place> de_trop;
    for (;;) {
        ici = s.place();
        if (!TRY(s.next_item()))
            break;
        // Only the first extra item's place is kept.
        if (!de_trop)
            de_trop = s.place();
        TRY(s.skip());
        ++lus;
    }
    if (de_trop)
        return std::unexpected(s.locate_at(json::invalid_length(lus, attendu), *de_trop));
    // sortie changes only once the whole array has been accepted.
    sortie.variante = std::move(groupe);
    return {};
}

template <class T>
json::Result<T> lire_fichier(std::string_view texte) {
    return json::from_text<T>(texte);
}

} // namespace

// Has no array form: the base fields are read only flattened into an alternative's object.
const json::RecordDesc& BaseChamp::json_record() {
    using S = BaseChamp;
    static constexpr FieldDesc champs[] = {
        field<&S::key>("key"),         field<&S::label>("label"),
        field<&S::help>("help"),       field<&S::show_if>("showIf"),
        field<&S::section>("section"), field<&S::resolved_section>("resolvedSection"),
    };
    static constexpr RecordDesc desc{"BaseChamp", champs, json::ArrayForm::No};
    return desc;
}

// The three entry points differ only in their root record, and each reads the whole text through
// json::from_text.
json::Result<ConfigSchemas> lire_config_schemas(std::string_view texte) {
    return lire_fichier<ConfigSchemas>(texte);
}

json::Result<ElementDefaults> lire_element_defaults(std::string_view texte) {
    return lire_fichier<ElementDefaults>(texte);
}

json::Result<CatalogueTemplates> lire_catalogue_templates(std::string_view texte) {
    return lire_fichier<CatalogueTemplates>(texte);
}

} // namespace ormelis::designer

namespace ormelis::json {

using namespace designer;

// Accepts "format" or {"format": null}; writing always uses the string form.
Result<void> Codec<Rubrique>::read(Source& s, Rubrique& out) {
    // A name that is no block is reported where the name starts.
    auto rubrique_nommee = [&](std::string_view nom, Source::Place debut) -> Result<void> {
        for (std::size_t i = 0; i < std::size(RUBRIQUES); ++i) {
            if (RUBRIQUES[i] == nom) {
                out = static_cast<Rubrique>(i);
                return {};
            }
        }
        return std::unexpected(s.locate_at(unknown_variant(nom, RUBRIQUES), debut));
    };
    const Token jeton = TRY(s.peek());
    // Taken after peek and before any read, so the map's length fault points at its opening brace.
    const Source::Place debut = s.place();
    if (jeton == Token::String)
        return rubrique_nommee(TRY(s.read_string()), debut);
    if (jeton != Token::Object)
        return std::unexpected(s.fail_invalid_type("string or map"));
    // The other spelling: {"format": null}. A map of another size is named at its start.
    TRY(s.begin_object());
    // Every key is counted, but only the first is checked and read. The rest are skipped so the
    // count can report them.
    std::size_t cles = 0;
    for (;;) {
        const Source::Place cle_debut = s.place();
        auto cle = TRY(s.next_key());
        if (!cle)
            break;
        // {"content": null, "format": null} skips past its second key and fails with length 2 at
        // the opening brace, while {} fails with length 0.
        if (++cles > 1) {
            TRY(s.skip());
            continue;
        }
        TRY(rubrique_nommee(*cle, cle_debut));
        // The value under the block name must be null; anything else is an invalid type.
        if (TRY(s.peek()) != Token::Null)
            return std::unexpected(s.fail_invalid_type("unit variant"));
        TRY(s.read_null());
    }
    if (cles != 1)
        return std::unexpected(s.locate_at(invalid_length(cles, "map with a single key"), debut));
    return {};
}

void Codec<Rubrique>::write(Sink& sink, const Rubrique& v) {
    // The enum's value indexes RUBRIQUES, so only the two declared values have a name to write.
    sink.string(RUBRIQUES[static_cast<std::size_t>(v)]);
}

// Dispatches on the first token. An object is a tagged field spec, an array can only be a group
// heading, and anything else is refused without being consumed.
Result<void> Codec<FieldSpec>::read(Source& s, FieldSpec& out) {
    const Token jeton = TRY(s.peek());
    if (jeton == Token::Object)
        return lire_objet_champ(s, out);
    if (jeton == Token::Array)
        return lire_groupe_en_liste(s, out);
    return std::unexpected(s.fail_invalid_type("internally tagged enum FieldSpec"));
}

// Writing always produces the object form, even for a group: the tag comes first, then the
// alternative's fields through the same description used for reading.
void Codec<FieldSpec>::write(Sink& sink, const FieldSpec& v) {
    sink.begin_object();
    // The variant's index() follows TYPES_DE_CHAMP's order, so the tag written here is the one
    // lire_etiquette maps back to the same alternative.
    write_type_tag(sink, TYPES_DE_CHAMP[v.variante.index()]);
    std::visit(
        [&]<class T>(const T& variante) {
            write_record_fields(sink, fiche_variante<T>(), &variante);
        },
        v.variante);
    sink.end_object();
}

// T names a type: it cannot be put in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ORMELIS_CODEC_FICHE(T, FICHE)                                                              \
    Result<void> Codec<T>::read(Source& s, T& out) {                                               \
        return lire_fiche(s, FICHE(), &out);                                                       \
    }                                                                                              \
    void Codec<T>::write(Sink& sink, const T& v) {                                                 \
        write_record(sink, FICHE(), &v);                                                           \
    }
// NOLINTEND(bugprone-macro-parentheses)

ORMELIS_CODEC_FICHE(ShowIf, fiche_show_if)
ORMELIS_CODEC_FICHE(SelectOption, fiche_select_option)
ORMELIS_CODEC_FICHE(VariableSpec, fiche_variable_spec)
ORMELIS_CODEC_FICHE(ElementConfigSchema, fiche_element_config_schema)
ORMELIS_CODEC_FICHE(VariableCatalogues, fiche_variable_catalogues)
ORMELIS_CODEC_FICHE(ConfigSchemas, fiche_config_schemas)
ORMELIS_CODEC_FICHE(ElementDefaults, fiche_element_defaults)
ORMELIS_CODEC_FICHE(CatalogueTemplates, fiche_catalogue_templates)

#undef ORMELIS_CODEC_FICHE

} // namespace ormelis::json
