#pragma once

#include "json/value.hpp"
#include <string>
#include <string_view>

// Reading the browser's messages, which are outside input: a member that is missing or of the
// wrong kind reads as nothing, never as a crash.
namespace ormelis::vue::messages {

// A member of an object by name, or nullptr.
inline const json::Value* membre(const json::Value& objet, std::string_view nom) {
    return json::member(objet, nom);
}

// A text member, or "".
inline std::string texte(const json::Value& objet, std::string_view nom) {
    const auto* v = membre(objet, nom);
    return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

} // namespace ormelis::vue::messages
