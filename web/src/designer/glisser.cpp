/*
 * Turns a pointer drag or an arrow key into a box's new geometry in millimetres.
 * calculer_glissement sends a press without a handle to deplacer and one with a handle to
 * redimensionner. Both build per-axis candidates with reperes_magnetiques, snap against them,
 * round to 0.5 mm and report the guide lines they met. A move snaps its start, end or centre to
 * the nearest candidate through aimanter; a resize snaps each moved edge to the first close
 * candidate through premier_proche. Nothing is kept between calls: the geometry at the press and
 * the total pointer offset come in with each one.
 */
#include "designer/glisser.hpp"

#include "json/sink.hpp"
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ormelis::designer {

std::vector<double> reperes_magnetiques(Axe axe, std::span<const Geometrie> geometries) {
    // The page's extent on the asked axis; the list holds 5 page candidates plus 2 per geometry.
    const double e = axe == Axe::X ? LARGEUR_PAGE_MM : HAUTEUR_PAGE_MM;
    std::vector<double> candidats = {0, MARGE_MM, e / 2, e - MARGE_MM, e};
    candidats.reserve(candidats.size() + 2 * geometries.size());
    for (const Geometrie& g : geometries) {
        const double debut = axe == Axe::X ? g.x : g.y;
        const double taille = axe == Axe::X ? g.w : g.h;
        candidats.push_back(debut);
        candidats.push_back(debut + taille);
    }
    return candidats;
}

// Compares the span's start, end and centre with each candidate and keeps the smallest distance
// under the snapping distance. Because the test is strict, an equal distance found later never
// replaces it. Example: start 48.5, size 20, a candidate at 70 and none nearer: the end is 1.5 mm
// away, so the start becomes 70 − 20 = 50 and the guide is 70. With no candidate close enough, the
// start comes back unchanged and no guide is set.
Aimantage aimanter(double debut, double taille, std::span<const double> candidats) {
    Aimantage resultat{debut, std::nullopt};
    std::optional<double> tenue; // the distance of what is held
    for (double c : candidats) {
        const double points[] = {debut, debut + taille, debut + 0.5 * taille};
        // The start each point would force if it sat on c: itself, the candidate minus the size,
        // or the candidate minus half the size.
        const double debuts[] = {c, c - taille, c - 0.5 * taille};
        for (int i = 0; i < 3; ++i) {
            const double d = std::abs(points[i] - c);
            if (d < DISTANCE_AIMANT_MM && (!tenue || d < *tenue)) {
                tenue = d;
                resultat = {debuts[i], c};
            }
        }
    }
    return resultat;
}

// Example: 12.25 with a step of 0.5 gives 24.5 steps, which std::round takes to 25, so the result
// is 12.5.
double arrondir_au_pas(double valeur, double pas) {
    return std::round(valeur / pas) * pas;
}

namespace {

constexpr double DEMI_MM = 0.5;

bool contient(const std::string& poignee, char bord) {
    return poignee.find(bord) != std::string::npos;
}

// The first candidate closer than the snapping distance, in list order (not the nearest).
std::optional<double> premier_proche(double point, std::span<const double> candidats) {
    for (double c : candidats)
        if (std::abs(point - c) < DISTANCE_AIMANT_MM)
            return c;
    return std::nullopt;
}

// With the guides off, the offset is rounded to whole millimetres, clamped and reported with no
// guides. With them on, the start is clamped before snapping, so the snap compares a position
// already on the page, and only then is the result rounded to 0.5 mm.
ResultatGlissement deplacer(const Geometrie& g0, double dx, double dy, Guides guides,
                            std::span<const Geometrie> autres) {
    ResultatGlissement r{g0, {}};
    if (guides == Guides::Inactifs) {
        r.geometrie.x = std::clamp(arrondir_au_pas(g0.x + dx, 1), 0.0, X_MAX_MM);
        r.geometrie.y = std::clamp(arrondir_au_pas(g0.y + dy, 1), 0.0, Y_MAX_MM);
        return r;
    }
    const auto ax =
        aimanter(std::clamp(g0.x + dx, 0.0, X_MAX_MM), g0.w, reperes_magnetiques(Axe::X, autres));
    const auto ay =
        aimanter(std::clamp(g0.y + dy, 0.0, Y_MAX_MM), g0.h, reperes_magnetiques(Axe::Y, autres));
    if (ax.repere)
        r.reperes.push_back({*ax.repere, Axe::X});
    if (ay.repere)
        r.reperes.push_back({*ay.repere, Axe::Y});
    // A snapped position may lie past the limits: the guide it meets is on the page anyway.
    r.geometrie.x = arrondir_au_pas(ax.debut, DEMI_MM);
    r.geometrie.y = arrondir_au_pas(ay.debut, DEMI_MM);
    return r;
}

ResultatGlissement redimensionner(const Geometrie& g0, const std::string& poignee, double dx,
                                  double dy, Redimension redimension,
                                  std::span<const Geometrie> autres) {
    // In symmetric mode the dragged edge moves by twice the offset and the start moves the other
    // way by the offset, so the centre stays put. Example: x 10, w 40, 'e' dragged by 5 gives w 50
    // and x 5, and the centre stays at 30.
    const bool symetrique = redimension == Redimension::Symetrique;
    double x = g0.x, y = g0.y, w = g0.w, h = g0.h;
    if (contient(poignee, 'e')) {
        // The width floor applies before snapping; the opposite edge does not follow when the
        // floor is hit.
        w = std::max(g0.w + (symetrique ? 2 * dx : dx), LARGEUR_MIN_MM);
        if (symetrique)
            x = g0.x - dx;
    }
    if (contient(poignee, 'w')) {
        x = g0.x + dx;
        w = std::max(g0.w - (symetrique ? 2 * dx : dx), LARGEUR_MIN_MM);
    }
    if (contient(poignee, 's')) {
        h = std::max(g0.h + (symetrique ? 2 * dy : dy), HAUTEUR_MIN_MM);
        if (symetrique)
            y = g0.y - dy;
    }
    if (contient(poignee, 'n')) {
        y = g0.y + dy;
        h = std::max(g0.h - (symetrique ? 2 * dy : dy), HAUTEUR_MIN_MM);
    }

    // Only the edges the handle moves snap, to the first candidate in list order.
    const auto cx = reperes_magnetiques(Axe::X, autres);
    const auto cy = reperes_magnetiques(Axe::Y, autres);
    std::vector<Repere> reperes;
    if (contient(poignee, 'e')) {
        // The 'e' edge snaps by changing the width alone, so the left edge stays where the resize
        // put it.
        if (auto c = premier_proche(x + w, cx)) {
            w = *c - x;
            reperes.push_back({*c, Axe::X});
        }
    }
    if (contient(poignee, 'w')) {
        if (auto c = premier_proche(x, cx)) {
            // The 'w' edge snaps by moving x and growing the width by the same amount, which keeps
            // the right edge fixed.
            w += x - *c;
            x = *c;
            reperes.push_back({*c, Axe::X});
        }
    }
    if (contient(poignee, 's')) {
        if (auto c = premier_proche(y + h, cy)) {
            h = *c - y;
            reperes.push_back({*c, Axe::Y});
        }
    }
    if (contient(poignee, 'n')) {
        if (auto c = premier_proche(y, cy)) {
            h += y - *c;
            y = *c;
            reperes.push_back({*c, Axe::Y});
        }
    }
    // Snapping can shrink a side below its minimum or past zero, so the minimums are applied again
    // before rounding.
    return {{arrondir_au_pas(x, DEMI_MM), arrondir_au_pas(y, DEMI_MM),
             arrondir_au_pas(std::max(w, LARGEUR_MIN_MM), DEMI_MM),
             arrondir_au_pas(std::max(h, HAUTEUR_MIN_MM), DEMI_MM)},
            std::move(reperes)};
}

} // namespace

ResultatGlissement calculer_glissement(const GlissementBoite& glissement, double dx, double dy,
                                       Guides guides, Redimension redimension,
                                       std::span<const Geometrie> autres) {
    // A press without a handle is a move; with one it is a resize, which snaps whatever the guides
    // say.
    if (!glissement.poignee)
        return deplacer(glissement.geometrie, dx, dy, guides, autres);
    return redimensionner(glissement.geometrie, *glissement.poignee, dx, dy, redimension, autres);
}

std::string script_capture_pointeur(std::string_view id, std::int32_t p) {
    std::string litteral;
    // The id goes into the script as a quoted JSON string literal, escaped, rather than pasted as
    // raw text. Example: id boite-1 and pointer 3 give
    // document.getElementById("boite-1")?.setPointerCapture(3);
    json::append_string(litteral, id);
    return fmt::format("document.getElementById({})?.setPointerCapture({});", litteral, p);
}

void capturer_pointeur(vue::Pont& pont, std::string_view id, std::int32_t p) {
    pont.executer(script_capture_pointeur(id, p));
}

Geometrie decaler(Geometrie g, double dx, double dy, Guides guides) {
    // Rounding comes before the clamp, so the page limits hold even when they are not a multiple
    // of the step.
    const double pas = guides == Guides::Actifs ? DEMI_MM : 1.0;
    g.x = std::clamp(arrondir_au_pas(g.x + dx, pas), 0.0, X_MAX_MM);
    g.y = std::clamp(arrondir_au_pas(g.y + dy, pas), 0.0, Y_MAX_MM);
    return g;
}

} // namespace ormelis::designer
