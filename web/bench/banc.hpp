#pragma once

// What the benchmarks share: a paired household, the household stand-in's files read into the
// program's values, the percentiles of a run, and a headless Chromium holding the program's page.

#include "build_render_data.hpp"
#include "kinds/template.hpp"
#include "maison.hpp"
#include "vue/navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include "json/value.hpp"
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::banc {

// A paired household for the benchmarks that talk to one: a throw-away home (HOME and its XDG
// folders, no session bus), the household stand-in on loopback for one token as both origins,
// and the pass for that token stored. The stand-in stops, then the home goes, with the object.
class FoyerApparie {
public:
    FoyerApparie();
    ~FoyerApparie();
    FoyerApparie(const FoyerApparie&) = delete;
    FoyerApparie& operator=(const FoyerApparie&) = delete;

    // The reason the household could not be set up; nothing once it is.
    [[nodiscard]] const std::optional<std::string>& echec() const { return echec_; }
    [[nodiscard]] const std::filesystem::path& dossier() const { return dossier_; }
    // Only once set up.
    [[nodiscard]] maison::Maison& maison() { return *maison_; }

private:
    std::filesystem::path dossier_;
    std::unique_ptr<maison::Maison> maison_;
    std::optional<std::string> echec_;
};

// The whole file, as bytes.
std::string lire(const std::filesystem::path& chemin);

// The demonstration quote's render data.
donnees::RenderData donnees_demo();

// One content page of 40 text blocks, "e00" to "e39", in 8 rows of 5.
kinds::TemplateEntree modele_quarante_blocs();

// The household stand-in's "Cahier en quatre pages"; its lines-table page ("Détail des travaux",
// the second) also holds a small text block, "note-cahier", above the table.
kinds::TemplateEntree modele_cahier();

// `pages` content pages of `par_page` elements each, every kind of the stand-in's element
// defaults in turn; the elements are "e0", "e1"… and the pages "page-0", "page-1"…
kinds::TemplateEntree modele_des_defauts(std::string cle, std::size_t pages, std::size_t par_page);

// The duration at rank q (0 to 1) of the sorted durations, the lower one between two.
double centile(std::vector<double> durees, double q);

// The counters p50_ms, p95_ms and max_ms of the durations.
void noter_centiles(benchmark::State& etat, const std::vector<double>& durees);

// What the page measured of each move or key: its whole time, then its three legs (to the edit
// batch, the batch applied, the layout).
struct MesuresEnQuatre {
    std::vector<double> durees, allers, lots, mises_en_page;

    // Takes the page's answer: four durations, or a number (the move was not seen); false when
    // it is neither.
    bool ajouter(const json::Value& mesure);
    // The counters of the durations and the legs' medians; false (the benchmark skipped) when
    // no move was measured.
    bool noter(benchmark::State& etat) const;
};

// One handler at a time until the task ends: a live Navigateur keeps the context busy, so
// run() would not return.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> out;
    auto guard = asio::make_work_guard(io);
    asio::co_spawn(io, std::move(task),
                   [&](std::exception_ptr, T v) { out.emplace(std::move(v)); });
    io.restart();
    while (!out && io.run_one() != 0) {
    }
    return std::move(*out);
}

// The context's handlers for that long.
void tourner(asio::io_context& io, std::chrono::milliseconds duree);

// A headless Chromium with the program's window, the renderer's back end in its page.
struct Chromium {
    asio::io_context* io;
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::WebViewBackend> backend;

    std::expected<json::Value, std::string> evaluer(std::string script);
    // Runs `script` every 10 ms until it returns true, 500 times at most.
    void attendre(const std::string& script);
    // A DevTools command on the page, its answer awaited and dropped.
    void appeler(std::string methode, json::Value parametres);
};

// The browser opened on `io`; nothing, and the benchmark skipped with the reason, if it cannot be.
std::optional<Chromium> ouvrir_chromium(asio::io_context& io, benchmark::State& etat);

// A DevTools Input.dispatchMouseEvent, the left button held when `gauche`.
json::Value souris(const char* type, double x, double y, bool gauche);

} // namespace ormelis::banc
