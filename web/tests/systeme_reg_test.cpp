/*
 * Runs commands shaped like Windows' reg tool (query or add, HKCU keys, /ve or /v, /t, /d, /f) and
 * checks the output text, error text and exit code they return. RegEssai gives each test a fresh
 * temporary folder for the config and data locations, so every test starts with an empty JSON
 * store. Further tests check the store's permissions and files, path-like key parts, and that an
 * unreadable store is left untouched. Writing a scheme's shell\open\command key also writes a
 * desktop entry and a mimeapps.list default, and querying it reads back whichever desktop entry
 * now owns the scheme. The last tests cover the conversions between Windows command lines, desktop
 * Exec lines and mimeapps.list.
 */
#include "demarrage/enregistrement.hpp"
#include "essai_demarrage.hpp"
#include "essai_programme.hpp"
#include "systeme/gestionnaire_zorv.hpp"
#include "systeme/reg.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using systeme::SortieReg;

// Error text for a missing key or value. It always comes with exit code 1 and empty standard
// output.
const std::string introuvable =
    "ERROR: The system was unable to find the specified registry key or value.\n";
// Standard output of a successful add, with exit code 0.
const std::string fait = "The operation completed successfully.\n";
// Error text shared by every malformed command, whatever part of it is wrong.
const std::string syntaxe = "ERROR: Invalid syntax.\nType \"zorv-reg /?\" for usage.\n";

// Creates missing parent folders first. The temporary ofstream closes at the end of the statement,
// so the file is complete before the next reg call reads it.
void ecrire(const fs::path& p, const std::string& texte) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << texte;
}

// Keeps the setuid, setgid and sticky bits too, so a comparison with 0600 or 0700 is exact. A
// failed stat records a failure and compares as 0.
mode_t mode_de(const fs::path& p) {
    struct stat etat {};
    EXPECT_EQ(::stat(p.c_str(), &etat), 0) << p;
    return etat.st_mode & 07777;
}

class RegEssai : public ::testing::Test {
protected:
    // Both locations sit inside the temporary folder, so no test reads or writes the user's real
    // configuration or data.
    RegEssai() {
        ou.config = dossier.chemin() / "config";
        ou.donnees = dossier.chemin() / "donnees";
    }

    // Every call in a test uses the same locations, so later calls see what earlier adds stored.
    SortieReg reg(std::vector<std::string> args) { return systeme::reg(args, &ou); }

    essai::DossierTemporaire dossier;
    // Only config and donnees are set here. donnees_systeme and bureaux keep their defaults until
    // a test assigns them.
    systeme::EmplacementsRegistre ou;
};

// The steps run in order against one store, so each row's expectation depends on the rows before
// it.
TEST_F(RegEssai, SortiesEtCodes) {
    struct Pas {
        std::vector<std::string> args;
        SortieReg attendu;
    };
    // Each expected SortieReg is {standard output, error text, exit code}. A query prints a blank
    // line, the root spelled out as HKEY_CURRENT_USER, the key as typed without a trailing
    // backslash, then name, type and data separated by four spaces, and a blank line. The syntax
    // rows cover an unsupported verb, a missing or repeated value switch, /d on query or without
    // data, an unknown switch and a stray word. REG_DWORD, HKLM, an empty key part and an unknown
    // root each have their own message.
    const std::vector<Pas> pas{
        {{"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"}, {"", introuvable, 1}},
        {{"add", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve", "/d", "/opt/z/ormelis", "/f"},
         {fait, "", 0}},
        {{"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"},
         {"\nHKEY_CURRENT_USER\\Software\\Zorvane\\apps\\ormelis\n"
          "    (Default)    REG_SZ    /opt/z/ormelis\n\n",
          "", 0}},
        // Names compared without ASCII case; the key is shown as asked for.
        {{"QUERY", "hkey_current_user\\SOFTWARE\\zorvane\\Apps\\ORMELIS\\", "-VE"},
         {"\nHKEY_CURRENT_USER\\SOFTWARE\\zorvane\\Apps\\ORMELIS\n"
          "    (Default)    REG_SZ    /opt/z/ormelis\n\n",
          "", 0}},
        // Without /f an existing value stays.
        {{"add", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve", "/d", "/autre"},
         {"", "ERROR: The value (Default) exists; add /f to overwrite it.\n", 1}},
        {{"query", "HKCU\\Software\\Zorvane\\apps\\ormelis", "/ve"},
         {"\nHKEY_CURRENT_USER\\Software\\Zorvane\\apps\\ormelis\n"
          "    (Default)    REG_SZ    /opt/z/ormelis\n\n",
          "", 0}},
        // A named value, empty, as the scheme's "URL Protocol".
        {{"add", "HKCU\\Software\\Classes\\zorv", "/v", "URL Protocol", "/t", "REG_SZ", "/d", "",
          "/f"},
         {fait, "", 0}},
        {{"query", "HKCU\\Software\\Classes\\zorv", "/v", "url protocol"},
         {"\nHKEY_CURRENT_USER\\Software\\Classes\\zorv\n    url protocol    REG_SZ    \n\n", "",
          0}},
        // The key exists, its default value does not.
        {{"query", "HKCU\\Software\\Classes\\zorv", "/ve"}, {"", introuvable, 1}},
        // A parent of a stored key holds no value of its own.
        {{"query", "HKCU\\Software\\Zorvane\\apps", "/ve"}, {"", introuvable, 1}},
        // Malformed commands.
        {{}, {"", syntaxe, 1}},
        {{"query"}, {"", syntaxe, 1}},
        {{"delete", "HKCU\\Software\\x", "/f"}, {"", syntaxe, 1}},
        {{"query", "HKCU\\Software\\x"}, {"", syntaxe, 1}},
        {{"query", "HKCU\\Software\\x", "/ve", "/ve"}, {"", syntaxe, 1}},
        {{"query", "HKCU\\Software\\x", "/ve", "/d", "y"}, {"", syntaxe, 1}},
        {{"add", "HKCU\\Software\\x", "/ve", "/d"}, {"", syntaxe, 1}},
        {{"add", "HKCU\\Software\\x", "/ve", "/z"}, {"", syntaxe, 1}},
        {{"add", "HKCU\\Software\\x", "surplus"}, {"", syntaxe, 1}},
        {{"add", "HKCU\\Software\\x", "/ve", "/t", "REG_DWORD", "/d", "1", "/f"},
         {"", "ERROR: Only REG_SZ values are supported.\n", 1}},
        {{"add", "HKLM\\Software\\x", "/ve", "/d", "y", "/f"},
         {"", "ERROR: Invalid key name.\nType \"zorv-reg /?\" for usage.\n", 1}},
        {{"add", "HKCU\\Software\\\\x", "/ve", "/d", "y", "/f"},
         {"", "ERROR: Invalid key name.\nType \"zorv-reg /?\" for usage.\n", 1}},
        {{"add", "HKCUX\\Software", "/ve", "/d", "y", "/f"},
         {"", "ERROR: Invalid key name.\nType \"zorv-reg /?\" for usage.\n", 1}},
    };
    // The trace prints the row's arguments, since many rows share the same expected output.
    for (const auto& p : pas) {
        SCOPED_TRACE(::testing::PrintToString(p.args));
        EXPECT_EQ(reg(p.args), p.attendu);
    }
}

// One add is enough to create the store, its folder and its lock.
TEST_F(RegEssai, MagasinPrive) {
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Zorvane\\apps\\x", "/ve", "/d", "/x", "/f"}).code, 0);
    // The store file is readable by its owner alone, and its folder can be entered by its owner
    // alone.
    EXPECT_EQ(mode_de(ou.fichier()), 0600);
    EXPECT_EQ(mode_de(ou.fichier().parent_path()), 0700);
    // Nothing but the store, its lock and no temporary file left behind.
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(ou.fichier().parent_path()))
        noms.push_back(e.path().filename());
    // Sorted because directory order is not fixed.
    std::ranges::sort(noms);
    EXPECT_EQ(noms, (std::vector<std::string>{"registre.json", "registre.verrou"}));
}

TEST_F(RegEssai, PartiesDeCleOpaques) {
    // Key parts that look like path pieces are only names: nothing is written outside the store.
    for (const std::string cle : {"HKCU\\..\\..\\..\\evade", "HKCU\\a/b\\..", "HKCU\\.\\/etc"}) {
        SCOPED_TRACE(cle);
        EXPECT_EQ(reg({"add", cle, "/ve", "/d", "v", "/f"}).code, 0);
        EXPECT_EQ(reg({"query", cle, "/ve"}).code, 0);
    }
    EXPECT_FALSE(fs::exists(dossier.chemin() / "evade"));
    EXPECT_FALSE(fs::exists(ou.config / "evade"));
    // Counts every entry anywhere under the temporary folder. Anything a key part created as a
    // path, at any depth, would raise the count, and no data folder is expected.
    std::size_t entrees = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dossier.chemin()))
        ++entrees;
    EXPECT_EQ(entrees, 4u); // config, config/Zorvane and the store with its lock
    // "a" and "A" are one key; "a\b" is another.
    EXPECT_EQ(reg({"add", "HKCU\\A", "/ve", "/d", "1", "/f"}).code, 0);
    EXPECT_EQ(reg({"add", "HKCU\\a\\b", "/ve", "/d", "2", "/f"}).code, 0);
    // Querying HKCU\a finds the value 1 stored under "A": the case-insensitive match holds, and
    // the add to the subkey a\b left its parent's default alone.
    EXPECT_NE(reg({"query", "HKCU\\a", "/ve"}).sortie.find("REG_SZ    1\n"), std::string::npos);
}

// A store that is not valid JSON must never be overwritten.
TEST_F(RegEssai, MagasinIllisibleJamaisEcrase) {
    ecrire(ou.fichier(), "{pas du json");
    const auto ajout = reg({"add", "HKCU\\Software\\x", "/ve", "/d", "v", "/f"});
    // The add fails, and its message names the store as unreadable.
    EXPECT_EQ(ajout.code, 1);
    EXPECT_TRUE(ajout.erreur.starts_with("ERROR: registry store unreadable (")) << ajout.erreur;
    // The bytes are unchanged.
    EXPECT_EQ(essai::contenu_fichier(ou.fichier()), "{pas du json");
    // The query also fails instead of reading the store as empty.
    EXPECT_EQ(reg({"query", "HKCU\\Software\\x", "/ve"}).code, 1);
}

TEST_F(RegEssai, CommandeDuSchemaEcritLeBureau) {
    // The existing groups here must survive the add unchanged.
    ecrire(ou.config / "mimeapps.list",
           "[Added Associations]\ntext/plain=editeur.desktop;\n\n[Default Applications]\n"
           "text/html=navigateur.desktop\n");
    // The Windows form: the quoted program, then "%1".
    const std::string commande = "\"/opt/z/ormelis\" \"%1\"";
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve", "/d",
                   commande, "/f"})
                  .code,
              0);
    // The entry is named after the scheme in the user's applications folder. Exec turns "%1" into
    // %u, and MimeType declares x-scheme-handler/zorv.
    const auto entree = ou.donnees / "applications" / "zorvane-zorv.desktop";
    EXPECT_EQ(essai::contenu_fichier(entree),
              "[Desktop Entry]\nType=Application\nName=Zorvane\n"
              "Exec=\"/opt/z/ormelis\" %u\nNoDisplay=true\nTerminal=false\n"
              "MimeType=x-scheme-handler/zorv;\n");
    // The new default goes at the end of the Default Applications group, and the other lines stay
    // as they were.
    EXPECT_EQ(essai::contenu_fichier(ou.config / "mimeapps.list"),
              "[Added Associations]\ntext/plain=editeur.desktop;\n\n[Default Applications]\n"
              "text/html=navigateur.desktop\nx-scheme-handler/zorv=zorvane-zorv.desktop\n");
    // While the scheme is still ours, the query gives back the command exactly as it was added.
    EXPECT_EQ(reg({"query", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve"}).sortie,
              "\nHKEY_CURRENT_USER\\Software\\Classes\\zorv\\shell\\open\\command\n"
              "    (Default)    REG_SZ    \"/opt/z/ormelis\" \"%1\"\n\n");
}

TEST_F(RegEssai, LeGestionnaireDUnAutreProgrammeEstLu) {
    // Another program took zorv:// on the desktop after us: the registry says so.
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve", "/d",
                   "\"/opt/z/ormelis\" \"%1\"", "/f"})
                  .code,
              0);
    // Another program's entry, in the user's applications folder.
    ecrire(ou.donnees / "applications" / "autre.desktop",
           "[Desktop Entry]\nType=Application\nName=Autre\nExec=/usr/bin/autre --lien %u\n");
    // absent.desktop is listed first but has no file, so it is skipped and autre.desktop is used.
    ecrire(ou.config / "mimeapps.list",
           "[Default Applications]\nx-scheme-handler/zorv=absent.desktop;autre.desktop;\n");
    // autre's Exec comes back in Windows form: every argument quoted and %u turned into "%1".
    EXPECT_EQ(reg({"query", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve"}).sortie,
              "\nHKEY_CURRENT_USER\\Software\\Classes\\zorv\\shell\\open\\command\n"
              "    (Default)    REG_SZ    \"/usr/bin/autre\" \"--lien\" \"%1\"\n\n");
    // A desktop entry in the system folders counts too, and a desktop-specific list comes first.
    ou.donnees_systeme = {dossier.chemin() / "systeme"};
    // With "gnome" as the desktop, gnome-mimeapps.list is read before mimeapps.list.
    ou.bureaux = {"gnome"};
    // The file's own escapes: \\\\ is one backslash in the Exec value, \\s a blank.
    ecrire(dossier.chemin() / "systeme" / "applications" / "tiers.desktop",
           "[Desktop Entry]\nExec=\"/usr/lib/tiers\\\\\\\\app\"\\s%U\n");
    ecrire(ou.config / "gnome-mimeapps.list",
           "[Default Applications]\nx-scheme-handler/zorv=tiers.desktop\n");
    // %U also becomes "%1".
    EXPECT_NE(reg({"query", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve"})
                  .sortie.find("REG_SZ    \"/usr/lib/tiers\\app\" \"%1\"\n"),
              std::string::npos);
    // A default naming a file outside the applications folders is not followed.
    ecrire(ou.config / "gnome-mimeapps.list",
           "[Default Applications]\nx-scheme-handler/zorv=../../evade.desktop\n");
    // The file exists, but outside any applications folder. The gnome list then names nothing
    // usable, so mimeapps.list's autre.desktop is used again.
    ecrire(ou.donnees / "evade.desktop", "[Desktop Entry]\nExec=/bin/evade %u\n");
    EXPECT_NE(reg({"query", "HKCU\\Software\\Classes\\zorv\\shell\\open\\command", "/ve"})
                  .sortie.find("\"/usr/bin/autre\""),
              std::string::npos);
}

// Each row goes through both conversions and must come back unchanged.
TEST(LigneDeCommande, AllerRetour) {
    // Windows form -> arguments -> Exec -> arguments -> Windows form gives back the same.
    const std::vector<std::vector<std::string>> cas{
        {"/opt/z/ormelis", "%1"},
        {"/opt/mon dossier/x", "%1"},
        {"/opt/x", "--titre=\"a b\"", "%1"},
        {"/opt/x", "$HOME", "`id`", "100%", "%1"},
        {"C:\\A\\b.exe", "\\\\serveur\\partage\\", "%1"},
        {"/opt/x", "a\\\"b", ""},
    };
    for (const auto& args : cas) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // Quoting must survive spaces, embedded quotes, trailing backslashes and empty arguments.
        const auto windows = systeme::joindre_ligne_windows(args);
        EXPECT_EQ(systeme::decouper_ligne_windows(windows), args);
        // The Exec form must also keep $, backquotes and % literal, so none of them reaches a
        // shell or a field code.
        EXPECT_EQ(systeme::lire_ligne_exec(systeme::ligne_exec(args)), args);
    }
    // Every argument is quoted, and backslashes not followed by a quote are kept as they are.
    EXPECT_EQ(systeme::joindre_ligne_windows({"C:\\A\\b.exe", "%1"}), "\"C:\\A\\b.exe\" \"%1\"");
    // The argument with a space is quoted, $ is escaped inside the quotes, and "%1" becomes a bare
    // %u.
    EXPECT_EQ(systeme::ligne_exec({"/opt/a $b", "%1"}), "\"/opt/a \\$b\" %u");
}

TEST(LigneDeCommande, DecoupageWindows) {
    // Backslashes are literal unless they come before a quote. Three backslashes and a quote give
    // one backslash and a literal quote. Two backslashes before a closing quote give one
    // backslash, and the quote closes. A doubled quote inside quotes is one literal quote. Blanks
    // and tabs separate arguments, and blanks at either end are ignored. "" is one empty argument.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cas{
        {R"("C:\A\b.exe" "%1")", {R"(C:\A\b.exe)", "%1"}},
        {R"(a\\\"b c)", {R"(a\"b)", "c"}},
        {R"("a\\" b)", {R"(a\)", "b"}},
        {R"(a\\b)", {R"(a\\b)"}},
        {R"("a ""b"" c")", {R"(a "b" c)"}},
        {"  x \t y  ", {"x", "y"}},
        {R"("")", {""}},
    };
    for (const auto& [ligne, attendu] : cas) {
        SCOPED_TRACE(ligne);
        EXPECT_EQ(systeme::decouper_ligne_windows(ligne), attendu);
    }
}

TEST(LigneDeCommande, ExecDesEntreesDeBureau) {
    // %u and %U become "%1". %i, %c and %k are dropped, and %% gives %. A field code inside an
    // argument is still replaced. Inside quotes, \\, \" and \$ give \, " and $. An unclosed quote
    // makes the whole line unreadable.
    const std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> cas{
        {"firefox %u", std::vector<std::string>{"firefox", "%1"}},
        {"app %U %i %c %k", std::vector<std::string>{"app", "%1"}},
        {"app --url=%u 50%%", std::vector<std::string>{"app", "--url=%1", "50%"}},
        {R"("/opt/a\\b" "x\"y" "\$v")", std::vector<std::string>{R"(/opt/a\b)", R"(x"y)", "$v"}},
        {"\"non fermé", std::nullopt},
    };
    for (const auto& [exec, attendu] : cas) {
        SCOPED_TRACE(exec);
        EXPECT_EQ(systeme::lire_ligne_exec(exec), attendu);
    }
}

TEST(Mimeapps, Defauts) {
    // With no file at all, the group is created with the one default.
    EXPECT_EQ(systeme::mimeapps_avec_defaut("", "x-scheme-handler/zorv", "z.desktop"),
              "[Default Applications]\nx-scheme-handler/zorv=z.desktop\n");
    // An existing default is replaced in place, other groups and comments kept.
    EXPECT_EQ(
        systeme::mimeapps_avec_defaut("# moi\n[Default Applications]\n"
                                      "X-Scheme-Handler/Zorv=ancien.desktop;\n"
                                      "text/html=n.desktop\n\n[Added Associations]\n"
                                      "x-scheme-handler/zorv=ancien.desktop;\n",
                                      "x-scheme-handler/zorv", "z.desktop"),
        "# moi\n[Default Applications]\nx-scheme-handler/zorv=z.desktop\n"
        "text/html=n.desktop\n\n[Added Associations]\nx-scheme-handler/zorv=ancien.desktop;\n");
    // Added at the end of the group, before the blank lines that end it.
    EXPECT_EQ(systeme::mimeapps_avec_defaut("[Default Applications]\na=b\n\n[Autre]\nc=d",
                                            "x-scheme-handler/zorv", "z.desktop"),
              "[Default Applications]\na=b\nx-scheme-handler/zorv=z.desktop\n\n[Autre]\nc=d\n");
    // Only the Default Applications group counts. Values are split on ';', blanks around them are
    // trimmed, and the empty piece after the last ';' is dropped.
    EXPECT_EQ(systeme::defauts_mimeapps("[Default Applications]\nx-scheme-handler/zorv= a.desktop ;"
                                        "b.desktop;\n[Autre]\nx-scheme-handler/zorv=c.desktop\n",
                                        "x-scheme-handler/zorv"),
              (std::vector<std::string>{"a.desktop", "b.desktop"}));
}

} // namespace
} // namespace ormelis
