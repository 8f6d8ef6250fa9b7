#include "designer/actions_pages.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace ormelis::designer {

namespace {

constexpr std::array<std::string_view, 4> GENRES_PARTAGEABLES = {"pageNumber", "legalFooter",
                                                                 "logo", "companyInfo"};

} // namespace

bool est_fixe_sur_toutes_pages(const kinds::TemplateElement& element) {
    if (std::ranges::find(GENRES_PARTAGEABLES, kinds::element_type_name(element)) ==
        GENRES_PARTAGEABLES.end())
        return false;
    // A known element holds the flag in its typed field, which its JSON form writes as read.
    if (const auto* connu = element.known())
        return connu->fixed_on_all_pages == true;
    const json::Value* fixe = json::member(element.raw(), "fixedOnAllPages");
    return fixe != nullptr && fixe->is_boolean() && fixe->get<bool>();
}

} // namespace ormelis::designer
