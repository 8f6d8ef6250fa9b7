// The print press in headless Chromium against the household stand-in: from "PDF" (the piece set
// in the slot, the print screen mounted) to the file written, for the 60-line demonstration quote
// and pieces of 50, 500 and 2,000 lines, next to what Chromium alone takes to print the settled
// document in the same run.
//
// Counters: passes (of the measuring loop), total_ms (from "PDF" to the file written), mesure_ms
// (the measuring evaluations, all passes), impression_ms (the press's own print call),
// moteur_ms (Page.printToPDF again on the settled document), and rapport = total_ms / moteur_ms,
// which should stay within 1.2, measuring included.

#include "maison.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/ecran_impression.hpp"
#include "plateforme/services.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include "json/reader.hpp"
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

template <class T>
T executer(asio::io_context& io, asio::awaitable<T> tache) {
    std::optional<T> sortie;
    auto garde = asio::make_work_guard(io);
    asio::co_spawn(io, std::move(tache),
                   [&](std::exception_ptr, T v) { sortie.emplace(std::move(v)); });
    io.restart();
    while (!sortie && io.run_one() != 0) {
    }
    return std::move(*sortie);
}

double ms(Horloge::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The real bridge, with a stopwatch on the measuring passes and on the print.
class PontChronometre final : public vue::Pont {
public:
    explicit PontChronometre(vue::Navigateur& n) : reel_(n) {}

    asio::awaitable<std::expected<json::Value, std::string>> evaluer(std::string script) override {
        const bool mesure = script.starts_with("const DEMANDE = ");
        const auto debut = Horloge::now();
        auto r = co_await reel_.evaluer(std::move(script));
        if (mesure)
            mesures += Horloge::now() - debut;
        co_return r;
    }

    asio::awaitable<std::expected<std::string, std::string>>
    imprimer_pdf(std::string nom) override {
        const auto debut = Horloge::now();
        auto r = co_await reel_.imprimer_pdf(std::move(nom));
        impression = Horloge::now() - debut;
        fin = Horloge::now();
        co_return r;
    }

    Horloge::duration mesures{};
    Horloge::duration impression{};
    std::optional<Horloge::time_point> fin;

private:
    vue::PontNavigateur reel_;
};

struct Branchement {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    std::string nom;
    bool operator==(const Branchement&) const = default;
};

// The print screen as the program's root mounts it, under the window's bridge and services.
ui::Node Fenetre(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, *b.services);
    ui::provide_context(s, reglages_impression());
    return plateforme::monter_impression(b.nom, ui::Callback<>(std::function<void()>([] {})));
}

std::string lire(const fs::path& p) {
    std::ifstream f(p);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The demonstration quote's template with its lines repeated (fresh ids) up to `n` lines.
std::string piece_de(std::size_t n) {
    auto modele = json::parse(lire(fs::path(MAISON_DONNEES) / "default-quote.json")).value();
    auto donnees = json::parse(lire(fs::path(MAISON_DONNEES) / "demo-devis.json")).value();
    const auto lignes = donnees["lines"];
    json::Value toutes = json::Value::array();
    for (int tour = 0; toutes.size() < n; ++tour)
        for (const auto& l : lignes) {
            if (toutes.size() == n)
                break;
            auto copie = l;
            if (copie.contains("id"))
                copie["id"] = copie["id"].get<std::string>() + "-" + std::to_string(tour);
            toutes.push_back(std::move(copie));
        }
    donnees["lines"] = std::move(toutes);
    modele["id"] = "GRAND";
    modele["data"] = std::move(donnees);
    return json::write_compact(modele);
}

class Banc {
public:
    Banc() {
        char modele[] = "/tmp/ormelis-banc-XXXXXX";
        dossier_ = ::mkdtemp(modele);
        fs::create_directories(dossier_ / "Downloads");
        fs::create_directories(dossier_ / "config");
        std::ofstream(dossier_ / "config" / "user-dirs.dirs")
            << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
        ::setenv("HOME", dossier_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dossier_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dossier_ / "donnees").c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

        maison_ =
            maison::Maison::demarrer(
                {.donnees = MAISON_DONNEES, .jetons = {"jeton-banc"}, .regles = {}, .attente = {}})
                .value();
        for (std::size_t n : {50, 500, 2000}) {
            maison::Regle grand;
            grand.chemin = "/api/document/GRAND-" + std::to_string(n);
            grand.statut = 200;
            grand.corps = piece_de(n);
            maison_->ajouter_regle(std::move(grand));
        }
        ::setenv("ORMELIS_ORIGINE", maison_->origine().c_str(), 1);
        (void)plateforme::enregistrer_laissez_passer({"jeton-banc", "Maison Rivaud"});

        navigateur_ =
            executer(io_,
                     vue::Navigateur::ouvrir(io_.get_executor(),
                                             std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                 .affichage = vue::Affichage::SansTete}),
                                             vue::configuration_fenetre()))
                .value();
        backend_ = executer(io_, vue::WebViewBackend::attach(*navigateur_)).value();
        renderer_ = std::make_unique<ui::Renderer>(io_.get_executor(), *backend_);
    }

    ~Banc() {
        renderer_.reset();
        backend_.reset();
        navigateur_.reset();
        maison_.reset();
        std::error_code e;
        fs::remove_all(dossier_, e);
    }

    struct Tirage {
        double total_ms = 0, mesure_ms = 0, impression_ms = 0, moteur_ms = 0;
        int passes = -1;
    };

    Tirage imprimer(std::optional<plateforme::Cible> cible) {
        Tirage t;
        PontChronometre pont(*navigateur_);
        plateforme::poser_cible(std::move(cible));
        const auto debut = Horloge::now();
        renderer_->mount(ui::component(Fenetre, Branchement{&pont, &services_, "banc.pdf"}));
        const auto limite = debut + 120s;
        while (!pont.fin && Horloge::now() < limite) {
            io_.restart();
            io_.run_for(2ms);
        }
        if (!pont.fin) {
            auto etat = executer(
                io_,
                vue::evaluer(*navigateur_,
                             "return [window.__ormelis ?? null, document.querySelector("
                             "'.morvelin-impression > div > p')?.textContent ?? null, "
                             "document.querySelector('.morvelin-panne')?.textContent ?? null];"));
            std::fprintf(stderr, "%s\n",
                         etat ? json::write_compact(*etat).c_str() : etat.error().c_str());
            renderer_->unmount();
            return t;
        }
        t.total_ms = ms(*pont.fin - debut);
        t.mesure_ms = ms(pont.mesures);
        t.impression_ms = ms(pont.impression);
        auto passes = executer(io_, vue::evaluer(*navigateur_, "return window.__ormelis.passes;"));
        if (passes && passes->is_number())
            t.passes = passes->get<int>();
        const auto seul = Horloge::now();
        (void)executer(io_, vue::imprimer_pdf(*navigateur_, "moteur.pdf"));
        t.moteur_ms = ms(Horloge::now() - seul);
        renderer_->unmount();
        io_.restart();
        io_.poll();
        return t;
    }

private:
    fs::path dossier_;
    ui::Runtime runtime_{2};
    plateforme::Services services_ = plateforme::Services::du_programme(runtime_);
    asio::io_context io_;
    std::unique_ptr<maison::Maison> maison_;
    std::unique_ptr<vue::Navigateur> navigateur_;
    std::unique_ptr<vue::WebViewBackend> backend_;
    std::unique_ptr<ui::Renderer> renderer_;
};

Banc& banc() {
    static Banc b;
    return b;
}

void imprimer(benchmark::State& state, std::optional<plateforme::Cible> cible) {
    Banc::Tirage somme;
    int n = 0;
    for (auto _ : state) {
        const auto t = banc().imprimer(cible);
        if (t.passes < 0) {
            state.SkipWithError("the print did not end");
            return;
        }
        state.SetIterationTime(t.total_ms / 1000);
        somme.total_ms += t.total_ms;
        somme.mesure_ms += t.mesure_ms;
        somme.impression_ms += t.impression_ms;
        somme.moteur_ms += t.moteur_ms;
        somme.passes = t.passes;
        ++n;
    }
    state.counters["passes"] = somme.passes;
    state.counters["total_ms"] = somme.total_ms / n;
    state.counters["mesure_ms"] = somme.mesure_ms / n;
    state.counters["impression_ms"] = somme.impression_ms / n;
    state.counters["moteur_ms"] = somme.moteur_ms / n;
    state.counters["rapport"] = somme.total_ms / somme.moteur_ms;
}

void BM_PresseDevisDemonstration(benchmark::State& state) {
    imprimer(state, std::nullopt);
}
BENCHMARK(BM_PresseDevisDemonstration)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_PressePiece(benchmark::State& state) {
    imprimer(state, plateforme::Cible::document("GRAND-" + std::to_string(state.range(0))));
}
BENCHMARK(BM_PressePiece)
    ->Arg(50)
    ->Arg(500)
    ->Arg(2000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis
