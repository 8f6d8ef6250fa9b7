#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The browser self-test: the pairing URL, rebased on a listener of our own, goes to the user's
// browser the way pairing sends it, and the proof is that it comes back whole.
namespace ormelis::demarrage {

// Fixed, so that the line the browser sends can be checked without decoding anything.
inline constexpr std::string_view etat_preuve = "preuve-etat-042";
inline constexpr std::string_view defi_preuve = "Defi-Preuve_0042";
inline constexpr std::string_view nom_preuve = "Préparation d'essai";

// The small page the listener answers the browser's request with (200).
inline constexpr std::string_view page_preuve =
    "<!doctype html><meta charset=\"utf-8\"><body style=\"font:16px system-ui;margin:4rem auto;"
    "max-width:32rem;text-align:center\"><p>Preuve du navigateur — vous pouvez fermer cet "
    "onglet.</p></body>";

// The pairing URL's query on "http://127.0.0.1:<port>/fr/device": what follows its first
// "/fr/device" (up to a second one), nothing when it holds none.
[[nodiscard]] std::string url_de_preuve(std::uint16_t port, std::string_view url_appairage);

// Whether a request line carries the four parameters as they were sent.
[[nodiscard]] bool quatre_parametres_intacts(std::string_view ligne, std::uint16_t port);

// How long the browser has to call.
inline constexpr std::chrono::milliseconds budget_preuve_navigateur{20'000};

// Runs the proof on this thread, before any window: opens the test URL with ouvrir_navigateur
// and waits for the browser's request, `budget` at most. Writes its "[preuve-navigateur]" lines
// on standard error and gives the exit code: 0 when the four parameters survived, 1 otherwise.
[[nodiscard]] int preuve_navigateur(std::chrono::milliseconds budget = budget_preuve_navigateur);

} // namespace ormelis::demarrage
