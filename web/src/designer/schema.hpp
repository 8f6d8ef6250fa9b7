#pragma once

#include "kinds/template.hpp"

#include "json/record.hpp"
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The designer's three content files: the settings form of each element kind with the variable
// catalogues ("config-schema.json"), the starting object and palette category of each kind
// ("element-defaults.json"), and the catalogue of base templates ("base-templates.json").
// A file is read whole or not at all; a reading error names the record it was reading, the key
// at fault for a missing or repeated key, and ends with the line and column.
namespace ormelis::designer {

// The block of the element panel a field belongs to.
enum class Rubrique : std::uint8_t {
    Contenu,   // "content"
    Formatage, // "format"
};

// The field shows while the watched key of the element's JSON form equals `equals`.
struct ShowIf {
    std::string key;
    json::Value equals; // any JSON value, null included
    std::optional<bool> match_undefined;

    bool operator==(const ShowIf&) const = default;
};

struct SelectOption {
    std::string value;
    std::string label;

    bool operator==(const SelectOption&) const = default;
};

struct VariableSpec {
    std::string key;
    std::string default_label; // may be empty
    std::optional<std::string> help_text;

    bool operator==(const VariableSpec&) const = default;
};

// What every field but a group heading carries.
struct BaseChamp {
    std::string key;
    std::string label;
    std::optional<std::string> help;
    std::optional<ShowIf> show_if;
    std::optional<Rubrique> section; // declared block: kept, never used
    Rubrique resolved_section = Rubrique::Contenu;

    bool operator==(const BaseChamp&) const = default;
    // Read and written flat, among the members of the field's own object.
    static const json::RecordDesc& json_record();
};

// One field or group heading of a settings form, tagged by its "type".
struct FieldSpec {
    struct Switch {
        BaseChamp base;
        bool operator==(const Switch&) const = default;
    };
    struct Text {
        BaseChamp base;
        std::optional<std::string> placeholder;
        bool operator==(const Text&) const = default;
    };
    struct Color {
        BaseChamp base;
        bool operator==(const Color&) const = default;
    };
    struct Select {
        BaseChamp base;
        std::vector<SelectOption> options;
        bool operator==(const Select&) const = default;
    };
    struct Radio {
        BaseChamp base;
        std::vector<SelectOption> options;
        bool operator==(const Radio&) const = default;
    };
    // The bounds and step keep the JSON kind they were given in: an integer stays an integer.
    struct Number {
        BaseChamp base;
        std::optional<json::Value> min;
        std::optional<json::Value> max;
        std::optional<json::Value> step;
        std::optional<std::string> suffix;
        bool operator==(const Number&) const = default;
    };
    struct VariableMapping {
        BaseChamp base;
        std::vector<VariableSpec> variables;
        bool operator==(const VariableMapping&) const = default;
    };
    struct Group {
        std::string key;
        std::string label;
        Rubrique resolved_section = Rubrique::Contenu;
        bool operator==(const Group&) const = default;
    };

    std::variant<Switch, Text, Color, Select, Radio, Number, VariableMapping, Group> variante;

    bool operator==(const FieldSpec&) const = default;
};

// The tags of the eight variants, in the variant's order.
inline constexpr std::string_view TYPES_DE_CHAMP[] = {
    "switch", "text", "color", "select", "radio", "number", "variableMapping", "group",
};

struct ElementConfigSchema {
    std::string title;
    std::optional<std::string> description;
    std::vector<FieldSpec> fields;

    bool operator==(const ElementConfigSchema&) const = default;
};

// One catalogue per kind that carries a variable mapping.
struct VariableCatalogues {
    std::vector<VariableSpec> company_info;
    std::vector<VariableSpec> client_info;
    std::vector<VariableSpec> site_info;
    std::vector<VariableSpec> totals;

    bool operator==(const VariableCatalogues&) const = default;
};

// "config-schema.json". Kind names are held in byte order; a repeated name keeps its later entry.
struct ConfigSchemas {
    std::map<std::string, ElementConfigSchema> schemas;
    VariableCatalogues variables;

    bool operator==(const ConfigSchemas&) const = default;
};

// "element-defaults.json".
struct ElementDefaults {
    std::map<std::string, json::Value> defaults;   // the object a new element starts from
    std::map<std::string, std::string> categories; // "free" sets a kind apart in the palette

    bool operator==(const ElementDefaults&) const = default;
};

// "base-templates.json", in the file's order.
struct CatalogueTemplates {
    std::vector<kinds::TemplateEntree> templates;

    bool operator==(const CatalogueTemplates&) const = default;
};

[[nodiscard]] json::Result<ConfigSchemas> lire_config_schemas(std::string_view texte);
[[nodiscard]] json::Result<ElementDefaults> lire_element_defaults(std::string_view texte);
[[nodiscard]] json::Result<CatalogueTemplates> lire_catalogue_templates(std::string_view texte);

} // namespace ormelis::designer

// The records read through the common field mapping; each names itself in the errors it raises.
namespace ormelis::json {

#define ORMELIS_CODEC_DESIGNER(T)                                                                  \
    template <>                                                                                    \
    struct Codec<designer::T> {                                                                    \
        static Result<void> read(Source& s, designer::T& out);                                     \
        static void write(Sink& sink, const designer::T& v);                                       \
    }

ORMELIS_CODEC_DESIGNER(Rubrique);
ORMELIS_CODEC_DESIGNER(ShowIf);
ORMELIS_CODEC_DESIGNER(SelectOption);
ORMELIS_CODEC_DESIGNER(VariableSpec);
ORMELIS_CODEC_DESIGNER(FieldSpec);
ORMELIS_CODEC_DESIGNER(ElementConfigSchema);
ORMELIS_CODEC_DESIGNER(VariableCatalogues);
ORMELIS_CODEC_DESIGNER(ConfigSchemas);
ORMELIS_CODEC_DESIGNER(ElementDefaults);
ORMELIS_CODEC_DESIGNER(CatalogueTemplates);

#undef ORMELIS_CODEC_DESIGNER

} // namespace ormelis::json
