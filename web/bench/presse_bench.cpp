// The print press in headless Chromium against the household stand-in: from "PDF" (the piece set
// in the slot, the print screen mounted) to the file written, for the demonstration quote and
// generated pieces of 50, 500, 2,000, 5,000, 10,000 and 20,000 lines, each in a browser of its
// own; then the same page printing its settled document again on its own, and Chromium alone, in
// another fresh browser, printing that document.
//
// Counters: passes (of the measuring loop), mesures (the measuring runs of one print: each lays
// the pages out once in the page), total_ms (from "PDF" to the file written),
// mise_en_page_ms (from "PDF" to the report published), mesure_ms (the measuring evaluations, all
// passes), impression_ms (the press's own print call),
// pic_programme_mo (this process's peak resident memory during the print, MB), pic_chromium_mo
// (the largest sum of the resident memory of the browser's process group, sampled every 20 ms),
// pic_chromium_mise_en_page_mo (the same, up to the report published),
// moteur_ms and pic_moteur_mo (Chromium alone: the document laid with Page.setDocumentContent
// and printed), html_mo (the size of that document), printtopdf_ms (Page.printToPDF of the
// settled document in the same page, after the press), ratio_printtopdf (total_ms over it),
// ratio_moteur (total_ms over moteur_ms), ratio_memoire (pic_chromium_mo over pic_moteur_mo).
// The ratios are of the same run: a loaded machine slows both sides. The 20,000-line run adds
// ratio_20000_2000: its total_ms over the 2,000-line run's (linear is 10), and
// ratio_mise_en_page_20000_2000 likewise for the layout alone. The press's limit of lines is
// lifted, so that the largest piece is laid out; a print that never ends still gives the layout's
// figures. BM_PresseReglagesDuProgramme prints the largest piece under the program's own limits
// and patience instead, and says how long the print screen took to end and with which status.

#include "banc.hpp"
#include "essai_piece_generee.hpp"
#include "maison.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "plateforme/ecran_impression.hpp"
#include "plateforme/services.hpp"
#include "presse/limites.hpp"
#include "racine.hpp"
#include "systeme/memoire.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"
#include "vue/messages.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest a print may take here before it counts as one that never ends.
constexpr auto patience = 1800s;

double ms(Horloge::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double mo(std::uint64_t octets) {
    return static_cast<double>(octets) / (1024.0 * 1024.0);
}

// This process's peak resident memory (VmHWM), in bytes.
std::uint64_t pic_du_programme() {
    std::istringstream s(banc::lire("/proc/self/status"));
    for (std::string ligne; std::getline(s, ligne);)
        if (ligne.starts_with("VmHWM:"))
            return std::stoull(ligne.substr(6)) * 1024;
    return 0;
}

// From here on, the peak starts again from the current resident memory.
void remettre_le_pic() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The largest sum of the resident memory of a process group, sampled until it is stopped.
class Echantillonneur {
public:
    explicit Echantillonneur(pid_t groupe)
        : fil_([this, groupe] {
              while (!fin_) {
                  const auto m = systeme::memoire_du_groupe(groupe);
                  if (m > pic_)
                      pic_ = m;
                  std::this_thread::sleep_for(20ms);
              }
          }) {}
    ~Echantillonneur() { arreter(); }

    std::uint64_t pic() const { return pic_; }

    std::uint64_t arreter() {
        fin_ = true;
        if (fil_.joinable())
            fil_.join();
        return pic_;
    }

private:
    std::atomic<bool> fin_ = false;
    std::atomic<std::uint64_t> pic_ = 0;
    std::thread fil_;
};

// The real bridge, with a stopwatch on the measuring passes and on the print.
class PontChronometre final : public vue::Pont {
public:
    explicit PontChronometre(vue::Navigateur& n) : reel_(n) {}

    asio::awaitable<std::expected<json::Value, std::string>> evaluer(std::string script) override {
        const bool mesure = script.starts_with("const DEMANDE = ");
        const bool regard = script == lecture_;
        if (script.starts_with("window.__ormelis = "))
            publication = Horloge::now();
        const auto debut = Horloge::now();
        auto r = co_await reel_.evaluer(std::move(script));
        if (mesure) {
            mesures += Horloge::now() - debut;
            ++passes_mesurees;
        }
        if (regard)
            regarde(r);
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

    std::optional<std::uint64_t> memoire() const override { return reel_.memoire(); }

    Horloge::duration mesures{};
    int passes_mesurees = 0;
    Horloge::duration impression{};
    std::optional<Horloge::time_point> publication;
    std::optional<Horloge::time_point> fin;
    // The print screen gave up on the layout: when, and with which status.
    std::optional<Horloge::time_point> abandon;
    std::string statut;

private:
    // One look of the print screen at the layout's outcome. "false" ends the wait with the
    // message that the layout did not settle; the last look without an answer, with the message
    // that it never ended.
    void regarde(const std::expected<json::Value, std::string>& r) {
        ++regards_;
        const bool faux = r && r->is_string() && r->get_ref<const std::string&>() == "false";
        const bool repondu =
            r && r->is_string() && (r->get_ref<const std::string&>() == "true" || faux);
        if (faux)
            statut = plateforme::pas_converge;
        else if (!r)
            statut = r.error();
        else if (!repondu && regards_ >= essais_)
            statut = plateforme::jamais_conclue;
        else
            return;
        abandon = Horloge::now();
    }

    vue::PontNavigateur reel_;
    std::string lecture_ = plateforme::script_lecture(plateforme::pause_mise_en_page);
    int essais_ = plateforme::essais_mise_en_page;
    int regards_ = 0;
};

struct Branchement {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    std::string nom;
    bool du_programme = false;
    bool operator==(const Branchement&) const = default;
};

// The print screen as the program's root mounts it, under the window's bridge and services. The
// bench waits as long as the print takes, without the press's limit of lines, unless it runs
// with the program's own limits and patience.
ui::Node Fenetre(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, *b.services);
    auto limites = presse::limites_du_programme();
    auto reglages = reglages_impression();
    if (!b.du_programme) {
        limites.lignes = 1'000'000;
        reglages.essais = 1'000'000;
    }
    ui::provide_context(s, limites);
    ui::provide_context(s, reglages);
    return plateforme::monter_impression(b.nom, ui::Callback<>(std::function<void()>([] {})));
}

// The quote template with a generated piece of `n` lines as its data.
std::string piece_de(int n) {
    auto modele =
        json::parse(banc::lire(essai::donnees_de_la_maison() / "default-quote.json")).value();
    modele["id"] = "GEN";
    modele["data"] = essai::piece_generee(n, static_cast<std::uint64_t>(n));
    return json::write_compact(modele);
}

// A fresh headless browser, its group's id noted before the Navigateur takes it.
struct Navigation {
    std::unique_ptr<vue::Navigateur> navigateur;
    pid_t groupe = -1;
};

Navigation ouvrir(asio::io_context& io) {
    auto chromium = std::make_unique<vue::Chromium>(
        vue::OptionsChromium{.affichage = vue::Affichage::SansTete});
    auto* c = chromium.get();
    Navigation n;
    n.navigateur = banc::run(io, vue::Navigateur::ouvrir(io.get_executor(), std::move(chromium),
                                                         vue::configuration_fenetre()))
                       .value();
    n.groupe = c->groupe().value_or(-1);
    return n;
}

class Banc {
public:
    Banc() {
        if (foyer_.echec())
            std::abort();
        const fs::path& dossier = foyer_.dossier();
        fs::create_directories(dossier / "Downloads");
        fs::create_directories(dossier / "config");
        std::ofstream(dossier / "config" / "user-dirs.dirs")
            << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    }

    void servir(int n) {
        if (servies_.contains(n))
            return;
        maison::Regle r;
        r.chemin = "/api/document/GEN-" + std::to_string(n);
        r.statut = 200;
        r.corps = piece_de(n);
        foyer_.maison().ajouter_regle(std::move(r));
        servies_.insert(n);
    }

    struct Tirage {
        double total_ms = 0, mise_en_page_ms = 0, mesure_ms = 0, impression_ms = 0, moteur_ms = 0;
        double pic_programme_mo = 0, pic_chromium_mo = 0, pic_moteur_mo = 0, html_mo = 0;
        double pic_chromium_mise_en_page_mo = 0;
        double printtopdf_ms = 0; // Page.printToPDF of the settled document, in the same page
        int passes = -1;
        int mesures = 0;     // measuring runs, each one layout of the pages in the page
        bool publie = false; // the layout published its report
        bool imprime = false;
        // Under the program's own settings: how long the print screen took to give up, and what
        // it said.
        std::optional<double> abandon_ms;
        std::string statut;
    };

    Tirage imprimer(std::optional<plateforme::Cible> cible, bool du_programme = false) {
        Tirage t;
        std::string document;
        {
            auto nav = ouvrir(io_);
            auto backend = banc::run(io_, vue::WebViewBackend::attach(*nav.navigateur)).value();
            auto renderer = std::make_unique<ui::Renderer>(io_.get_executor(), *backend);
            PontChronometre pont(*nav.navigateur);
            plateforme::poser_cible(std::move(cible));
            remettre_le_pic();
            Echantillonneur chromium(nav.groupe);
            const auto debut = Horloge::now();
            renderer->mount(
                ui::component(Fenetre, Branchement{&pont, &services_, "banc.pdf", du_programme}));
            const auto limite = debut + patience;
            while (!pont.fin && !pont.abandon && Horloge::now() < limite) {
                if (pont.publication && t.pic_chromium_mise_en_page_mo == 0)
                    t.pic_chromium_mise_en_page_mo = mo(chromium.pic());
                io_.restart();
                io_.run_for(2ms);
            }
            t.pic_chromium_mo = mo(chromium.arreter());
            t.pic_programme_mo = mo(pic_du_programme());
            t.mesure_ms = ms(pont.mesures);
            if (pont.publication)
                t.mise_en_page_ms = ms(*pont.publication - debut);
            t.publie = pont.publication.has_value();
            if (pont.abandon) {
                t.abandon_ms = ms(*pont.abandon - debut);
                t.statut = pont.statut;
                renderer->unmount();
                return t;
            }
            auto passes = banc::run(
                io_, vue::evaluer(*nav.navigateur, "return window.__ormelis?.passes ?? null;"));
            if (passes && passes->is_number())
                t.passes = passes->get<int>();
            if (!pont.fin) {
                auto etat =
                    banc::run(io_, vue::evaluer(*nav.navigateur, "return document.querySelector("
                                                                 "'.morvelin-impression > div > p')"
                                                                 "?.textContent ?? null;"));
                std::fprintf(stderr, "the print did not end: %s\n",
                             etat ? json::write_compact(*etat).c_str() : etat.error().c_str());
                renderer->unmount();
                return t;
            }
            t.imprime = true;
            t.total_ms = ms(*pont.fin - debut);
            t.impression_ms = ms(pont.impression);
            t.mesures = pont.passes_mesurees;
            // The same page prints its settled document again, on its own.
            const auto seule = Horloge::now();
            if (banc::run(io_, vue::imprimer_pdf(*nav.navigateur, "printtopdf.pdf")))
                t.printtopdf_ms = ms(Horloge::now() - seule);
            auto html = banc::run(
                io_, vue::evaluer(*nav.navigateur, "return document.documentElement.outerHTML;"));
            if (html && html->is_string())
                document = "<!DOCTYPE html>" + html->get<std::string>();
            renderer->unmount();
            io_.restart();
            io_.poll();
        }
        t.html_mo = mo(document.size());
        imprimer_seul(std::move(document), t);
        return t;
    }

private:
    // Chromium alone: the settled document laid in a fresh browser and printed.
    void imprimer_seul(std::string document, Tirage& t) {
        auto nav = ouvrir(io_);
        auto arbre = banc::run(io_, nav.navigateur->appeler("Page.getFrameTree"));
        if (!arbre)
            return;
        const auto cadre = (*arbre)["frameTree"]["frame"]["id"].get<std::string>();
        Echantillonneur chromium(nav.groupe);
        const auto debut = Horloge::now();
        auto pose =
            banc::run(io_, nav.navigateur->appeler(
                               "Page.setDocumentContent",
                               json::Value{{"frameId", cadre}, {"html", std::move(document)}}));
        if (!pose)
            return;
        (void)banc::run(io_, vue::imprimer_pdf(*nav.navigateur, "moteur.pdf"));
        t.moteur_ms = ms(Horloge::now() - debut);
        t.pic_moteur_mo = mo(chromium.arreter());
    }

    banc::FoyerApparie foyer_;
    ui::Runtime runtime_{2};
    plateforme::Services services_ = plateforme::Services::du_programme(runtime_);
    asio::io_context io_;
    std::set<int> servies_;
};

Banc& banc() {
    static Banc b;
    return b;
}

// The mean of each size's times, for the ratios of the largest to 2,000 lines.
struct Temps {
    double total_ms = 0;
    double mise_en_page_ms = 0;
};

std::map<int, Temps>& temps_par_taille() {
    static std::map<int, Temps> t;
    return t;
}

void imprimer(benchmark::State& state, std::optional<plateforme::Cible> cible, int taille) {
    Banc::Tirage somme;
    int n = 0;
    bool imprime = true;
    for (auto _ : state) {
        const auto t = banc().imprimer(cible);
        if (!t.publie) {
            state.SkipWithError("the layout did not end");
            return;
        }
        // A print that never ends still tells how long the layout took.
        state.SetIterationTime((t.imprime ? t.total_ms : t.mise_en_page_ms) / 1000);
        imprime = imprime && t.imprime;
        somme.total_ms += t.total_ms;
        somme.mise_en_page_ms += t.mise_en_page_ms;
        somme.mesure_ms += t.mesure_ms;
        somme.impression_ms += t.impression_ms;
        somme.moteur_ms += t.moteur_ms;
        somme.printtopdf_ms += t.printtopdf_ms;
        somme.mesures = std::max(somme.mesures, t.mesures);
        somme.pic_programme_mo = std::max(somme.pic_programme_mo, t.pic_programme_mo);
        somme.pic_chromium_mo = std::max(somme.pic_chromium_mo, t.pic_chromium_mo);
        somme.pic_chromium_mise_en_page_mo =
            std::max(somme.pic_chromium_mise_en_page_mo, t.pic_chromium_mise_en_page_mo);
        somme.pic_moteur_mo = std::max(somme.pic_moteur_mo, t.pic_moteur_mo);
        somme.html_mo = t.html_mo;
        somme.passes = t.passes;
        ++n;
    }
    state.counters["imprime"] = imprime ? 1 : 0;
    state.counters["passes"] = somme.passes;
    state.counters["total_ms"] = somme.total_ms / n;
    state.counters["mise_en_page_ms"] = somme.mise_en_page_ms / n;
    state.counters["mesure_ms"] = somme.mesure_ms / n;
    state.counters["impression_ms"] = somme.impression_ms / n;
    state.counters["pic_programme_mo"] = somme.pic_programme_mo;
    state.counters["pic_chromium_mo"] = somme.pic_chromium_mo;
    state.counters["pic_chromium_mise_en_page_mo"] = somme.pic_chromium_mise_en_page_mo;
    state.counters["moteur_ms"] = somme.moteur_ms / n;
    state.counters["printtopdf_ms"] = somme.printtopdf_ms / n;
    state.counters["mesures"] = somme.mesures;
    if (imprime && somme.printtopdf_ms > 0)
        state.counters["ratio_printtopdf"] = somme.total_ms / somme.printtopdf_ms;
    if (imprime && somme.moteur_ms > 0)
        state.counters["ratio_moteur"] = somme.total_ms / somme.moteur_ms;
    if (somme.pic_moteur_mo > 0)
        state.counters["ratio_memoire"] = somme.pic_chromium_mo / somme.pic_moteur_mo;
    state.counters["pic_moteur_mo"] = somme.pic_moteur_mo;
    state.counters["html_mo"] = somme.html_mo;
    if (taille == 0)
        return;
    auto& temps = temps_par_taille();
    temps[taille] = {somme.total_ms / n, somme.mise_en_page_ms / n};
    if (taille != 20000 || !temps.contains(2000))
        return;
    if (imprime)
        state.counters["ratio_20000_2000"] = temps[20000].total_ms / temps[2000].total_ms;
    state.counters["ratio_mise_en_page_20000_2000"] =
        temps[20000].mise_en_page_ms / temps[2000].mise_en_page_ms;
}

void BM_PresseDevisDemonstration(benchmark::State& state) {
    imprimer(state, std::nullopt, 0);
}
BENCHMARK(BM_PresseDevisDemonstration)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_PressePieceGeneree(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    banc().servir(n);
    imprimer(state, plateforme::Cible::document("GEN-" + std::to_string(n)), n);
}
BENCHMARK(BM_PressePieceGeneree)
    ->Arg(50)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The program's own limits and patience: a piece too large for them ends with a status, not a
// screen that waits. Counters: abandon_ms (from "PDF" to the status), pic_programme_mo and
// pic_chromium_mo up to then, and imprime (1 when it printed after all).
void BM_PresseReglagesDuProgramme(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    banc().servir(n);
    for (auto _ : state) {
        const auto t =
            banc().imprimer(plateforme::Cible::document("GEN-" + std::to_string(n)), true);
        if (!t.imprime && !t.abandon_ms) {
            state.SkipWithError("the print screen neither printed nor gave up");
            return;
        }
        state.SetIterationTime((t.imprime ? t.total_ms : *t.abandon_ms) / 1000);
        state.counters["imprime"] = t.imprime ? 1 : 0;
        state.counters["abandon_ms"] = t.abandon_ms.value_or(0);
        state.counters["pic_programme_mo"] = t.pic_programme_mo;
        state.counters["pic_chromium_mo"] = t.pic_chromium_mo;
        state.SetLabel(t.imprime ? "PDF" : t.statut);
    }
}
BENCHMARK(BM_PresseReglagesDuProgramme)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis
