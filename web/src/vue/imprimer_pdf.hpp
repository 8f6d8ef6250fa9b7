#pragma once

#include "vue/navigateur.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ormelis::vue {

// Where PDFs go: Downloads, else Documents, else the profile folder; none when the system knows
// none of them. Not created.
[[nodiscard]] std::optional<std::filesystem::path> dossier_des_pdf();

// Prints the page to `nom` in dossier_des_pdf(): A4 (8.27 × 11.69 in), no margins, backgrounds
// printed; an existing file of that name is replaced whole. Gives the file's full path, or the
// failure sentence. The navigator must outlive the call.
[[nodiscard]] asio::awaitable<std::expected<std::string, std::string>>
imprimer_pdf(Navigateur& navigateur, std::string nom);

} // namespace ormelis::vue
