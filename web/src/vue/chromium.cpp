#include "vue/chromium.hpp"

#include "systeme/abandons.hpp"
#include "systeme/appels.hpp"
#include "systeme/dossier_execution.hpp"
#include "systeme/environnement.hpp"
#include "systeme/fichier.hpp"
#include "vue/profil_chromium.hpp"
#include "vue/transport_tube.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <sys/un.h>

namespace ormelis::vue {

bool affichage_present() {
    return systeme::variable_non_vide("DISPLAY") || systeme::variable_non_vide("WAYLAND_DISPLAY");
}

std::string programme_chromium() {
    if (systeme::variable_non_vide("ORMELIS_CHROMIUM"))
        return systeme::variable_environnement("ORMELIS_CHROMIUM");
    return "chromium";
}

std::vector<std::string> arguments_chromium(const OptionsChromium& options,
                                            const std::filesystem::path& profil,
                                            Affichage affichage, Compte compte) {
    const bool fenetre = affichage == Affichage::Fenetre;
    std::vector<std::string> a{
        "--remote-debugging-pipe",
        // Without a profile of its own, Chromium hands the window to the user's running browser.
        "--user-data-dir=" + profil.string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--password-store=basic",
        // No traffic of its own: the machine may have no network, and we want none anyway.
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        // The screens are French on purpose: no offer to translate them (the profile's
        // preferences say so too: the switch alone lets the bubble through at times).
        "--disable-features=Translate",
        "--window-size=" + std::to_string(options.largeur) + "," + std::to_string(options.hauteur),
    };
    // Chromium refuses to start its sandbox as root. --test-type keeps away the warning bar
    // about it, which would take its height from the page after the window got its size.
    if (compte == Compte::Root) {
        a.emplace_back("--no-sandbox");
        a.emplace_back("--test-type");
    }
    // An app window needs a document URL of its own: given about:blank, Chromium opens an
    // ordinary window on its new-tab page instead.
    if (!fenetre)
        a.emplace_back("--headless");
    a.emplace_back((fenetre ? "--app=" : "") + std::string(page_de_depart));
    return a;
}

Chromium::~Chromium() {
    arreter();
}

namespace {

// The longest path a socket can have (sockaddr_un's sun_path, its NUL aside).
constexpr std::size_t longueur_socket_max = sizeof(sockaddr_un::sun_path) - 1;
// What a run adds under its parent before the browser's own temporary folder: "/", the prefix,
// mkdtemp's six characters, "/tmp".
constexpr std::size_t longueur_dossier_run = 1 + prefixe_dossier_navigateur.size() + 6 + 4;
// What the browser adds there: its single-instance socket in a folder of its own,
// "/org.chromium.Chromium.XXXXXX/SingletonSocket" (45 characters; Chrome's names are shorter),
// with some room to spare.
constexpr std::size_t longueur_sockets_navigateur = 50;

bool assez_court(const std::filesystem::path& parent) {
    return parent.native().size() + longueur_dossier_run + longueur_sockets_navigateur <=
           longueur_socket_max;
}

} // namespace

std::vector<std::filesystem::path>
parents_dossier_navigateur(const std::filesystem::path& temporaire,
                           const std::optional<std::filesystem::path>& execution) {
    std::vector<std::filesystem::path> parents;
    auto ajouter = [&](const std::filesystem::path& p) {
        if (assez_court(p) && std::ranges::find(parents, p) == parents.end())
            parents.push_back(p);
    };
    ajouter(temporaire);
    if (execution)
        ajouter(*execution);
    ajouter("/tmp");
    return parents;
}

std::vector<std::filesystem::path> parents_dossier_navigateur() {
    return parents_dossier_navigateur(systeme::RepertoireTemporaire::parent(),
                                      systeme::dossier_execution());
}

void supprimer_dossiers_navigateur_abandonnes() {
    for (const auto& parent : parents_dossier_navigateur())
        (void)systeme::supprimer_dossiers_abandonnes(parent, prefixe_dossier_navigateur);
}

std::expected<std::unique_ptr<Transport>, std::string> Chromium::lancer() {
    // The first place that takes it: a temporary folder that is full or read-only is no reason
    // not to start.
    std::expected<systeme::RepertoireTemporaire, systeme::ErreurSysteme> dossier =
        std::unexpected(systeme::ErreurSysteme{"mkdtemp", ENOENT});
    for (const auto& parent : parents_dossier_navigateur()) {
        dossier = systeme::RepertoireTemporaire::creer_dans(parent, prefixe_dossier_navigateur,
                                                            systeme::Vie::Verrouillee);
        if (dossier)
            break;
    }
    if (!dossier)
        return std::unexpected("profil du navigateur impossible à créer (" +
                               dossier.error().texte() + ")");
    const auto profil = dossier->chemin() / "profil";
    const auto temporaire = dossier->chemin() / "tmp";
    const auto configuration = dossier->chemin() / "config";
    const auto cache = dossier->chemin() / "cache";
    for (const auto& d : {profil, temporaire, configuration, cache})
        if (auto cree = systeme::creer_dossiers_manquants(d, 0700); !cree)
            return std::unexpected("profil du navigateur impossible à créer (" +
                                   cree.error().texte() + ")");
    if (auto prepare = preparer_profil(profil); !prepare)
        return std::unexpected("profil du navigateur impossible à créer (" +
                               prepare.error().texte() + ")");
    auto vers = systeme::tube();
    auto depuis = systeme::tube();
    if (!vers || !depuis)
        return std::unexpected("canal du navigateur impossible à ouvrir (" +
                               (vers ? depuis.error() : vers.error()).texte() + ")");

    const bool fenetre = options_.affichage == Affichage::Fenetre ||
                         (options_.affichage == Affichage::Auto && affichage_present());
    const auto arguments =
        arguments_chromium(options_, profil, fenetre ? Affichage::Fenetre : Affichage::SansTete,
                           systeme::utilisateur_effectif() == 0 ? Compte::Root : Compte::Ordinaire);
    // The browser reads our messages on its fd 3 and writes its own on fd 4.
    const std::array redirections{systeme::Redirection{vers->lecture.get(), 3},
                                  systeme::Redirection{depuis->ecriture.get(), 4}};
    const auto programme = programme_chromium();
    // In a group of its own, so that its helpers can be stopped with it.
    // What it keeps in its temporary folder goes with ours, even when it has to be killed; so do
    // the folders it would make in the user's home whatever its profile: its crash reports' (under
    // its own configuration folder, ~/.config/chromium, which --crash-dumps-dir does not move) and
    // the caches of its libraries (dconf's, mesa's shaders, fontconfig's). The user's own
    // configuration (XDG_CONFIG_HOME: the desktop's settings, its fonts') stays what it reads.
    const std::array variables{"TMPDIR=" + temporaire.string(),
                               "CHROME_CONFIG_HOME=" + configuration.string(),
                               "XDG_CACHE_HOME=" + cache.string()};
    auto enfant = systeme::lancer_enfant(programme, arguments, redirections,
                                         systeme::Groupe::Propre, variables);
    if (!enfant)
        return std::unexpected("le navigateur « " + programme + " » n'a pas démarré (" +
                               enfant.error().texte() + ")");

    // Our copies of the browser's ends go now: when the browser dies, our read sees the end.
    vers->lecture.fermer();
    depuis->ecriture.fermer();
    // The browser leads its own group: its id is the browser's pid.
    dossier->noter_groupe(enfant->pid());
    dossier_ = std::move(*dossier);
    enfant_ = std::move(*enfant);
    return std::make_unique<TransportTube>(std::move(vers->ecriture), std::move(depuis->lecture));
}

std::optional<pid_t> Chromium::groupe() const {
    // The browser leads its own group: the group's id is its pid.
    if (!enfant_.vivant())
        return std::nullopt;
    return enfant_.pid();
}

std::optional<int> Chromium::code_de_sortie() const {
    return enfant_.code_de_sortie();
}

std::optional<int> Chromium::signal_de_fin() const {
    return enfant_.signal_de_fin();
}

void Chromium::arreter() {
    // The closed pipe tells Chromium to quit; it takes a fraction of a second. One that hangs
    // is killed, so the browser never outlives us by more than this.
    if (enfant_.vivant() && !enfant_.attendre(std::chrono::seconds(5)))
        enfant_.tuer();
    // A browser that died leaves helpers that go some time later (long on a loaded machine) and
    // may still write into the profile meanwhile: every process of its group goes first, then
    // the folder.
    (void)enfant_.tuer_groupe(std::chrono::seconds(60));
    dossier_.reset();
}

} // namespace ormelis::vue
