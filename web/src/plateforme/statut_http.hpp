#pragma once

#include <string>
#include <string_view>

namespace ormelis::plateforme {

// The standard reason phrase of an HTTP status ("Not Found"); "<unknown status code>" for a
// code that has none.
[[nodiscard]] std::string_view phrase_statut(int statut);

// "HTTP 404 Not Found": how a failure status reads in the messages.
[[nodiscard]] std::string texte_statut(int statut);

} // namespace ormelis::plateforme
