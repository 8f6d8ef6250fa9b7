// The designer's undo history and drafts on a large template: 5 pages of 40 elements each, built
// from the household stand-in's own element defaults (tables with their columns included).
//
// Counters: Noter (one snapshot taken and recorded), NoterPuisAnnuler (the same, then undo),
// memoire_mo (heap held by 50 snapshots, from mallinfo2), octets_brouillon (the draft text), and
// EcrireBrouillon (the text built, written to a temporary file, fsync, renamed over the draft).

#include "banc.hpp"
#include "designer/historique.hpp"
#include "designer/persistance.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;

kinds::TemplateEntree grand_modele() {
    return banc::modele_des_defauts("grand", 5, 40);
}

void Noter(benchmark::State& etat) {
    const Instantane modele = grand_modele();
    Historique h;
    for (auto _ : etat)
        noter(h, modele);
}
BENCHMARK(Noter)->Unit(benchmark::kMicrosecond);

void NoterPuisAnnuler(benchmark::State& etat) {
    Instantane modele = grand_modele();
    Historique h;
    for (int i = 0; i < 50; ++i)
        noter(h, modele);
    for (auto _ : etat) {
        noter(h, modele);
        auto precedent = annuler_etape(h, modele);
        modele = std::move(*precedent);
    }
}
BENCHMARK(NoterPuisAnnuler)->Unit(benchmark::kMicrosecond);

void MemoireDeCinquanteInstantanes(benchmark::State& etat) {
    const Instantane modele = grand_modele();
    for (auto _ : etat) {
        malloc_trim(0);
        const auto avant = mallinfo2().uordblks;
        Historique h;
        for (std::size_t i = 0; i < PROFONDEUR_HISTORIQUE; ++i)
            noter(h, modele);
        const auto apres = mallinfo2().uordblks;
        etat.counters["memoire_mo"] = static_cast<double>(apres - avant) / (1024.0 * 1024.0);
    }
}
BENCHMARK(MemoireDeCinquanteInstantanes)->Iterations(3)->Unit(benchmark::kMillisecond);

void EcrireBrouillon(benchmark::State& etat) {
    char dossier[] = "/tmp/ormelis-banc-XXXXXX";
    if (::mkdtemp(dossier) == nullptr)
        std::abort();
    ::setenv("XDG_DATA_HOME", dossier, 1);
    kinds::TemplateEntree modele = grand_modele();
    for (auto _ : etat) {
        modele.label = std::to_string(etat.iterations());
        const std::string texte = texte_brouillon(modele);
        if (!ecrire_fichier_brouillon("grand", texte))
            etat.SkipWithError("écriture impossible");
        etat.counters["octets_brouillon"] = static_cast<double>(texte.size());
    }
    fs::remove_all(dossier);
}
BENCHMARK(EcrireBrouillon)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis::designer
