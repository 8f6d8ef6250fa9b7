#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

// A bound on the hand-offs of links to other programs of the platform, kept for the user's
// session whatever the links and the environment. Two launchers that hand each other a new link
// each time (a link rewritten, or the chain of links that goes with a hand-off dropped with the
// environment) would otherwise start the editor again and again for ever.
namespace ormelis::demarrage {

// Hand-offs that follow one another, each within `intervalle_renvois` of the one before, by all
// the starts of the program together, make one run; a run holds at most `renvois_max` of them.
// A loop of launchers, however slow the machine, makes one run, and stops; a user who opens links
// for other programs now and then never makes one that long.
inline constexpr std::size_t renvois_max = 8;
inline constexpr std::chrono::seconds intervalle_renvois{10};

enum class Renvoi : unsigned char {
    Permis,         // counted: the link may go
    TropRapproches, // the run already holds renvois_max: it does not go
    SansCompte,     // no private place to count in: it does not go either
};

// What a start asks before it hands a link on; the real one is compter_renvoi_du_programme.
using CompteurRenvois = std::function<Renvoi()>;

// Counts one hand-off at `maintenant` in the file `compte` (made when missing, locked meanwhile,
// the times of the current run's hand-offs in it): Permis, and counted, unless the run already
// holds renvois_max, its last hand-off less than intervalle_renvois ago. A file that is not the
// user's own plain file gives SansCompte.
[[nodiscard]] Renvoi compter_renvoi(const std::filesystem::path& compte,
                                    std::chrono::system_clock::time_point maintenant);

// Where the count is kept, "ormelis-renvois": in the user's runtime folder, else in a private
// folder of ours in /tmp, made when missing ("ormelis-" and the user's id). Nothing when neither
// is private.
[[nodiscard]] std::optional<std::filesystem::path> fichier_compte_renvois();

// compter_renvoi on that file, now.
[[nodiscard]] Renvoi compter_renvoi_du_programme();

} // namespace ormelis::demarrage
