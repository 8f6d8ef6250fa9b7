#pragma once

// Temporary folders for tests: a bare one, and a private home with the user's folders in it.

#include "systeme/repertoire_temporaire.hpp"
#include "vue/chromium.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ormelis::essai {

// A temporary folder for one test, removed with everything in it at the end.
class DossierTemporaire {
public:
    [[nodiscard]] const std::filesystem::path& chemin() const { return dossier_.chemin(); }

private:
    systeme::RepertoireTemporaire dossier_ =
        systeme::RepertoireTemporaire::creer("ormelis-").value();
};

// Where the test's own temporary files go while a home lives.
enum class Temporaires : unsigned char {
    // TMPDIR in the home: what the test starts there (a browser's profile, even one that a
    // killed program leaves) goes with it.
    DansLeDomicile,
    // TMPDIR as it was: for a test that looks into the home's temporary folder after a program
    // it gave it to, where the test's own helpers would leave folders of their own.
    Inchanges,
};

// The short folder of a home: its temporary files (TMPDIR) and its runtime folder
// (XDG_RUNTIME_DIR). A browser makes its sockets under TMPDIR, whose path must leave room for them
// (vue::parents_dossier_navigateur): the folder is made under the test's own TMPDIR when that is
// short enough, else in /tmp, so that whatever the length of the test's TMPDIR, the programs a
// test starts in a home keep their browsers in the home's TMPDIR, as on a desktop.
inline systeme::RepertoireTemporaire dossier_court_du_domicile() {
    constexpr std::string_view prefixe = "ormelis-t-";
    for (const std::filesystem::path& parent :
         {systeme::RepertoireTemporaire::parent(), std::filesystem::path("/tmp")}) {
        // TMPDIR in it, as long as mkdtemp makes it.
        const auto temporaires = parent / (std::string(prefixe) + "XXXXXX") / "tmp";
        if (vue::parents_dossier_navigateur(temporaires, std::nullopt).front() == temporaires)
            return systeme::RepertoireTemporaire::creer_dans(parent, prefixe).value();
    }
    ADD_FAILURE() << "no temporary folder short enough";
    return systeme::RepertoireTemporaire::creer_dans("/tmp", prefixe).value();
}

// A private home for the life of the object. One fresh folder holds the home (HOME), its
// configuration (XDG_CONFIG_HOME), data (XDG_DATA_HOME) and cache (XDG_CACHE_HOME) side by side,
// none where the home's defaults would put it, so that code which guesses a folder instead of
// reading its variable is caught; a short one beside it holds its temporary files (TMPDIR) and
// runtime folder (XDG_RUNTIME_DIR). No session bus (so no Secret Service), no proxy, no household
// address. The earlier values come back at the end, and the folders go with everything in them.
class DomicileTemporaire {
public:
    explicit DomicileTemporaire(Temporaires temporaires = Temporaires::DansLeDomicile)
        : dossier_(systeme::RepertoireTemporaire::creer("ormelis-domicile-").value()),
          court_(dossier_court_du_domicile()) {
        std::filesystem::create_directories(profil());
        std::filesystem::create_directories(config());
        std::filesystem::create_directories(this->temporaires());
        std::filesystem::create_directory(execution());
        std::filesystem::permissions(execution(), std::filesystem::perms::owner_all);
        for (const char* nom :
             {"DBUS_SESSION_BUS_ADDRESS", "ORMELIS_ORIGINE", "ORMELIS_MAISON", "http_proxy",
              "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy", "NO_PROXY"})
            poser(nom, std::nullopt);
        poser("HOME", profil());
        poser("XDG_CONFIG_HOME", config());
        poser("XDG_DATA_HOME", donnees());
        poser("XDG_CACHE_HOME", cache());
        if (temporaires == Temporaires::DansLeDomicile) {
            poser("TMPDIR", this->temporaires());
            poser("XDG_RUNTIME_DIR", execution());
        }
    }
    ~DomicileTemporaire() {
        for (const auto& [nom, valeur] : anciens_) {
            if (valeur)
                ::setenv(nom.c_str(), valeur->c_str(), 1);
            else
                ::unsetenv(nom.c_str());
        }
        // A test may have taken its own rights on the folder away; it goes all the same.
        std::error_code ignoree;
        std::filesystem::permissions(racine(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignoree);
    }
    DomicileTemporaire(const DomicileTemporaire&) = delete;
    DomicileTemporaire& operator=(const DomicileTemporaire&) = delete;

    // The folder that holds it all, with room for the test's own files.
    [[nodiscard]] const std::filesystem::path& racine() const { return dossier_.chemin(); }
    // HOME.
    [[nodiscard]] std::filesystem::path profil() const { return racine() / "maison"; }
    // XDG_CONFIG_HOME, where user-dirs.dirs is.
    [[nodiscard]] std::filesystem::path config() const { return racine() / "config"; }
    // XDG_DATA_HOME, and the program's data folder in it.
    [[nodiscard]] std::filesystem::path donnees() const { return racine() / "donnees"; }
    [[nodiscard]] std::filesystem::path dossier_donnees() const {
        return donnees() / "Zorvane" / "Ormelis";
    }
    // XDG_CACHE_HOME.
    [[nodiscard]] std::filesystem::path cache() const { return racine() / "cache"; }
    // TMPDIR for the programs the test starts here, and for the test itself unless told
    // otherwise; the programs keep their browsers' folders there.
    [[nodiscard]] std::filesystem::path temporaires() const { return court_.chemin() / "tmp"; }
    // XDG_RUNTIME_DIR, likewise.
    [[nodiscard]] std::filesystem::path execution() const { return court_.chemin() / "run"; }

    // What puts a program that the test starts in this home, as "NAME=value" entries.
    [[nodiscard]] std::vector<std::string> environnement() const {
        return {"HOME=" + profil().string(),           "XDG_CONFIG_HOME=" + config().string(),
                "XDG_DATA_HOME=" + donnees().string(), "XDG_CACHE_HOME=" + cache().string(),
                "TMPDIR=" + temporaires().string(),    "XDG_RUNTIME_DIR=" + execution().string()};
    }

    // Makes `sous_dossier` of the home and names it in user-dirs.dirs under `cle`
    // (XDG_DOWNLOAD_DIR, XDG_DOCUMENTS_DIR), beside the folders named before.
    std::filesystem::path dossier_utilisateur(const std::string& cle,
                                              const std::string& sous_dossier) {
        const auto d = profil() / sous_dossier;
        std::filesystem::create_directories(d);
        lignes_ += cle + "=\"$HOME/" + sous_dossier + "\"\n";
        ecrire_user_dirs(lignes_);
        return d;
    }

    // user-dirs.dirs made of `texte` alone.
    void ecrire_user_dirs(const std::string& texte) const {
        std::ofstream(config() / "user-dirs.dirs", std::ios::binary | std::ios::trunc) << texte;
    }

private:
    void poser(const std::string& nom, const std::optional<std::filesystem::path>& valeur) {
        const char* ancien = std::getenv(nom.c_str());
        anciens_.emplace_back(nom, ancien ? std::optional<std::string>(ancien) : std::nullopt);
        if (valeur)
            ::setenv(nom.c_str(), valeur->c_str(), 1);
        else
            ::unsetenv(nom.c_str());
    }

    systeme::RepertoireTemporaire dossier_;
    systeme::RepertoireTemporaire court_;
    std::vector<std::pair<std::string, std::optional<std::string>>> anciens_;
    std::string lignes_;
};

// A test in a private home of its own, made before the test and removed after it. It is named
// `domicile`: many tests name the household stand-in `maison`.
class EssaiEnDomicileTemporaire : public ::testing::Test {
protected:
    DomicileTemporaire domicile;
};

} // namespace ormelis::essai
