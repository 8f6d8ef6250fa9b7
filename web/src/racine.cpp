#include "racine.hpp"

#include "demarrage/fenetre.hpp"
#include "designer/ecran.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/ecran_appairage.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/rotative.hpp"

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <functional>

namespace ormelis {

namespace {

using plateforme::Cible;

// The pass is read from its file at each question; an unreadable one counts as none.
bool laissez_passer_present() {
    return plateforme::lire_laissez_passer().has_value();
}

BranchementsRacine branchements(ui::Scope& scope) {
    if (auto fournis = ui::try_use_context<BranchementsRacine>(scope))
        return *fournis;
    return branchements_racine();
}

// The print screen's settings: those provided above the root (tests), else the program's.
void fournir_reglages_impression(ui::Scope& scope) {
    ui::provide_context(scope, ui::try_use_context<plateforme::ReglagesImpression>(scope).value_or(
                                   reglages_impression()));
}

Ecran accueil(const BranchementsRacine& b) {
    return b.laissez_passer_present() ? Ecran::bibliotheque() : Ecran::appairage();
}

// The window is torn down first, so that the browser's private profile goes with it.
void quitter_preuve_impression() {
    demarrage::terminer_fenetre(0);
}

} // namespace

BranchementsRacine branchements_racine() {
    return {plateforme::Appairage, plateforme::Bibliotheque, designer::Etabli,
            plateforme::Impression, laissez_passer_present};
}

plateforme::ReglagesImpression reglages_impression() {
    return {presse::Rotative, plateforme::attendre_minuterie, demarrage::terminer_fenetre};
}

ui::Node Racine(ui::Scope& s) {
    const auto b = branchements(s);
    fournir_reglages_impression(s);
    // The pass is read only to choose: every later use reads its file again.
    const auto ecran = ui::use_signal(s, [&] { return accueil(b); });

    // suivre_compteur_accueil: the designer's home link. Reading the counter subscribes.
    ui::use_effect(s, [ecran, b] {
        if (plateforme::compteur_accueil.get() == 0)
            return;
        ecran.set(accueil(b));
    });

    // Each callback writes the slot before it changes the screen, so that the next screen's
    // loader, which starts after that screen's first render, reads the new piece.
    const auto apres_appairage = ui::use_callback<>(s, std::function<void()>([ecran, b] {
                                                        if (b.laissez_passer_present()) {
                                                            ecran.set(Ecran::bibliotheque());
                                                        } else {
                                                            plateforme::poser_cible(std::nullopt);
                                                            ecran.set(Ecran::etabli());
                                                        }
                                                    }));
    const auto ouvrir_etabli = ui::use_callback<std::optional<Cible>>(
        s, std::function<void(std::optional<Cible>)>([ecran](std::optional<Cible> cible) {
            plateforme::poser_cible(std::move(cible));
            ecran.set(Ecran::etabli());
        }));
    const auto ouvrir_impression = ui::use_callback<Cible, std::string>(
        s, std::function<void(Cible, std::string)>([ecran](Cible cible, std::string nom) {
            plateforme::poser_cible(std::move(cible));
            ecran.set(Ecran::impression(std::move(nom)));
        }));
    const auto revenir_appairage =
        ui::use_callback<>(s, std::function<void()>([ecran] { ecran.set(Ecran::appairage()); }));
    const auto revenir_bibliotheque =
        ui::use_callback<>(s, std::function<void()>([ecran] { ecran.set(Ecran::bibliotheque()); }));

    ui::Node courant;
    switch (const auto& e = ecran.get(); e.genre) {
    case Ecran::Genre::Appairage:
        courant = ui::component(b.appairage, plateforme::ProprietesAppairage{apres_appairage});
        break;
    case Ecran::Genre::Bibliotheque:
        courant =
            ui::component(b.bibliotheque, plateforme::ProprietesBibliotheque{
                                              ouvrir_etabli, ouvrir_impression, revenir_appairage});
        break;
    case Ecran::Genre::Etabli:
        courant = ui::component(b.etabli);
        break;
    case Ecran::Genre::Impression:
        courant = ui::component(
            b.impression, plateforme::ProprietesImpression{e.nom_fichier, revenir_bibliotheque});
        break;
    }
    return ui::fragment({std::move(courant), ui::component(Version)});
}

ui::Node Version(ui::Scope&) {
    // print:hidden: the badge is fixed on screen, and would otherwise be printed on every sheet of
    // every PDF. morvelin-version: over the print screen it rises above the status bar, whose
    // button it would otherwise cover.
    return ui::el("p")
        .cls("pointer-events-none fixed right-3 bottom-2 z-50 select-none text-[11px] "
             "text-muted-foreground/70 tabular-nums print:hidden morvelin-version")
        .text(fmt::format("Morvelin · {}", version_ormelis));
}

ui::Node RacinePreuveImpression(ui::Scope& s) {
    const auto b = branchements(s);
    fournir_reglages_impression(s);
    const auto retour =
        ui::use_callback<>(s, std::function<void()>([] { quitter_preuve_impression(); }));
    return ui::component(b.impression,
                         plateforme::ProprietesImpression{"preuve-impression-native.pdf", retour});
}

} // namespace ormelis
