#pragma once

#include <string>

// The two origins of the platform, read from the environment at every call so that tests and the
// household stand-in can point the program elsewhere.
namespace ormelis::plateforme {

// The editor origin (templates, pieces, content files): ORMELIS_ORIGINE exactly as set, even
// empty; the built-in origin when it is absent or not UTF-8.
[[nodiscard]] std::string origine_editeur();
// The household application origin (pairing): ORMELIS_MAISON, likewise.
[[nodiscard]] std::string origine_maison();

} // namespace ormelis::plateforme
