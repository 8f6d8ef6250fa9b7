#pragma once

// Helpers for tests that drive a Navigateur: running a coroutine to its end on a test's
// io_context, and a throw-away home folder.

#include "systeme/repertoire_temporaire.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace ormelis::essai {

// Runs `tache` on `contexte` until it ends and gives its value. It runs one handler at a time
// rather than run() to the end: a live Navigateur keeps the context busy for good. The work
// guard keeps run_one() waiting while an answer is on its way from another thread.
template <class T>
T executer(asio::io_context& contexte, asio::awaitable<T> tache) {
    std::optional<T> resultat;
    std::exception_ptr erreur;
    bool fini = false;
    auto garde = asio::make_work_guard(contexte);
    asio::co_spawn(contexte, std::move(tache), [&](std::exception_ptr e, T valeur) {
        erreur = e;
        if (!e)
            resultat.emplace(std::move(valeur));
        fini = true;
    });
    contexte.restart();
    while (!fini && contexte.run_one() != 0) {
    }
    if (erreur)
        std::rethrow_exception(erreur);
    if (!resultat)
        throw std::logic_error("la tâche ne s'est pas terminée");
    return std::move(*resultat);
}

// A fresh HOME with its XDG folders for the life of the object: HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR point into it (so a browser's profile, even one left
// by a killed program, goes with it); the previous values come back at the end.
class MaisonTemporaire {
public:
    MaisonTemporaire() : dossier_(systeme::RepertoireTemporaire::creer("ormelis-maison-").value()) {
        const auto& h = dossier_.chemin();
        poser("HOME", h);
        poser("XDG_CONFIG_HOME", h / ".config");
        poser("XDG_DATA_HOME", h / ".local" / "share");
        poser("XDG_CACHE_HOME", h / ".cache");
        poser("TMPDIR", h / "tmp");
        std::filesystem::create_directories(h / ".config");
        std::filesystem::create_directories(h / "tmp");
    }
    ~MaisonTemporaire() {
        for (const auto& [nom, valeur] : anciens_) {
            if (valeur)
                ::setenv(nom.c_str(), valeur->c_str(), 1);
            else
                ::unsetenv(nom.c_str());
        }
    }
    MaisonTemporaire(const MaisonTemporaire&) = delete;
    MaisonTemporaire& operator=(const MaisonTemporaire&) = delete;

    [[nodiscard]] const std::filesystem::path& chemin() const { return dossier_.chemin(); }

    // Makes `sous_dossier` of the home and names it in user-dirs.dirs under `cle`
    // (XDG_DOWNLOAD_DIR, XDG_DOCUMENTS_DIR).
    std::filesystem::path dossier_utilisateur(const std::string& cle,
                                              const std::string& sous_dossier) {
        const auto d = chemin() / sous_dossier;
        std::filesystem::create_directories(d);
        lignes_ += cle + "=\"$HOME/" + sous_dossier + "\"\n";
        ecrire_user_dirs(lignes_);
        return d;
    }

    void ecrire_user_dirs(const std::string& texte) {
        std::FILE* f = std::fopen((chemin() / ".config" / "user-dirs.dirs").c_str(), "w");
        std::fputs(texte.c_str(), f);
        std::fclose(f);
    }

private:
    void poser(const std::string& nom, const std::filesystem::path& valeur) {
        if (!anciens_.contains(nom)) {
            const char* ancien = std::getenv(nom.c_str());
            anciens_[nom] = ancien ? std::optional<std::string>(ancien) : std::nullopt;
        }
        ::setenv(nom.c_str(), valeur.c_str(), 1);
    }

    systeme::RepertoireTemporaire dossier_;
    std::map<std::string, std::optional<std::string>> anciens_;
    std::string lignes_;
};

} // namespace ormelis::essai
