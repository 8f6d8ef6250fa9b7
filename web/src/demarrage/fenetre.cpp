#include "demarrage/fenetre.hpp"

#include "demarrage/journal.hpp"
#include "plateforme/services.hpp"
#include "systeme/environnement.hpp"
#include "systeme/signaux_arret.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/processus_navigateur.hpp"
#include "vue/vie_navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <spdlog/spdlog.h>

namespace ormelis::demarrage {

namespace {

// What the window hands to the whole tree: the bridge to the web view and the household link's
// services, both living as long as the window.
struct ProprietesFenetre {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    ComposantRacine racine = nullptr;

    bool operator==(const ProprietesFenetre&) const = default;
};

ui::Node FournisseurFenetre(ui::Scope& s, const ProprietesFenetre& p) {
    ui::provide_context(s, vue::ContextePont{p.pont});
    ui::provide_context(s, *p.services);
    return ui::component(p.racine);
}

void ligne_ormelis(const std::string& texte) {
    std::fputs(("[ormelis] " + texte + "\n").c_str(), stderr);
}

} // namespace

std::chrono::milliseconds limite_ouverture(const char* valeur) {
    constexpr std::int64_t un_jour = std::int64_t{24} * 3600 * 1000;
    if (valeur == nullptr)
        return limite_ouverture_par_defaut;
    const std::string_view texte(valeur);
    std::int64_t ms = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), ms);
    if (erreur != std::errc() || fin != texte.data() + texte.size() || ms < 1 || ms > un_jour)
        return limite_ouverture_par_defaut;
    return std::chrono::milliseconds(ms);
}

// Main thread only, but for demander_arret, which posts there.
struct Fenetre::Etat {
    Etat(ui::Runtime& r, const plateforme::Services& s, std::unique_ptr<vue::ProcessusNavigateur> p,
         ComposantRacine c, OptionsFenetre o)
        : runtime(r), services(s), processus(std::move(p)), racine(c), options(std::move(o)) {}

    ui::Runtime& runtime;
    const plateforme::Services& services;
    // Until the navigator takes it, as the opening begins.
    std::unique_ptr<vue::ProcessusNavigateur> processus;
    ComposantRacine racine;
    OptionsFenetre options;
    // Destroyed in reverse order: the renderer sends to the back end, which sends to the
    // navigator.
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::PontNavigateur> pont;
    std::unique_ptr<vue::WebViewBackend> backend;
    std::unique_ptr<ui::Renderer> renderer;
    bool ouverture_finie = false;
    // A stop was asked (a stop signal): the end is the stop's.
    bool arret_demande = false;
    // The loop ended while the window was still opening: the opening goes no further.
    bool ouverture_abandonnee = false;
    // The window is over on the browser's side (its page went, the browser went, the opening
    // failed): the loop ends as soon as nothing more is to be learnt of the browser's end.
    bool fin_en_vue = false;
    // The count of the time a browser whose end is not told yet has to tell it; dropped, it stops.
    std::shared_ptr<void> attente_depart;
    // Why the opening failed, said when nothing the browser did says more.
    std::optional<std::string> raison_ouverture;
    // A self-test's verdict.
    std::optional<int> code_demande;
    int code = 0;

    void arreter() {
        arret_demande = true;
        runtime.stop();
    }

    // The opening goes no further: a stop was asked, or the loop has ended.
    [[nodiscard]] bool abandon() const { return arret_demande || ouverture_abandonnee; }

    // The window is over on the browser's side. A browser that still holds its pipe and has more
    // to tell (its page went: how it quits says whether that was a close; its page crashed: how
    // comes next) is let go on a while first (vue::VieNavigateur::attend_la_suite).
    void conclure() {
        fin_en_vue = true;
        if (!arret_demande && navigateur && navigateur->vie().attend_la_suite()) {
            if (!attente_depart)
                attente_depart =
                    vue::armer_delai(options.attente_depart, runtime.main_executor(),
                                     [executeur = runtime.main_executor(), &r = runtime] {
                                         asio::post(executeur, [&r] { r.stop(); });
                                     });
            return;
        }
        runtime.stop();
    }

    // The browser told more of its end: once the window is over, the loop ends when nothing more
    // is to come.
    void revoir() {
        if (fin_en_vue && !(navigateur && navigateur->vie().attend_la_suite()))
            runtime.stop();
    }

    // The window cannot open: the browser did not start, or it went away, refused a call or did
    // not answer in time during the opening. How it is said is decided once the browser is
    // stopped (juger).
    void echec(const std::string& raison) {
        raison_ouverture = raison;
        conclure();
    }

    // The loop has ended and the browser is stopped: the window and the self-test add what they
    // know to the browser's life, which makes the end (vue::VieNavigateur::juger); a failure is
    // said in one line.
    void juger(vue::VieNavigateur vie) {
        if (arret_demande)
            vie.arret_demande();
        if (code_demande)
            vie.verdict_rendu(*code_demande);
        if (raison_ouverture)
            vie.ouverture_echouee(*raison_ouverture);
        const auto verdict =
            vie.juger(options.usage == Usage::Preuve ? vue::FinAttendue::Verdict
                                                     : vue::FinAttendue::Fermeture);
        if (!verdict.ligne.empty())
            ligne_ormelis(verdict.ligne);
        code = verdict.code_de_sortie();
    }

    // Each wait may end after a stop was asked: the opening then goes no further, and what it
    // made so far stays here for the teardown to release in order.
    static asio::awaitable<void> mettre_en_place(Etat& e) {
        // Asked before the opening began: no browser is started at all.
        if (e.abandon())
            co_return;
        e.navigateur =
            vue::Navigateur::creer(e.runtime.main_executor(), std::move(e.processus),
                                   vue::configuration_fenetre(), e.options.limite_ouverture);
        // While the window opens, a browser that goes away fails the call the opening waits
        // for, and the opening ends the window; once open, its end is the window's end.
        e.navigateur->sur_fermeture([&e] {
            if (e.ouverture_finie)
                e.conclure();
        });
        e.navigateur->sur_depart([&e] { e.revoir(); });
        e.navigateur->sur_fait([&e] { e.revoir(); });
        if (auto demarre = co_await e.navigateur->demarrer(); !demarre) {
            e.echec(demarre.error());
            co_return;
        }
        if (e.abandon())
            co_return;
        auto attache = co_await vue::WebViewBackend::attach(*e.navigateur);
        if (!attache) {
            // Past the limit, the call that got no answer says more than the one that failed.
            e.echec(e.navigateur->panne().value_or(attache.error()));
            co_return;
        }
        e.backend = std::move(*attache);
        if (e.abandon())
            co_return;
        e.pont = std::make_unique<vue::PontNavigateur>(*e.navigateur);
        e.renderer = std::make_unique<ui::Renderer>(e.runtime.main_executor(), *e.backend);
        e.renderer->mount(ui::component(FournisseurFenetre,
                                        ProprietesFenetre{e.pont.get(), &e.services, e.racine}));
        // The first answers came: from here on, calls wait as long as they take (a print), and
        // the browser goes from under an open window.
        e.navigateur->lever_la_limite();
        spdlog::debug("[fenetre] ouverte");
    }

    static asio::awaitable<void> ouvrir(Etat& e) {
        co_await mettre_en_place(e);
        e.ouverture_finie = true;
        // Opened as the browser went away: its word of it came while the opening ran.
        if (e.renderer && e.navigateur->ferme())
            e.conclure();
    }

    // The loop has ended. An opening still under way waits for the browser's answers and holds
    // what it made: its browser goes first (the pipe closed, it quits, and every call the opening
    // waits for fails), the opening is let run to its end, and only then is anything released.
    void demonter() {
        if (!ouverture_finie) {
            // Whatever ended the loop, the window is over: the opening goes no further.
            ouverture_abandonnee = true;
            if (navigateur)
                navigateur->fermer();
            auto& principal = runtime.main_context();
            // Restarted at each turn: a stop asked meanwhile must not cut this short.
            while (!ouverture_finie) {
                principal.restart();
                if (principal.run_one() == 0)
                    break;
            }
        }
        attente_depart.reset();
        renderer.reset();
        backend.reset();
        pont.reset();
        // The browser stopped, its profile removed, its end noted.
        vue::VieNavigateur vie;
        if (navigateur) {
            navigateur->fermer();
            vie = navigateur->vie();
        }
        navigateur.reset();
        juger(vie);
    }
};

namespace {

// The window being run, for terminer_fenetre. Main thread only.
Fenetre* fenetre_courante = nullptr;

} // namespace

Fenetre::Fenetre(ui::Runtime& runtime, const plateforme::Services& services,
                 std::unique_ptr<vue::ProcessusNavigateur> processus, ComposantRacine racine,
                 OptionsFenetre options)
    : etat_(std::make_unique<Etat>(runtime, services, std::move(processus), racine,
                                   std::move(options))) {}

Fenetre::~Fenetre() = default;

void Fenetre::demander_arret() {
    asio::post(etat_->runtime.main_executor(), [e = etat_.get()] { e->arreter(); });
}

int Fenetre::executer() {
    auto& e = *etat_;
    fenetre_courante = this;
    asio::co_spawn(e.runtime.main_executor(), Etat::ouvrir(e), asio::detached);
    e.runtime.run();
    fenetre_courante = nullptr;
    e.demonter();
    return e.code;
}

void Fenetre::terminer(int code) {
    etat_->code_demande = code;
    etat_->runtime.stop();
}

int lancer_fenetre(ComposantRacine racine, Usage usage) {
    installer_journal();
    // Before the runtime starts its threads: they must leave the stop signals to the waiter.
    systeme::SignauxArret signaux;
    ui::Runtime runtime;
    // The household link's blocking exchanges run on the runtime's workers, the pairing listener
    // on its blocking pool.
    const auto services = plateforme::Services::du_programme(runtime);
    const OptionsFenetre options{
        .usage = usage,
        .limite_ouverture = {limite_ouverture(
            systeme::variable_environnement(std::string(variable_limite_ouverture).c_str()))},
    };
    Fenetre fenetre(runtime, services, std::make_unique<vue::Chromium>(), racine, options);
    // Asked to stop (SIGTERM, Ctrl+C, the terminal gone): the program ends as when the window is
    // closed, through the teardown, which stops the browser and removes its profile.
    signaux.surveiller([&fenetre] { fenetre.demander_arret(); });
    const int code = fenetre.executer();
    // The waiter's call reaches the window: it ends before the window does.
    signaux.cesser();
    return code;
}

void terminer_fenetre(int code) {
    if (fenetre_courante == nullptr) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    fenetre_courante->terminer(code);
}

} // namespace ormelis::demarrage
