#pragma once

// A display of its own (Xvfb) for a test's app windows, and the test's own X client on it.

#include "essai_attente.hpp"
#include "essai_navigateur.hpp"
#include "essai_programme.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/navigateur.hpp"

#include <asio/io_context.hpp>
#include <csignal>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::essai {

// DISPLAY set to `nom` for as long as the object lives, then as it was.
class AffichagePose {
public:
    explicit AffichagePose(const std::string& nom) {
        if (const char* ancien = std::getenv("DISPLAY"))
            avant_ = ancien;
        ::setenv("DISPLAY", nom.c_str(), 1);
    }
    ~AffichagePose() {
        if (avant_)
            ::setenv("DISPLAY", avant_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    AffichagePose(const AffichagePose&) = delete;
    AffichagePose& operator=(const AffichagePose&) = delete;

private:
    std::optional<std::string> avant_;
};

// A display of its own (Xvfb), for the browser's app window. Xvfb picks a free display and writes
// its number on its standard output once it accepts clients. It listens on the abstract socket
// alone, which no other server can hold at once: the lock files and sockets in /tmp/.X11-unix,
// which other programs of a shared machine remove or leave behind, could give two servers of
// tests run side by side the same display, and a browser the other test's server, which goes
// with that test. -noreset: by default the server resets when its last client leaves, and a
// browser connecting during that reset (while the test's own client comes and goes, looking for
// the window) is refused and quits with "Missing X server". Ended with SIGTERM, after the
// browser, so that it removes its lock file.
class AffichageVirtuel {
public:
    // `ecran`: the screen's size, as Xvfb takes it ("1024x768").
    explicit AffichageVirtuel(const std::filesystem::path& racine,
                              const std::string& ecran = "1600x1000")
        : xvfb_(dossier(racine), "/usr/bin/Xvfb",
                {"-displayfd", "1", "-screen", "0", ecran + "x24", "-nolisten", "tcp", "-nolisten",
                 "unix", "-noreset"}) {
        std::string numero;
        if (attendre_que([&] {
                numero = xvfb_.sortie();
                return numero.find('\n') != std::string::npos;
            }))
            nom_ = ":" + numero.substr(0, numero.find('\n'));
    }
    ~AffichageVirtuel() { (void)xvfb_.arreter(SIGTERM); }
    AffichageVirtuel(const AffichageVirtuel&) = delete;
    AffichageVirtuel& operator=(const AffichageVirtuel&) = delete;

    // Empty when Xvfb gave no display.
    [[nodiscard]] const std::string& nom() const { return nom_; }
    [[nodiscard]] std::string erreur() const { return xvfb_.erreur(); }

    // The web view in an app window on this display.
    std::expected<std::unique_ptr<vue::Navigateur>, std::string>
    ouvrir(asio::io_context& contexte) const {
        const AffichagePose pose(nom_);
        return executer(
            contexte, vue::Navigateur::ouvrir(contexte.get_executor(),
                                              std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                  .affichage = vue::Affichage::Fenetre}),
                                              vue::configuration_fenetre()));
    }

private:
    static std::filesystem::path dossier(const std::filesystem::path& racine) {
        auto d = racine / "xvfb";
        std::filesystem::create_directories(d);
        return d;
    }

    Programme xvfb_;
    std::string nom_;
};

// A window manager on a display: openbox, which frames each window with its title bar and its
// buttons, fits a new window to the screen, but leaves a window as large as it asks afterwards,
// past the screen's edges. Ready once it has announced itself on the root window.
class GestionnaireFenetres {
public:
    GestionnaireFenetres(const std::filesystem::path& racine, const std::string& affichage)
        : openbox_(racine, "/usr/bin/openbox", {"--sm-disable"}, environnement(affichage)) {}
    ~GestionnaireFenetres() { (void)openbox_.arreter(SIGTERM); }
    GestionnaireFenetres(const GestionnaireFenetres&) = delete;
    GestionnaireFenetres& operator=(const GestionnaireFenetres&) = delete;

    [[nodiscard]] std::string erreur() const { return openbox_.erreur(); }

private:
    static std::vector<std::string> environnement(const std::string& affichage) {
        std::vector<std::string> e;
        for (char** v = environ; *v != nullptr; ++v)
            if (!std::string_view(*v).starts_with("DISPLAY="))
                e.emplace_back(*v);
        e.push_back("DISPLAY=" + affichage);
        return e;
    }

    Programme openbox_;
};

// The test's own X client on a display, doing what a window manager does. Xlib stays in its own
// file (essai_x11.cpp): its macros (None, Status, Bool…) would meet the tests' names.
// The top-level window shown whose title (_NET_WM_NAME) is `titre`; nothing when there is none.
[[nodiscard]] std::optional<unsigned long> fenetre_nommee(const std::string& affichage,
                                                          std::string_view titre);
// A rectangle of the screen, in its pixels.
struct RectangleEcran {
    long x = 0;
    long y = 0;
    long largeur = 0;
    long hauteur = 0;
};
// Where a window lies on the screen: itself, and with its frame (the window manager's, when one
// draws it; the window itself otherwise).
struct PlaceFenetre {
    RectangleEcran fenetre;
    RectangleEcran cadre;
};
[[nodiscard]] std::optional<PlaceFenetre> place_fenetre(const std::string& affichage,
                                                        unsigned long fenetre);
// Whether a window manager runs on the display.
[[nodiscard]] bool gestionnaire_present(const std::string& affichage);
// Asks the window to close as a window manager's close button does: a WM_DELETE_WINDOW client
// message. Whether it was sent.
bool demander_la_fermeture(const std::string& affichage, unsigned long fenetre);

} // namespace ormelis::essai
