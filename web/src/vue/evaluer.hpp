#pragma once

#include "vue/navigateur.hpp"

#include "json/value.hpp"
#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <string_view>

namespace ormelis::vue {

// Runs `script` in the page as the body of an async function and gives back the value it
// returns (undefined counts as null), serialised in the page and read by our JSON reader.
// Failure: "eval « " + the script's first 60 characters after its leading white space + "… » : "
// + the error. The navigator must outlive the call.
[[nodiscard]] asio::awaitable<std::expected<json::Value, std::string>>
evaluer(Navigateur& navigateur, std::string script);

// The failure sentence of evaluer, for this script and this error text.
[[nodiscard]] std::string phrase_echec_eval(std::string_view script, std::string_view erreur);

} // namespace ormelis::vue
