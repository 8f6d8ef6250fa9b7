#pragma once

#include "systeme/enfant.hpp"
#include "systeme/repertoire_temporaire.hpp"
#include "vue/processus_navigateur.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::vue {

enum class Affichage : unsigned char {
    Auto,     // an app window when a display exists, headless otherwise
    Fenetre,  // an app window
    SansTete, // headless (tests, machines without a display)
};

struct OptionsChromium {
    Affichage affichage = Affichage::Auto;
    // The window's first size; the Navigateur then sets the exact inner size.
    int largeur = 1280;
    int hauteur = 860;
};

// Whether a graphical session is there to open a window in.
[[nodiscard]] bool affichage_present();

// The program to start: $ORMELIS_CHROMIUM, else "chromium" from the PATH.
[[nodiscard]] std::string programme_chromium();

// The account the browser runs under: Chromium refuses to start its sandbox as root.
enum class Compte : unsigned char { Ordinaire, Root };

// The command-line arguments of a Chromium driven over the DevTools pipe: an app window for
// Affichage::Fenetre, headless for any other (Auto is decided before, from the display).
[[nodiscard]] std::vector<std::string> arguments_chromium(const OptionsChromium& options,
                                                          const std::filesystem::path& profil,
                                                          Affichage affichage, Compte compte);

// The temporary folder of a browser run: its private profile ("profil"), its own temporary folder
// ("tmp", its TMPDIR, where it keeps the sockets of its single-instance check), and the folders
// it would otherwise make in the user's home ("config", its CHROME_CONFIG_HOME, where its crash
// reports go; "cache", its XDG_CACHE_HOME), under a lock that lives as long as the run
// (systeme/abandons.hpp).
inline constexpr std::string_view prefixe_dossier_navigateur = "ormelis-chromium-";

// Where a run's folder may go, best first: the temporary folder `temporaire`, the user's runtime
// folder `execution`, /tmp; each only when its path is short enough. The browser makes its
// sockets under the run's folder, and a socket's path holds 107 bytes at most: under a longer
// one, the browser cannot start at all.
[[nodiscard]] std::vector<std::filesystem::path>
parents_dossier_navigateur(const std::filesystem::path& temporaire,
                           const std::optional<std::filesystem::path>& execution);
// The same from the environment ($TMPDIR, $XDG_RUNTIME_DIR).
[[nodiscard]] std::vector<std::filesystem::path> parents_dossier_navigateur();

// Removes the folders that runs killed outright left where runs put them; a live run's stay.
void supprimer_dossiers_navigateur_abandonnes();

// Debian's Chromium, driven over --remote-debugging-pipe (never a port: no other local process
// can reach it), with a private profile made fresh for each run and removed at the end, and
// nothing of its own left in our temporary folder or in the user's home.
class Chromium final : public ProcessusNavigateur {
public:
    explicit Chromium(OptionsChromium options = {}) : options_(options) {}
    ~Chromium() override;

    [[nodiscard]] std::expected<std::unique_ptr<Transport>, std::string> lancer() override;
    void arreter() override;
    [[nodiscard]] std::optional<pid_t> groupe() const override;
    [[nodiscard]] std::optional<int> code_de_sortie() const override;
    [[nodiscard]] std::optional<int> signal_de_fin() const override;

private:
    OptionsChromium options_;
    std::optional<systeme::RepertoireTemporaire> dossier_;
    systeme::Enfant enfant_;
};

} // namespace ormelis::vue
