// Start-up that the user waits for: the browser launched, the page attached and sized, the
// shell laid (with its 0.4 MB style sheet), then a first evaluation answered. Headless, in a
// fresh profile each time, as every run of the program has.

#include "banc.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>

namespace {

using namespace ormelis;

void BM_DemarrageJusquAuPremierEvaluer(benchmark::State& etat) {
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        asio::io_context io;
        auto navigateur = banc::run(
            io, vue::Navigateur::ouvrir(io.get_executor(),
                                        std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                            .affichage = vue::Affichage::SansTete}),
                                        vue::configuration_fenetre()));
        if (!navigateur) {
            etat.SkipWithError(navigateur.error().c_str());
            break;
        }
        auto reponse = banc::run(io, vue::evaluer(**navigateur, "return document.title"));
        const auto fin = std::chrono::steady_clock::now();
        if (!reponse) {
            etat.SkipWithError(reponse.error().c_str());
            break;
        }
        etat.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
        // Closing the browser is not start-up: out of the timed part.
        navigateur->reset();
    }
}
BENCHMARK(BM_DemarrageJusquAuPremierEvaluer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
