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

// Whether `nom` can only name a file inside its folder: not empty, not "." or "..", and free
// of "/", "\", NUL and control characters.
[[nodiscard]] bool nom_de_fichier_sur(std::string_view nom);

} // namespace ormelis::vue
