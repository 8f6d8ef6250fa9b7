// The designer's undo history and drafts on a large template: 5 pages of 40 elements each, built
// from the household stand-in's own element defaults (tables with their columns included).
//
// Counters: Noter (one snapshot taken and recorded), NoterPuisAnnuler (the same, then undo),
// memoire_mo (heap held by 50 snapshots, from mallinfo2), octets_brouillon (the draft file), and
// EcrireBrouillon (the drafts' tracker after a change: the text built, written to a temporary
// file, fsync, renamed over the draft).

#include "banc.hpp"
#include "designer/brouillons.hpp"
#include "designer/historique.hpp"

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
    const ui::Signal<std::optional<kinds::TemplateEntree>> modele(grand_modele());
    const ui::Signal<AvisBrouillon> avis(AvisBrouillon{});
    {
        SuiviBrouillons suivi(modele, avis);
        std::size_t n = 0;
        for (auto _ : etat) {
            modele.update([&](auto& m) { m->label = std::to_string(++n); });
            (void)suivi.apres_changement(EnGlissement::Non);
            if (avis.peek().echec)
                etat.SkipWithError("écriture impossible");
        }
    }
    if (auto fichier = fichier_brouillon("grand"); fichier && fs::exists(*fichier))
        etat.counters["octets_brouillon"] = static_cast<double>(fs::file_size(*fichier));
    fs::remove_all(dossier);
}
BENCHMARK(EcrireBrouillon)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis::designer
