// The designer's undo history and drafts on a large template: 5 pages of 40 elements each, built
// from the household stand-in's own element defaults (tables with their columns included).
//
// Counters: Noter (one snapshot taken and recorded), NoterPuisAnnuler (the same, then undo),
// memoire_mo (heap held by 50 snapshots, from mallinfo2), octets_brouillon (the draft text), and
// EcrireBrouillon (the text built, written to a temporary file, fsync, renamed over the draft).

#include "designer/historique.hpp"
#include "designer/persistance.hpp"
#include "designer/schema.hpp"
#include "kinds/element.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <malloc.h>
#include <sstream>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;

std::string lire(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

kinds::TemplateEntree grand_modele() {
    auto defauts = lire_element_defaults(lire(fs::path(MAISON_DONNEES) / "element-defaults.json"));
    if (!defauts)
        std::abort();
    kinds::TemplateEntree modele;
    modele.key = "grand";
    modele.type = "quote";
    int n = 0;
    for (int p = 0; p < 5; ++p) {
        kinds::PageEntree page;
        page.page_type = "content";
        page.title = fmt::format("Page {}", p + 1);
        page.enabled = true;
        page.extra["id"] = fmt::format("page-{}", p);
        while (page.elements.size() < 40) {
            for (const auto& [genre, defaut] : defauts->defaults) {
                if (page.elements.size() == 40)
                    break;
                json::Value objet = defaut;
                objet["id"] = fmt::format("e{}", n++);
                auto element = kinds::parse_template_element(std::move(objet));
                if (element)
                    page.elements.push_back(std::move(*element));
            }
        }
        modele.pages.push_back(std::move(page));
    }
    return modele;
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
