#pragma once

#include <functional>

// The self-test ("preuve") modes, chosen by the environment.
namespace ormelis::demarrage {

enum class Preuve {
    Aucune,     // the normal editor
    Navigateur, // ORMELIS_PREUVE_NAVIGATEUR: the browser hand-off
    Pont,       // ORMELIS_PREUVE_PONT: the web-view bridge
    Impression, // ORMELIS_PREUVE_IMPRESSION: native PDF printing
};

// Reads one environment variable: its value, or null when it is not set.
using LireVariable = std::function<const char*(const char*)>;

// The first of NAVIGATEUR, PONT, IMPRESSION whose variable is exactly "1"; any other value is
// off.
[[nodiscard]] Preuve choisir_preuve(const LireVariable& lire);

} // namespace ormelis::demarrage
