// The places of the platform: its two origins, the data folder, the designer's state files.

#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "plateforme/dossier_donnees.hpp"
#include "plateforme/origines.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ormelis::plateforme {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary home from the base fixture.
class LieuxTest : public essai::EssaiEnDomicileTemporaire {};

TEST_F(LieuxTest, OriginesLuesAChaqueAppel) {
    struct Cas {
        std::optional<std::string> valeur;
        std::string editeur;
    };
    // When unset, the built-in origin applies. When set, the value is used as it is, whether
    // empty, padded with spaces, or ending with a slash. A value that is not valid text falls back
    // to the built-in origin.
    const Cas cas[] = {
        {std::nullopt, "https://editeur.zorvane.fr"},
        {"http://127.0.0.1:4321", "http://127.0.0.1:4321"},
        {"http://127.0.0.1:4321/", "http://127.0.0.1:4321/"}, // no slash added or removed
        {"", ""},                                             // set and empty: used as set
        {" https://x.fr ", " https://x.fr "},
        {"https://\xFF.fr", "https://editeur.zorvane.fr"}, // not valid text: the built-in one
    };
    for (const auto& c : cas) {
        if (c.valeur) {
            ::setenv("ORMELIS_ORIGINE", c.valeur->c_str(), 1);
            ::setenv("ORMELIS_MAISON", c.valeur->c_str(), 1);
        } else {
            ::unsetenv("ORMELIS_ORIGINE");
            ::unsetenv("ORMELIS_MAISON");
        }
        EXPECT_EQ(origine_editeur(), c.editeur);
        // The household origin follows the editor's origin: built-in when the editor's is
        // built-in, and otherwise the same value.
        EXPECT_EQ(origine_maison(), c.editeur == "https://editeur.zorvane.fr"
                                        ? "https://maison.zorvane.fr"
                                        : c.editeur);
    }
}

TEST_F(LieuxTest, DossierDeDonneesCreePrive) {
    ::umask(022);
    auto dossier = dossier_donnees();
    ASSERT_TRUE(dossier.has_value());
    EXPECT_EQ(*dossier, domicile.dossier_donnees());
    for (const fs::path& p :
         {*dossier, dossier->parent_path(), dossier->parent_path().parent_path()}) {
        struct stat etat {};
        ASSERT_EQ(::stat(p.c_str(), &etat), 0);
        EXPECT_EQ(etat.st_mode & 0777, 0700u) << p;
    }
    // Without XDG_DATA_HOME (or with a relative one): ~/.local/share.
    for (const char* valeur : {static_cast<const char*>(nullptr), "relatif/donnees"}) {
        if (valeur)
            ::setenv("XDG_DATA_HOME", valeur, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(dossier_donnees(),
                  domicile.profil() / ".local" / "share" / "Zorvane" / "Ormelis");
    }
}

TEST_F(LieuxTest, FichiersDEtat) {
    const fs::path etat = domicile.dossier_donnees() / "etat";
    // A key becomes etat/<key>.json unchanged, even when it is empty or ".". Keys holding a slash,
    // a backslash, a leading slash, a NUL or a newline give no path at all.
    const std::pair<std::string_view, std::optional<fs::path>> cas[] = {
        {"brouillon", etat / "brouillon.json"},
        {"modele:mdl-avoir", etat / "modele:mdl-avoir.json"}, // used unchanged
        {"", etat / ".json"},
        {".", etat / "..json"},
        {"a/b", std::nullopt},
        {"..\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {std::string_view("a\0b", 3), std::nullopt},
        {"a\nb", std::nullopt},
    };
    // fichier_etat only computes paths: after every case the "etat" folder still does not exist.
    for (const auto& [cle, chemin] : cas)
        EXPECT_EQ(fichier_etat(cle), chemin) << cle;
    // The folder "etat" is the designer's to make.
    EXPECT_FALSE(fs::exists(etat));
}

} // namespace
} // namespace ormelis::plateforme
