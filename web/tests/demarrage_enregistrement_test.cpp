/*
 * Tests how the start registers the program and its URL scheme against a fake `reg` that records
 * each call and plays back scripted replies. Registration adds the program's own key, queries the
 * scheme's command key, then writes the three scheme entries unless that command belongs to
 * another program. The executable's path is asked for once for each of the two keys, and a missing
 * path skips what depends on it.
 */
#include "demarrage/enregistrement.hpp"
#include "essai_demarrage.hpp"

#include <gtest/gtest.h>

namespace ormelis {
namespace {

using essai::FauxReg;
using systeme::SortieReg;
using Appels = std::vector<std::vector<std::string>>;

const std::string exe = "/opt/zorvane/ormelis";

// The program's own key, written first, its default value set to the executable's path.
const Appels application{{"add", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve", "/d", exe, "/f"}};
const std::vector<std::string> requete{
    "query", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve"};
const Appels schema{
    {"add", "HKCU\\Software\\Classes\\zorv", "/ve", "/d", "URL:Zorvane", "/f"},
    {"add", "HKCU\\Software\\Classes\\zorv", "/v", "URL Protocol", "/t", "REG_SZ", "/d", "", "/f"},
    {"add", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve", "/d",
     "\"/opt/zorvane/ormelis\" \"%1\"", "/f"},
};

// The text a query of the scheme's command key prints when its default value is `commande`, with
// exit status 0.
SortieReg commande_de(const std::string& commande) {
    return {"\nHKEY_CURRENT_USER\\Software\\Classes\\zorv\\shell\\open\\command\n"
            "    (Default)    REG_SZ    " +
                commande + "\n\n",
            "", 0};
}

Appels concat(std::initializer_list<Appels> parties) {
    Appels r;
    for (const auto& p : parties)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

TEST(Enregistrement, Decisions) {
    const SortieReg ok{"The operation completed successfully.\n", "", 0};
    struct Cas {
        const char* nom;
        std::optional<SortieReg> reponse_requete;
        Appels attendus;
    };
    // A command is ours only when its quoted path is exactly ours: a path that is only a prefix of
    // ours counts as another program's.
    const std::vector<Cas> cas{
        {"clé absente : créée",
         SortieReg{
             "", "ERROR: The system was unable to find the specified registry key or value.\n", 1},
         concat({application, {requete}, schema})},
        {"reg ne tourne pas : le schéma est écrit quand même", std::nullopt,
         concat({application, {requete}, schema})},
        {"notre clé : rafraîchie", commande_de("\"/opt/zorvane/ormelis\" \"%1\""),
         concat({application, {requete}, schema})},
        {"clé d'un autre programme : laissée", commande_de("\"/opt/autre/zorv\" \"%1\""),
         concat({application, {requete}})},
        {"un autre programme dont le chemin n'est qu'un préfixe du nôtre : laissée",
         commande_de("\"/opt/zorvane/orm\" \"%1\""), concat({application, {requete}})},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        FauxReg reg;
        // Replies in call order: the program key's add, the query (nullopt: reg could not run),
        // then the three adds of the scheme.
        reg.reponses = {ok, c.reponse_requete, ok, ok, ok};
        demarrage::enregistrer(reg.executeur(), [] { return std::optional(exe); });
        EXPECT_EQ(reg.appels, c.attendus);
    }
}

TEST(Enregistrement, SansCheminExecutable) {
    // The first question fails: the program's own key is skipped, the scheme is still handled.
    {
        FauxReg reg;
        int questions = 0;
        demarrage::enregistrer(reg.executeur(), [&]() -> std::optional<std::string> {
            // The first question serves the program's own key, the second the scheme.
            return ++questions == 1 ? std::nullopt : std::optional(exe);
        });
        EXPECT_EQ(reg.appels, concat({{requete}, schema}));
    }
    // The second one fails: nothing after the program's own key.
    {
        FauxReg reg;
        int questions = 0;
        demarrage::enregistrer(reg.executeur(), [&]() -> std::optional<std::string> {
            return ++questions == 1 ? std::optional(exe) : std::nullopt;
        });
        EXPECT_EQ(reg.appels, application);
    }
}

TEST(Enregistrement, CheminDeCeProgramme) {
    const auto chemin = demarrage::chemin_executable();
    ASSERT_TRUE(chemin.has_value());
    EXPECT_TRUE(chemin->starts_with("/"));
    EXPECT_NE(chemin->find("ormelis_web_tests"), std::string::npos);
    // The opening command quotes the path and the "%1" argument, each on its own.
    EXPECT_EQ(demarrage::commande_ouverture("C:\\A\\b.exe"), "\"C:\\A\\b.exe\" \"%1\"");
}

} // namespace
} // namespace ormelis
