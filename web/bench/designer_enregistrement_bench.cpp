// The two ways out of the designer. ExporterModele: the export of a 5-page template of 200
// elements as the click does it on the user-interface thread (indented text built, written to a
// temporary file, fsync, renamed over the earlier export). EnregistrerPage: one page save against
// the household stand-in on loopback, from the task's start to its status (the body, the PUT
// with the pass read from disk, the answer); the client's connection is kept between saves, as
// in the program.

#include "banc.hpp"
#include "designer/enregistrement.hpp"
#include "designer/export.hpp"
#include "memory_document.hpp"
#include "plateforme/client_curl.hpp"
#include "plateforme/services.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;

// 5 pages of 40 elements, every kind of the stand-in's element defaults in turn.
kinds::TemplateEntree modele_de_cinq_pages() {
    kinds::TemplateEntree modele = banc::modele_des_defauts("grand", 5, 40);
    modele.extra["id"] = "DEV-2025-0142";
    return modele;
}

std::string dossier_temporaire() {
    char dossier[] = "/tmp/ormelis-banc-XXXXXX";
    if (::mkdtemp(dossier) == nullptr)
        std::abort();
    return dossier;
}

void ExporterModele(benchmark::State& etat) {
    const fs::path dossier = dossier_temporaire();
    ::setenv("HOME", dossier.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dossier / "config").c_str(), 1);
    const ui::Signal<std::optional<kinds::TemplateEntree>> modele(modele_de_cinq_pages());
    const ui::Signal<std::optional<std::string>> statut(std::nullopt);
    for (auto _ : etat) {
        exporter_modele(modele, statut);
        if (!statut.peek() || !statut.peek()->starts_with("Modèle exporté"))
            etat.SkipWithError("export impossible");
    }
    etat.counters["octets"] = static_cast<double>(fs::file_size(dossier / "grand.json"));
    fs::remove_all(dossier);
}
BENCHMARK(ExporterModele)->Unit(benchmark::kMillisecond);

void EnregistrerPage(benchmark::State& etat) {
    banc::FoyerApparie foyer;
    if (foyer.echec()) {
        etat.SkipWithError(foyer.echec()->c_str());
        return;
    }
    ui::Runtime runtime(2);
    const plateforme::Services services(plateforme::nouveau_client_curl, runtime.worker_executor(),
                                        runtime);
    // The household's piece, its second page ("page-detail") with a text added.
    auto piece = modele_de_cinq_pages();
    piece.pages[1].extra["id"] = "page-detail";
    auto sorties = sorties_enregistrement(services);
    sorties.lire_cible = [] { return std::optional(plateforme::Cible::document("DEV-2025-0142")); };
    const ui::Signal<std::optional<kinds::TemplateEntree>> modele(piece);
    const ui::Signal<std::size_t> page(1);
    const ui::Signal<std::optional<std::string>> statut(std::nullopt);
    const ui::Signal<Enregistrements> enregistrements(Enregistrements{});
    for (auto _ : etat) {
        asio::io_context principal;
        ui::MemoryDocument document;
        ui::Renderer rendu(principal.get_executor(), document);
        ui::Scope scope(rendu, nullptr);
        lancer_enregistrement(scope, sorties, modele, page, statut, enregistrements, nullptr);
        while (enregistrements.peek().en_vol > 0) {
            principal.restart();
            if (principal.run_one_for(std::chrono::milliseconds(10)) == 0)
                std::this_thread::yield();
        }
        if (statut.peek() != statut_page_enregistree)
            etat.SkipWithError(statut.peek().value_or("pas de statut").c_str());
    }
}
BENCHMARK(EnregistrerPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ormelis::designer
