#pragma once

#include "essai_domicile.hpp"
#include "essai_programme.hpp"
#include "systeme/executer_reg.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ormelis::essai {

// A reg that records every argument list and answers from a script of outputs, in order; past
// the end of the script it answers "not found".
struct FauxReg {
    std::vector<std::vector<std::string>> appels;
    std::vector<std::optional<systeme::SortieReg>> reponses;

    systeme::ExecuteurReg executeur() {
        return [this](std::span<const std::string> args) -> std::optional<systeme::SortieReg> {
            const auto rang = appels.size();
            appels.emplace_back(args.begin(), args.end());
            if (rang < reponses.size())
                return reponses[rang];
            return systeme::SortieReg{"", "ERROR: not found\n", 1};
        };
    }
};

} // namespace ormelis::essai
