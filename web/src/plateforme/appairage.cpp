#include "plateforme/appairage.hpp"

#include "plateforme/echange.hpp"
#include "plateforme/ecouteur.hpp"
#include "plateforme/guichet_appairage.hpp"
#include "plateforme/origines.hpp"
#include "plateforme/secrets_appairage.hpp"
#include "systeme/appels.hpp"
#include "systeme/environnement.hpp"
#include "systeme/lancer_detache.hpp"
#include "systeme/texte.hpp"
#include "text/unicode.hpp"
#include "ui/runtime.hpp"

#include <array>
#include <asio/co_spawn.hpp>
#include <memory>

namespace ormelis::plateforme {

std::string url_appairage(std::uint16_t port, std::string_view etat, std::string_view defi,
                          std::string_view nom) {
    return origine_maison() + "/fr/device?port=" + std::to_string(port) +
           "&state=" + systeme::encoder_pourcent(etat) +
           "&challenge=" + systeme::encoder_pourcent(defi) +
           "&name=" + systeme::encoder_pourcent(nom);
}

std::optional<std::string> nom_hote_systeme() {
    const auto nom = systeme::nom_hote();
    if (!nom)
        return std::nullopt;
    return text::utf8_with_replacement(*nom);
}

std::string nom_appareil(const LireVariable& lire, const LireNomHote& hote) {
    auto variable = [&](const char* nom) -> std::optional<std::string> {
        const char* v = lire(nom);
        if (v == nullptr || !text::is_utf8(v))
            return std::nullopt;
        return std::string(v);
    };
    auto nom = variable("COMPUTERNAME");
    if (!nom)
        nom = variable("HOSTNAME");
    if (!nom)
        nom = hote();
    const auto net = nom ? text::trim_white_space(*nom) : std::string_view();
    return net.empty() ? std::string("Cet ordinateur") : std::string(net);
}

std::string nom_appareil() {
    return nom_appareil(systeme::variable_environnement, nom_hote_systeme);
}

std::expected<void, std::string> ouvrir_navigateur(const std::string& url,
                                                   std::chrono::milliseconds attente) {
    const std::string programme = systeme::variable_non_vide("BROWSER")
                                      ? systeme::variable_environnement("BROWSER")
                                      : "xdg-open";
    const std::string arguments[] = {url};
    const auto refus = [](int code) {
        return std::unexpected("Impossible d'ouvrir votre navigateur (code " +
                               std::to_string(code) + ").");
    };
    auto pid = systeme::lancer_detache(programme, arguments);
    if (!pid)
        return refus(pid.error().code);
    if (const auto code = systeme::attendre_fin(*pid, attente)) {
        if (*code != 0)
            return refus(*code);
        return {};
    }
    systeme::recolter_plus_tard(*pid);
    return {};
}

namespace {

// Lives in the pairing task's frame: however the task ends (the pass stored, a failure, or dropped
// with its screen), the listener learns that nobody exchanges its codes any more.
class FinDeTentative {
public:
    explicit FinDeTentative(std::shared_ptr<GuichetAppairage> guichet)
        : guichet_(std::move(guichet)) {}
    ~FinDeTentative() { guichet_->abandonner(); }
    FinDeTentative(const FinDeTentative&) = delete;
    FinDeTentative& operator=(const FinDeTentative&) = delete;

private:
    std::shared_ptr<GuichetAppairage> guichet_;
};

std::string echec_de_l_attente(const std::exception& e) {
    return "L'attente de l'autorisation a échoué : " + std::string(e.what());
}

} // namespace

asio::awaitable<std::expected<LaissezPasser, std::string>> appairer(Services services,
                                                                    SurRefus sur_refus) {
    auto secrets = nouveaux_secrets();
    if (!secrets)
        co_return std::unexpected(
            std::string("Le système n'a pas fourni de nombres aléatoires : appairage impossible."));
    auto ecouteur = Ecouteur::ouvrir();
    if (!ecouteur)
        co_return std::unexpected(std::move(ecouteur).error());
    const auto url = url_appairage(ecouteur->port(), secrets->etat, secrets->defi, nom_appareil());
    auto guichet = std::make_shared<GuichetAppairage>();
    const FinDeTentative fin_de_tentative(guichet);
    // One blocking job hands the URL to the browser, which takes up to a couple of seconds, then
    // listens: it runs on even when the screen is left meanwhile, and a browser that comes back
    // still gets its answer. A failed hand-off closes the listener.
    auto ecoute = [url, ecouteur = std::move(*ecouteur), etat = secrets->etat, guichet]() mutable {
        try {
            if (auto ouvert = ouvrir_navigateur(url); !ouvert) {
                guichet->clore(std::move(ouvert).error());
                return;
            }
            auto code = attendre_code_autorisation(std::move(ecouteur), etat, *guichet);
            guichet->clore(code ? std::nullopt : std::optional(std::move(code).error()));
        } catch (const std::exception& e) {
            guichet->clore(echec_de_l_attente(e));
        }
    };
    // The job is awaited on the runtime's workers, not on this task's loop: it may end long after
    // the task and its screen, when nothing may be posted to that loop any more.
    // A job no thread could take ends the attempt as the listener's own failure would.
    asio::co_spawn(services.ouvriers(), services.runtime().spawn_blocking(std::move(ecoute)),
                   [guichet](const std::exception_ptr& echec) {
                       try {
                           if (echec)
                               std::rethrow_exception(echec);
                       } catch (const std::exception& e) {
                           guichet->clore(echec_de_l_attente(e));
                       }
                   });

    for (;;) {
        std::expected<GuichetAppairage::Code, std::string> recu;
        try {
            auto attente = [guichet] { return guichet->prochain(); };
            recu = co_await services.runtime().spawn_blocking(std::move(attente));
        } catch (const std::exception& e) {
            co_return std::unexpected(echec_de_l_attente(e));
        }
        if (!recu)
            co_return std::unexpected(std::move(recu).error());

        auto passe = co_await echanger_code(services, std::move(recu->code), secrets->verificateur);
        if (!passe) {
            guichet->juger(recu->numero, Verdict::Refuse);
            if (sur_refus)
                sur_refus(passe.error());
            continue;
        }
        // The household granted the pass: the browser is told so, whatever becomes of storing it.
        guichet->juger(recu->numero, Verdict::Accepte);
        if (auto ecrit = enregistrer_laissez_passer(*passe); !ecrit)
            co_return std::unexpected(std::move(ecrit).error());
        co_return std::move(*passe);
    }
}

} // namespace ormelis::plateforme
