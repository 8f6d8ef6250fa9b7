// The print press in headless Chromium against the household stand-in: from "PDF" (the piece set
// in the slot, the print screen mounted) to the file written, then the screen left, for the
// demonstration quote and generated pieces of 50, 500, 2,000 and 5,000 lines. Each size prints
// three times in a row in one browser of its own, as a user prints piece after piece; after each
// print, Chromium alone, in a fresh browser, lays out and prints the settled document (the
// program's page as the press left it, laid with Page.setDocumentContent), for same-run ratios:
// a loaded machine slows both sides.
//
// Counters, each the median of the three prints unless said otherwise:
// total_ms (from "PDF" to the file written), mise_en_page_ms (from "PDF" to the report
// published), echantillon_ms (the measuring run over the sample sheets), mesure_ms (every
// measuring run), impression_ms (the press's print call), moteur_ms (Chromium alone),
// ratio_moteur (total_ms over moteur_ms, print by print, then the median), mesures (the measuring
// runs of a print, each one layout in the page; the largest of the three), passes (the report's),
// html_mo (the settled document's size).
// Memory, of the browser's process group (the sum of its processes' resident memory, sampled
// every 20 ms): avant_mo (before the first print), pic_1_mo … pic_3_mo (each print's peak),
// apres_1_mo … apres_3_mo (three seconds after each print screen was left: the browser gives its
// memory back over a second or two on a loaded machine), pic_moteur_mo (the largest
// peak of Chromium alone), ratio_pic (the largest of each print's peak over Chromium alone's for
// the same document), ratio_apres (the largest of each print's after over what the browser held
// before the first print, so that what a print keeps cannot hide in the next one's before) and
// pic_programme_mo (this process's peak resident memory).
// BM_PresseReglagesDuProgramme asks for a piece beyond the press's limit of lines under the
// program's own limits and patience, and says how long the print screen took to end and with
// which status.
// BM_PresseMemoireRendue prints one piece twenty times in a row in one browser, leaving the print
// screen after each, and reads what is held three seconds after each leave: this process's
// resident memory (the program's own), the whole tree's (this process and the browser's group),
// their private memory, and what this process's allocator holds in use and free. Counters:
// programme_avant_mo, programme_1_mo (after the first print), programme_max_mo (the largest after
// a later print), ecart_programme (the largest gap of a later print from the first, as a share of
// it), arbre_avant_mo, ratio_arbre and ratio_prive (the largest of the tree's after over its
// before the first print), tas_utilise_mo and tas_libre_mo (after the last print). Each print's
// figures also go to standard error, one line each.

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
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <algorithm>
#include <asio/io_context.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest a print may take here before it counts as one that never ends: past the print
// screen's own limit at 5,000 lines.
constexpr auto patience = 1800s;

double ms(Horloge::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double mo(std::uint64_t octets) {
    return static_cast<double>(octets) / (1024.0 * 1024.0);
}

double mediane(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The private memory (pages no other process shares, resident or not) of a process, in bytes: the
// clean and dirty private pages of its smaps_rollup; 0 when it is gone.
std::uint64_t memoire_privee(const fs::path& processus) {
    std::istringstream s(banc::lire(processus / "smaps_rollup"));
    std::uint64_t somme = 0;
    for (std::string ligne; std::getline(s, ligne);)
        if (ligne.starts_with("Private_Clean:") || ligne.starts_with("Private_Dirty:"))
            somme += std::stoull(ligne.substr(ligne.find(':') + 1)) * 1024;
    return somme;
}

// The private memory of this process and of every process of the browser's group.
std::uint64_t memoire_privee_de_l_arbre(pid_t groupe) {
    std::uint64_t somme = memoire_privee("/proc/self");
    std::error_code erreur;
    for (fs::directory_iterator it("/proc", erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
        const auto nom = it->path().filename().string();
        if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (systeme::groupe_dans_stat(banc::lire(it->path() / "stat")) == groupe)
            somme += memoire_privee(it->path());
    }
    return somme;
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
    Echantillonneur(const Echantillonneur&) = delete;
    Echantillonneur& operator=(const Echantillonneur&) = delete;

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

// The real bridge, with a stopwatch on the measuring runs and on the print.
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
            const auto duree = Horloge::now() - debut;
            if (mesures_faites == 0)
                echantillon = duree;
            mesures += duree;
            ++mesures_faites;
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
        imprime = r.has_value();
        if (!r)
            statut = r.error();
        co_return r;
    }

    std::optional<std::uint64_t> memoire() const override { return reel_.memoire(); }
    void executer(std::string script) override { reel_.executer(std::move(script)); }
    void rendre_la_memoire() override { reel_.rendre_la_memoire(); }
    asio::awaitable<std::expected<void, std::string>> relancer() override {
        co_return co_await reel_.relancer();
    }

    Horloge::duration mesures{};
    Horloge::duration echantillon{};
    int mesures_faites = 0;
    Horloge::duration impression{};
    std::optional<Horloge::time_point> publication;
    std::optional<Horloge::time_point> fin;
    bool imprime = false;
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
    bool operator==(const Branchement&) const = default;
};

// The print screen as the program's root mounts it, under the window's bridge and services, with
// the program's own limits. The bench waits for the layout as long as it takes.
ui::Node Fenetre(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, *b.services);
    ui::provide_context(s, presse::limites_du_programme());
    auto reglages = reglages_impression();
    reglages.essais = 1'000'000;
    reglages.mise_en_page_fixe = patience;
    ui::provide_context(s, reglages);
    return plateforme::monter_impression(b.nom, ui::Callback<>(std::function<void()>([] {})));
}

// The same under the program's own patience.
ui::Node FenetreDuProgramme(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, *b.services);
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

// One print: the print screen mounted, the file written (or the layout given up), the screen
// left.
struct Tirage {
    double total_ms = 0, mise_en_page_ms = 0, echantillon_ms = 0, mesure_ms = 0, impression_ms = 0;
    double avant_mo = 0, pic_mo = 0, apres_mo = 0, pic_programme_mo = 0;
    // This process's resident memory, the tree's private memory, and the allocator's bytes in use
    // and free, before the print and three seconds after its screen was left.
    double programme_avant_mo = 0, programme_apres_mo = 0, prive_avant_mo = 0, prive_apres_mo = 0;
    double tas_utilise_mo = 0, tas_libre_mo = 0;
    int passes = -1;
    int mesures = 0;
    bool publie = false;
    bool imprime = false;
    std::optional<double> abandon_ms;
    std::string statut;
    std::string document; // the settled document, for Chromium alone
};

// Chromium alone: the settled document laid in a fresh browser and printed.
struct Moteur {
    double ms = 0;
    double pic_mo = 0;
};

// The program's window: one browser, its page, the UI layer's renderer on it.
class Poste {
public:
    explicit Poste(asio::io_context& io) : io_(io), nav_(ouvrir(io)) {
        backend_ = banc::run(io_, vue::WebViewBackend::attach(*nav_.navigateur)).value();
        renderer_ = std::make_unique<ui::Renderer>(io_.get_executor(), *backend_);
    }
    ~Poste() {
        renderer_.reset();
        backend_.reset();
        nav_.navigateur.reset();
    }
    Poste(const Poste&) = delete;
    Poste& operator=(const Poste&) = delete;

    // `document`: the settled document read back for Chromium alone; the memory benchmark leaves
    // it, since reading it back fills this process's heap with its copies.
    Tirage imprimer(const plateforme::Services& services, std::optional<plateforme::Cible> cible,
                    bool du_programme, bool document = true) {
        Tirage t;
        PontChronometre pont(*nav_.navigateur);
        plateforme::poser_cible(std::move(cible));
        t.avant_mo = mo(systeme::memoire_du_groupe(nav_.groupe));
        t.programme_avant_mo = mo(systeme::memoire_du_programme());
        t.prive_avant_mo = mo(memoire_privee_de_l_arbre(nav_.groupe));
        remettre_le_pic();
        auto chromium = std::make_unique<Echantillonneur>(nav_.groupe);
        const auto debut = Horloge::now();
        renderer_->mount(ui::component(du_programme ? FenetreDuProgramme : Fenetre,
                                       Branchement{&pont, &services, "banc.pdf"}));
        const auto limite = debut + patience;
        while (!pont.fin && !pont.abandon && Horloge::now() < limite) {
            io_.restart();
            io_.run_for(2ms);
        }
        t.pic_mo = mo(chromium->arreter());
        t.pic_programme_mo = mo(pic_du_programme());
        t.mesure_ms = ms(pont.mesures);
        t.echantillon_ms = ms(pont.echantillon);
        t.mesures = pont.mesures_faites;
        if (pont.publication)
            t.mise_en_page_ms = ms(*pont.publication - debut);
        t.publie = pont.publication.has_value();
        if (pont.abandon) {
            t.abandon_ms = ms(*pont.abandon - debut);
            t.statut = pont.statut;
        } else if (!pont.fin) {
            auto etat = evaluer("return document.querySelector('.morvelin-impression > div > p')"
                                "?.textContent ?? null;");
            std::fprintf(stderr, "the print did not end: %s\n",
                         etat ? json::write_compact(*etat).c_str() : etat.error().c_str());
        } else {
            t.imprime = pont.imprime;
            t.statut = pont.statut;
            t.total_ms = ms(*pont.fin - debut);
            t.impression_ms = ms(pont.impression);
        }
        if (auto passes = evaluer("return window.__ormelis?.passes ?? null;");
            passes && passes->is_number())
            t.passes = passes->get<int>();
        if (t.imprime && document) {
            auto html = evaluer("return document.documentElement.outerHTML;");
            if (html && html->is_string())
                t.document = "<!DOCTYPE html>" + html->get<std::string>();
        }
        // The screen left, as "← Bibliothèque" leaves it: what the page does then has gone out
        // once a script sent after it has answered; the memory is read three seconds later.
        renderer_->unmount();
        (void)evaluer("return null;");
        banc::tourner(io_, 3000ms);
        t.apres_mo = mo(systeme::memoire_du_groupe(nav_.groupe));
        t.programme_apres_mo = mo(systeme::memoire_du_programme());
        t.prive_apres_mo = mo(memoire_privee_de_l_arbre(nav_.groupe));
        const auto tas = mallinfo2();
        t.tas_utilise_mo = mo(tas.uordblks + tas.hblkhd);
        t.tas_libre_mo = mo(tas.fordblks);
        return t;
    }

private:
    std::expected<json::Value, std::string> evaluer(std::string script) {
        return banc::run(io_, vue::evaluer(*nav_.navigateur, std::move(script)));
    }

    asio::io_context& io_;
    Navigation nav_;
    std::unique_ptr<vue::WebViewBackend> backend_;
    std::unique_ptr<ui::Renderer> renderer_;
};

// The allocator set up as the program sets it, before the benchmark's threads start.
struct Allocateur {
    Allocateur() { systeme::regler_l_allocateur(); }
};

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

    asio::io_context& io() { return io_; }
    const plateforme::Services& services() const { return services_; }

    Moteur imprimer_seul(std::string document) {
        Moteur m;
        auto nav = ouvrir(io_);
        auto arbre = banc::run(io_, nav.navigateur->appeler("Page.getFrameTree"));
        if (!arbre)
            return m;
        const auto cadre = (*arbre)["frameTree"]["frame"]["id"].get<std::string>();
        Echantillonneur chromium(nav.groupe);
        const auto debut = Horloge::now();
        auto pose =
            banc::run(io_, nav.navigateur->appeler(
                               "Page.setDocumentContent",
                               json::Value{{"frameId", cadre}, {"html", std::move(document)}}));
        if (!pose)
            return m;
        if (banc::run(io_, vue::imprimer_pdf(*nav.navigateur, "moteur.pdf")))
            m.ms = ms(Horloge::now() - debut);
        m.pic_mo = mo(chromium.arreter());
        return m;
    }

private:
    Allocateur allocateur_;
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

void imprimer(benchmark::State& state, const std::optional<plateforme::Cible>& cible) {
    auto& b = banc();
    std::optional<Poste> poste;
    poste.emplace(b.io());
    std::vector<double> total, mise_en_page, echantillon, mesure, impression, moteur, ratio;
    double ratio_pic = 0, ratio_apres = 0, pic_moteur = 0, pic_programme = 0;
    double avant = 0, html = 0;
    int mesures = 0, passes = -1, numero = 0;
    for (auto _ : state) {
        auto t = poste->imprimer(b.services(), cible, false);
        ++numero;
        if (!t.publie || !t.imprime) {
            state.SkipWithError(t.publie ? ("the print did not end: " + t.statut).c_str()
                                         : "the layout did not end");
            return;
        }
        state.SetIterationTime(t.total_ms / 1000);
        html = static_cast<double>(t.document.size()) / (1024.0 * 1024.0);
        const auto m = b.imprimer_seul(std::move(t.document));
        if (numero == 1)
            avant = t.avant_mo;
        total.push_back(t.total_ms);
        mise_en_page.push_back(t.mise_en_page_ms);
        echantillon.push_back(t.echantillon_ms);
        mesure.push_back(t.mesure_ms);
        impression.push_back(t.impression_ms);
        moteur.push_back(m.ms);
        if (m.ms > 0)
            ratio.push_back(t.total_ms / m.ms);
        if (m.pic_mo > 0)
            ratio_pic = std::max(ratio_pic, t.pic_mo / m.pic_mo);
        if (avant > 0)
            ratio_apres = std::max(ratio_apres, t.apres_mo / avant);
        pic_moteur = std::max(pic_moteur, m.pic_mo);
        pic_programme = std::max(pic_programme, t.pic_programme_mo);
        mesures = std::max(mesures, t.mesures);
        passes = t.passes;
        if (numero <= 3) {
            state.counters["pic_" + std::to_string(numero) + "_mo"] = t.pic_mo;
            state.counters["apres_" + std::to_string(numero) + "_mo"] = t.apres_mo;
        }
    }
    poste.reset();
    state.counters["total_ms"] = mediane(total);
    state.counters["mise_en_page_ms"] = mediane(mise_en_page);
    state.counters["echantillon_ms"] = mediane(echantillon);
    state.counters["mesure_ms"] = mediane(mesure);
    state.counters["impression_ms"] = mediane(impression);
    state.counters["moteur_ms"] = mediane(moteur);
    state.counters["ratio_moteur"] = mediane(ratio);
    state.counters["mesures"] = mesures;
    state.counters["passes"] = passes;
    state.counters["html_mo"] = html;
    state.counters["avant_mo"] = avant;
    state.counters["pic_moteur_mo"] = pic_moteur;
    state.counters["ratio_pic"] = ratio_pic;
    state.counters["ratio_apres"] = ratio_apres;
    state.counters["pic_programme_mo"] = pic_programme;
}

void BM_PresseDevisDemonstration(benchmark::State& state) {
    imprimer(state, std::nullopt);
}
BENCHMARK(BM_PresseDevisDemonstration)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_PressePieceGeneree(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    banc().servir(n);
    imprimer(state, plateforme::Cible::document("GEN-" + std::to_string(n)));
}
BENCHMARK(BM_PressePieceGeneree)
    ->Arg(50)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The program's own limits and patience: a piece too large for them ends with a status, not a
// screen that waits. Counters: abandon_ms (from "PDF" to the status), pic_programme_mo and
// pic_chromium_mo up to then, and imprime (1 when it printed after all).
void BM_PresseReglagesDuProgramme(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    banc().servir(n);
    std::optional<Poste> poste;
    poste.emplace(banc().io());
    for (auto _ : state) {
        const auto t = poste->imprimer(
            banc().services(), plateforme::Cible::document("GEN-" + std::to_string(n)), true);
        if (!t.imprime && !t.abandon_ms) {
            state.SkipWithError("the print screen neither printed nor gave up");
            return;
        }
        state.SetIterationTime((t.imprime ? t.total_ms : *t.abandon_ms) / 1000);
        state.counters["imprime"] = t.imprime ? 1 : 0;
        state.counters["abandon_ms"] = t.abandon_ms.value_or(0);
        state.counters["pic_programme_mo"] = t.pic_programme_mo;
        state.counters["pic_chromium_mo"] = t.pic_mo;
        state.SetLabel(t.imprime ? "PDF" : t.statut);
    }
}
BENCHMARK(BM_PresseReglagesDuProgramme)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_PresseMemoireRendue(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    banc().servir(n);
    std::optional<Poste> poste;
    poste.emplace(banc().io());
    double programme_avant = 0, programme_1 = 0, programme_max = 0, ecart = 0;
    double arbre_avant = 0, prive_avant = 0, ratio_arbre = 0, ratio_prive = 0;
    double tas_utilise = 0, tas_libre = 0;
    int numero = 0;
    for (auto _ : state) {
        const auto t =
            poste->imprimer(banc().services(),
                            plateforme::Cible::document("GEN-" + std::to_string(n)), false, false);
        ++numero;
        if (!t.publie || !t.imprime) {
            state.SkipWithError(("the print did not end: " + t.statut).c_str());
            return;
        }
        state.SetIterationTime(t.total_ms / 1000);
        const double arbre = t.programme_apres_mo + t.apres_mo;
        if (numero == 1) {
            programme_avant = t.programme_avant_mo;
            programme_1 = t.programme_apres_mo;
            arbre_avant = t.programme_avant_mo + t.avant_mo;
            prive_avant = t.prive_avant_mo;
        } else {
            programme_max = std::max(programme_max, t.programme_apres_mo);
            ecart = std::max(ecart, std::abs(t.programme_apres_mo / programme_1 - 1));
        }
        ratio_arbre = std::max(ratio_arbre, arbre / arbre_avant);
        ratio_prive = std::max(ratio_prive, t.prive_apres_mo / prive_avant);
        tas_utilise = t.tas_utilise_mo;
        tas_libre = t.tas_libre_mo;
        std::fprintf(stderr,
                     "print %2d: program %.1f MB (before %.1f), tree %.1f MB (%.2f x), private "
                     "%.1f MB (%.2f x), heap in use %.1f MB, free %.1f MB, %.0f ms\n",
                     numero, t.programme_apres_mo, t.programme_avant_mo, arbre, arbre / arbre_avant,
                     t.prive_apres_mo, t.prive_apres_mo / prive_avant, t.tas_utilise_mo,
                     t.tas_libre_mo, t.total_ms);
    }
    poste.reset();
    state.counters["programme_avant_mo"] = programme_avant;
    state.counters["programme_1_mo"] = programme_1;
    state.counters["programme_max_mo"] = programme_max;
    state.counters["ecart_programme"] = ecart;
    state.counters["arbre_avant_mo"] = arbre_avant;
    state.counters["ratio_arbre"] = ratio_arbre;
    state.counters["ratio_prive"] = ratio_prive;
    state.counters["tas_utilise_mo"] = tas_utilise;
    state.counters["tas_libre_mo"] = tas_libre;
}
BENCHMARK(BM_PresseMemoireRendue)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis
