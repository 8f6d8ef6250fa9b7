#pragma once

#include "systeme/reg.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace ormelis::systeme {

// Runs reg with an argument list and gives its output back, or nothing when it could not run.
// Start-up takes one of these, so that tests watch every argument list it would run.
using ExecuteurReg = std::function<std::optional<SortieReg>(std::span<const std::string>)>;

// Runs reg with exactly these arguments, each one argument, and waits for it. Our registry is
// run in this process (no console, no child); `zorv-reg` runs the same code for the platform's
// other programs.
[[nodiscard]] std::optional<SortieReg> executer_reg(std::span<const std::string> arguments);

} // namespace ormelis::systeme
