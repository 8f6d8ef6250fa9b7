#pragma once

#include "kinds/template.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The workbench screen: the designer's shared state and what is derived from it.
namespace ormelis::designer {

// The element kinds a page of a given type is expected to hold.
struct TypeDePage {
    std::string_view page_type;
    std::span<const std::string_view> genres;
};

// Searched in order; the first equal type wins. A type absent from the table expects nothing.
extern const std::array<TypeDePage, 26> TYPES_DE_PAGE_DEFAUTS;

// One page as the pages bar lists it.
struct ResumePage {
    std::string title;
    std::string page_type;
    std::size_t manquants = 0; // expected kinds with no element on the page
    bool enabled = false;

    bool operator==(const ResumePage&) const = default;
};

// One summary per page of the template; none without a template.
[[nodiscard]] std::vector<ResumePage>
resume_pages(const std::optional<kinds::TemplateEntree>& modele);

// The template's "id": a household template or piece has one, a catalogue template none.
[[nodiscard]] std::optional<std::string>
id_du_modele(const std::optional<kinds::TemplateEntree>& modele);

// Every "linesTable" element of every page becomes an "invoiceLinesTable" with its settings
// kept: the obsolete kind never reaches the canvas.
[[nodiscard]] std::optional<kinds::TemplateEntree>
migrer_tableaux_lignes(std::optional<kinds::TemplateEntree> modele);

// The colour the boxes' badges take: the template theme's primary colour, or the default theme's.
[[nodiscard]] std::string couleur_principale(const std::optional<kinds::TemplateEntree>& modele);

} // namespace ormelis::designer
