#pragma once

#include "vue/configuration_fenetre.hpp"

#include <string>
#include <string_view>

namespace ormelis::vue {

// The policy of the page: no script at all may run from the document, so HTML that comes from
// the household cannot act; our own code enters through the DevTools protocol, which the policy
// does not cover. Inline styles, data: fonts and data:/https: images are allowed; no form may
// be sent and no base address set (neither falls under default-src).
inline constexpr std::string_view politique_contenu =
    "default-src 'none'; script-src 'none'; style-src 'unsafe-inline'; font-src data:; "
    "img-src data: https:; form-action 'none'; base-uri 'none'";

// The page shell: the title, the policy, the custom head, and the root <div id="main">.
[[nodiscard]] std::string html_coquille(const ConfigurationFenetre& configuration);

} // namespace ormelis::vue
