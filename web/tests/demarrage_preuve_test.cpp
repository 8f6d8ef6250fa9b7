/*
 * Checks that choisir_preuve picks a proof mode from three environment variables. It reads them
 * through a lookup function passed in, so each case supplies its own map instead of the real
 * environment. Only the exact value "1" turns a variable on: blanks, "true", "01" and empty leave
 * it off. When several are on, the fixed order decides.
 */
#include "demarrage/preuve.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace ormelis {
namespace {

using demarrage::Preuve;

TEST(ChoixPreuve, VariablesExactementUn) {
    struct Cas {
        std::map<std::string, std::string> env;
        Preuve attendu;
    };
    const std::vector<Cas> cas{
        {{}, Preuve::Aucune},
        {{{"ORMELIS_PREUVE_NAVIGATEUR", "1"}}, Preuve::Navigateur},
        {{{"ORMELIS_PREUVE_PONT", "1"}}, Preuve::Pont},
        {{{"ORMELIS_PREUVE_IMPRESSION", "1"}}, Preuve::Impression},
        {{{"ORMELIS_PREUVE_PONT", "1 "}}, Preuve::Aucune},
        {{{"ORMELIS_PREUVE_PONT", " 1"}}, Preuve::Aucune},
        {{{"ORMELIS_PREUVE_PONT", "true"}}, Preuve::Aucune},
        {{{"ORMELIS_PREUVE_PONT", "01"}}, Preuve::Aucune},
        {{{"ORMELIS_PREUVE_PONT", ""}}, Preuve::Aucune},
        // The first in the order NAVIGATEUR, PONT, IMPRESSION wins.
        {{{"ORMELIS_PREUVE_PONT", "1"}, {"ORMELIS_PREUVE_NAVIGATEUR", "1"}}, Preuve::Navigateur},
        {{{"ORMELIS_PREUVE_IMPRESSION", "1"}, {"ORMELIS_PREUVE_PONT", "1"}}, Preuve::Pont},
        {{{"ORMELIS_PREUVE_NAVIGATEUR", "0"}, {"ORMELIS_PREUVE_IMPRESSION", "1"}},
         Preuve::Impression},
        {{{"ORMELIS_PREUVE_NAVIGATEUR", "1"},
          {"ORMELIS_PREUVE_PONT", "1"},
          {"ORMELIS_PREUVE_IMPRESSION", "1"}},
         Preuve::Navigateur},
    };
    for (const auto& c : cas) {
        // The lookup returns nullptr for an absent name, as getenv does, and otherwise a pointer
        // into the map's string, which stays valid while c is alive.
        const auto choix = demarrage::choisir_preuve([&](const char* nom) -> const char* {
            const auto it = c.env.find(nom);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(choix, c.attendu) << ::testing::PrintToString(c.env);
    }
}

} // namespace
} // namespace ormelis
