/*
 * Draws the pairing screen from one signal of EtatAppairage. In Repos it offers to start pairing
 * or to work without an account. Starting, or retrying after an error, sets EnAttente and spawns a
 * task that runs appairer. While that runs, each code the household refuses keeps the screen in
 * EnAttente with the refusal's sentence. Success raises on_termine, and failure sets Erreur with
 * its sentence; every way off the screen also ends in on_termine.
 */
#include "plateforme/ecran_appairage.hpp"

#include "plateforme/appairage.hpp"
#include "plateforme/services.hpp"

#include <asio/awaitable.hpp>
#include <vector>

namespace ormelis::plateforme {

namespace {

constexpr const char* classes_principal =
    "rounded-md bg-primary px-4 py-2 font-medium text-primary-foreground text-sm hover:opacity-90";
// Also used with " mt-6" appended for the button that leaves the waiting screen.
constexpr const char* classes_lien =
    "rounded-md px-3 py-2 text-muted-foreground text-sm underline-offset-2 hover:text-foreground "
    "hover:underline";

// A button of type "button" submits no form that might enclose it; it only runs `action` on click.
ui::Node bouton(std::string classes, std::string libelle, ui::Handler action) {
    return ui::el("button")
        .attr("type", "button")
        .cls(std::move(classes))
        .on("click", std::move(action))
        .text(std::move(libelle));
}

// Reports only through the screen's state or its callback: once the screen is gone the task is
// never resumed, so an authorisation that comes back later is not exchanged and nothing is
// stored. A code the household refused leaves the screen waiting, saying so.
asio::awaitable<void> tache_appairage(Services services, ui::Signal<EtatAppairage> etat,
                                      ui::Callback<> on_termine) {
    // Captures the signal by value, so the sentence can still be set from inside the coroutine
    // after lancer_appairage has returned.
    SurRefus refus = [etat](const std::string& phrase) {
        etat.set({EtatAppairage::Genre::EnAttente, phrase});
    };
    auto resultat = co_await appairer(std::move(services), std::move(refus));
    // Success writes nothing to the signal: the root decides where to go from the stored pass once
    // on_termine is raised.
    if (resultat)
        on_termine();
    else
        etat.set({EtatAppairage::Genre::Erreur, std::move(resultat).error()});
}

void lancer_appairage(ui::Scope& s, const ui::Signal<EtatAppairage>& etat,
                      const ui::Callback<>& on_termine) {
    // Clears any earlier error or refusal sentence before the task starts, so a retry begins with
    // a plain waiting screen.
    etat.set({EtatAppairage::Genre::EnAttente, {}});
    // Spawned on `s`: the task lives only as long as this screen's scope.
    ui::spawn(s, tache_appairage(use_services(s), etat, on_termine));
}

ui::Node bloc(ui::Scope& s, const EtatAppairage& e, const ui::Signal<EtatAppairage>& etat,
              const ui::Callback<>& on_termine) {
    auto terminer = [on_termine](const ui::Event&) { on_termine(); };
    // Holds the scope by reference, so each click can spawn a new attempt on it, which is how
    // "Réessayer" starts over.
    auto lancer = [&s, etat, on_termine](const ui::Event&) {
        lancer_appairage(s, etat, on_termine);
    };
    switch (e.genre) {
    case EtatAppairage::Genre::Repos:
        return ui::fragment(
            {ui::el("div")
                 .cls("mt-8 flex flex-col gap-3")
                 .children(bouton(classes_principal, "Connecter cet ordinateur à ma box", lancer),
                           bouton(classes_lien, "Travailler sans compte", terminer)),
             ui::el("p")
                 .cls("mt-6 text-muted-foreground text-xs")
                 .text("L'autorisation se fait dans votre navigateur. Vous pourrez retirer cet "
                       "ordinateur à tout moment depuis votre box.")});
    // With an empty phrase this shows only the two waiting lines and the button; a refusal adds
    // its sentence and a line saying the wait goes on.
    case EtatAppairage::Genre::EnAttente: {
        std::vector<ui::Node> enfants;
        enfants.push_back(ui::el("p").cls("text-sm").text("Votre navigateur s'est ouvert."));
        enfants.push_back(
            ui::el("p")
                .cls("mt-2 text-muted-foreground text-sm")
                .text("Autorisez cet ordinateur depuis votre box, puis revenez ici. Cette fenêtre "
                      "attend."));
        // A code came back and the household refused it (someone else's, or one that expired):
        // the attempt goes on, and the screen says both.
        if (!e.phrase.empty()) {
            enfants.push_back(ui::el("p").cls("mt-4 text-destructive text-sm").text(e.phrase));
            enfants.push_back(
                ui::el("p")
                    .cls("mt-1 text-muted-foreground text-sm")
                    .text("Cette tentative a échoué. Cette fenêtre attend toujours votre "
                          "autorisation."));
        }
        // The shared classes are copied into a string so " mt-6" can be appended.
        enfants.push_back(
            bouton(std::string(classes_lien) + " mt-6", "Continuer sans attendre", terminer));
        return ui::el("div").cls("mt-8").children(std::move(enfants));
    }
    case EtatAppairage::Genre::Erreur:
        return ui::el("div").cls("mt-8").children(
            ui::el("p").cls("text-destructive text-sm").text(e.phrase),
            ui::el("div")
                .cls("mt-6 flex flex-col gap-3")
                .children(bouton(classes_principal, "Réessayer", lancer),
                          bouton(classes_lien, "Travailler sans compte", terminer)));
    }
    // Reached only by a genre outside the three enumerators; it draws nothing.
    return {};
}

} // namespace

ui::Node Appairage(ui::Scope& s, const ProprietesAppairage& p) {
    // Starts in Repos; bloc receives both the current value, to choose what to draw, and the
    // signal itself, for its handlers to change.
    const auto etat = ui::use_signal(s, EtatAppairage{});
    return ui::el("main")
        .cls("flex min-h-screen items-center justify-center px-6 py-12")
        .child(ui::el("div")
                   .cls("w-full max-w-md text-center")
                   .children(
                       ui::el("h1")
                           .cls("font-bold text-xl")
                           .children(
                               ui::text("Bienvenue dans "),
                               ui::el("span").cls("font-handwriting text-accent").text("Morvelin")),
                       ui::el("p")
                           .cls("mt-3 text-muted-foreground text-sm")
                           .text("Connectez cet ordinateur à votre box pour ouvrir, "
                                 "modifier et enregistrer les ormelis de votre foyer. "
                                 "Sinon, l'éditeur fonctionne dès maintenant sur les "
                                 "modèles de démonstration."),
                       bloc(s, etat.get(), etat, p.on_termine)));
}

} // namespace ormelis::plateforme
