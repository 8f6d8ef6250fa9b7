#pragma once

#include "ui/node.hpp"
#include "ui/scope.hpp"
#include "vue/pont.hpp"

#include "json/value.hpp"
#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <string_view>

// The bridge self-test: the window measures its own heading with evaluer, prints itself with
// imprimer_pdf, says how each went on standard error and ends the process with the verdict.
namespace ormelis {

// The height of the first h1 (-1 without one) and 40 + 2, computed in the page.
inline constexpr std::string_view script_preuve_pont =
    "const h = document.querySelector('h1'); return { hauteur: h ? h.offsetHeight : -1, somme: "
    "40 + 2 };";

inline constexpr std::string_view fichier_preuve_pont = "preuve-pont.pdf";

// One step's outcome: Ok with its text, or Err with the reason.
using IssuePreuve = std::expected<std::string, std::string>;

// Ok("…") or Err("…"), the text quoted with its double quotes and backslashes escaped and its
// control characters written as escapes.
[[nodiscard]] std::string forme_debogage(const IssuePreuve& issue);

// The measurement is right when `somme` is the integer 42 and `hauteur` an integer above 0.
[[nodiscard]] IssuePreuve issue_evaluation(const std::expected<json::Value, std::string>& r);

// The print is right when the written file starts with "%PDF".
[[nodiscard]] IssuePreuve issue_impression(const std::expected<std::string, std::string>& chemin);

// Measures, prints (even after a failed measurement), writes the three "[preuve-pont]" lines and
// hands the exit code to `terminer`: 0 when both steps went right, 1 otherwise.
[[nodiscard]] asio::awaitable<void> preuve_pont_tache(vue::Pont* pont, void (*terminer)(int code));

// The root of the bridge self-test: a heading and a sentence, and the task above once, after the
// first render; its verdict ends the window.
ui::Node PreuvePont(ui::Scope& scope);

} // namespace ormelis
