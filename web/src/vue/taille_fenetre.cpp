#include "vue/taille_fenetre.hpp"

#include "vue/messages.hpp"
#include "vue/noyau_navigateur.hpp"

#include <algorithm>
#include <cmath>
#include <spdlog/spdlog.h>
#include <utility>

namespace ormelis::vue {

namespace {

using messages::membre;

// The widest a window manager's frame is on one side of a window, title bar included, as far as it
// is guessed; and on both sides of it together, as far as it is read from where the manager put a
// window it fitted to the screen.
constexpr std::int64_t cadre_suppose_max = 32;
constexpr std::int64_t cadre_lu_max = 64;

// The frame before and after the window along one axis (left and right, or top and bottom).
// The page sees the window without the window manager's frame, but the gaps between the window and
// the edges of the work area tell it: a manager that fitted the window to the screen left it
// framed within the work area, the gaps holding the frame and nothing else. Gaps wider than
// any frame are room: then each side's frame is guessed, up to a plausible width; and a window
// that runs past one side (a manager that leaves a window larger than the screen) tells nothing
// of that side, taken as the opposite one.
std::pair<std::int64_t, std::int64_t> cadre_sur_un_axe(std::int64_t avant, std::int64_t apres) {
    if (avant >= 0 && apres >= 0 && avant + apres <= cadre_lu_max)
        return {avant, apres};
    const auto cote = [](std::int64_t ecart, std::int64_t en_face) {
        return std::clamp(ecart >= 0 ? ecart : en_face, std::int64_t{0}, cadre_suppose_max);
    };
    return {cote(avant, apres), cote(apres, avant)};
}

// Past this, a number is out of any screen's reach: the answer is not a window's.
constexpr double mesure_max = 1e7;

struct Cotes {
    std::int64_t gauche = 0;
    std::int64_t droite = 0;
    std::int64_t haut = 0;
    std::int64_t bas = 0;
};

Cotes cadre_du_gestionnaire(const MesureFenetre& m) {
    const auto& e = *m.ecran;
    const auto [gauche, droite] =
        cadre_sur_un_axe(e.x - e.zone_x, e.zone_x + e.zone_largeur - (e.x + m.largeur_exterieure));
    const auto [haut, bas] =
        cadre_sur_un_axe(e.y - e.zone_y, e.zone_y + e.zone_hauteur - (e.y + m.hauteur_exterieure));
    return {gauche, droite, haut, bas};
}

// The place, along one axis, where a window of that length lies on the work area with its frame,
// as near as it can be to where it is.
std::int64_t place_sur_la_zone(std::int64_t place, std::int64_t longueur, std::int64_t debut_zone,
                               std::int64_t longueur_zone, std::int64_t avant, std::int64_t apres) {
    return std::max(debut_zone + avant,
                    std::min(place, debut_zone + longueur_zone - apres - longueur));
}

} // namespace

std::optional<MesureFenetre> lire_mesure_fenetre(const json::Value& valeur) {
    if (!valeur.is_array() || (valeur.size() != 4 && valeur.size() != 10) ||
        !std::ranges::all_of(valeur, [](const json::Value& x) {
            return x.is_number() && std::abs(x.get<double>()) < mesure_max;
        }))
        return std::nullopt;
    const auto v = [&](std::size_t i) {
        return static_cast<std::int64_t>(std::lround(valeur[i].get<double>()));
    };
    MesureFenetre m{v(0), v(1), v(2), v(3), std::nullopt};
    if (valeur.size() == 10) {
        m.ecran = MesureFenetre::Ecran{v(4), v(5), v(6), v(7), v(8), v(9)};
        if (m.ecran->zone_largeur <= 0 || m.ecran->zone_hauteur <= 0)
            return std::nullopt;
    }
    return m;
}

bool mesure_posee(const MesureFenetre& m) {
    return m.largeur_exterieure > 0 && m.hauteur_exterieure > 0 &&
           m.largeur_interieure <= m.largeur_exterieure &&
           m.hauteur_interieure <= m.hauteur_exterieure;
}

std::optional<BornesFenetre> bornes_fenetre(const MesureFenetre& m, std::int64_t largeur,
                                            std::int64_t hauteur) {
    // The browser's own frame and bars stay: the window grows or shrinks by what the page must.
    BornesFenetre b{largeur + m.largeur_exterieure - m.largeur_interieure,
                    hauteur + m.hauteur_exterieure - m.hauteur_interieure, std::nullopt,
                    std::nullopt};
    if (m.ecran) {
        const auto& e = *m.ecran;
        const Cotes cadre = cadre_du_gestionnaire(m);
        b.largeur = std::max<std::int64_t>(
            1, std::min(b.largeur, e.zone_largeur - cadre.gauche - cadre.droite));
        b.hauteur =
            std::max<std::int64_t>(1, std::min(b.hauteur, e.zone_hauteur - cadre.haut - cadre.bas));
        const std::int64_t x =
            place_sur_la_zone(e.x, b.largeur, e.zone_x, e.zone_largeur, cadre.gauche, cadre.droite);
        const std::int64_t y =
            place_sur_la_zone(e.y, b.hauteur, e.zone_y, e.zone_hauteur, cadre.haut, cadre.bas);
        if (x != e.x)
            b.gauche = x;
        if (y != e.y)
            b.haut = y;
    }
    if (b.largeur == m.largeur_exterieure && b.hauteur == m.hauteur_exterieure && !b.gauche &&
        !b.haut)
        return std::nullopt;
    return b;
}

// Chromium's --window-size is the outer size, and the screen may be smaller than the window:
// measure the window once it is settled, then set its bounds. A window closed meanwhile (the
// opening fails on its next call) is no anomaly to report: its end says how it went.
asio::awaitable<void> Navigateur::Noyau::ajuster_fenetre(std::shared_ptr<Noyau> n) {
    // An answer that is no measure ends the wait as much as a settled one: it will not change.
    const auto valeur =
        co_await interroger_page(n, std::string(script_mesure_fenetre), [](const json::Value& v) {
            const auto m = lire_mesure_fenetre(v);
            return !m || mesure_posee(*m);
        });
    const auto mesure = valeur ? lire_mesure_fenetre(*valeur) : std::nullopt;
    if (!mesure) {
        if (!n->ferme)
            spdlog::warn("[navigateur] taille de la fenêtre inconnue");
        co_return;
    }
    const auto bornes = bornes_fenetre(*mesure, n->configuration.largeur, n->configuration.hauteur);
    if (!bornes)
        co_return;
    json::Value c = json::Value::object();
    c["targetId"] = n->cible;
    auto fenetre =
        co_await appeler(n, "Browser.getWindowForTarget", std::move(c), Destinataire::Navigateur);
    const auto* id = fenetre ? membre(*fenetre, "windowId") : nullptr;
    if (id == nullptr) {
        if (!n->ferme)
            spdlog::warn("[navigateur] fenêtre introuvable");
        co_return;
    }
    json::Value b = json::Value::object();
    if (bornes->gauche)
        b["left"] = *bornes->gauche;
    if (bornes->haut)
        b["top"] = *bornes->haut;
    b["width"] = bornes->largeur;
    b["height"] = bornes->hauteur;
    json::Value p = json::Value::object();
    p["windowId"] = *id;
    p["bounds"] = std::move(b);
    if (auto r =
            co_await appeler(n, "Browser.setWindowBounds", std::move(p), Destinataire::Navigateur);
        !r && !n->ferme)
        spdlog::warn("[navigateur] fenêtre non redimensionnée : {}", r.error().texte);
}

} // namespace ormelis::vue
