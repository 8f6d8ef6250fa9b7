// The pages bar's costs on a template of 30 pages of 20 elements each, of every page type in turn,
// built from the household stand-in's own element defaults: the summaries the workbench rebuilds
// at each of its renders, and a page moved by dragging (its undo snapshot included).

#include "designer/actions_pages.hpp"
#include "designer/ecran.hpp"
#include "designer/schema.hpp"
#include "kinds/element.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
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

kinds::TemplateEntree trente_pages() {
    auto defauts = lire_element_defaults(lire(fs::path(MAISON_DONNEES) / "element-defaults.json"));
    if (!defauts)
        std::abort();
    kinds::TemplateEntree modele;
    modele.key = "trente";
    modele.type = "quote";
    int n = 0;
    for (std::size_t p = 0; p < 30; ++p) {
        kinds::PageEntree page;
        page.page_type = TYPES_DE_PAGE_DEFAUTS[p % TYPES_DE_PAGE_DEFAUTS.size()].page_type;
        page.title = fmt::format("Page {}", p + 1);
        page.enabled = true;
        page.extra["id"] = fmt::format("page-{}", p);
        for (const auto& [genre, defaut] : defauts->defaults) {
            if (page.elements.size() == 20)
                break;
            json::Value objet = defaut;
            objet["id"] = fmt::format("e{}", n++);
            if (auto element = kinds::parse_template_element(std::move(objet)))
                page.elements.push_back(std::move(*element));
        }
        modele.pages.push_back(std::move(page));
    }
    return modele;
}

void ResumePagesTrentePages(benchmark::State& etat) {
    const std::optional<kinds::TemplateEntree> modele = trente_pages();
    for (auto _ : etat)
        benchmark::DoNotOptimize(resume_pages(modele));
}
BENCHMARK(ResumePagesTrentePages)->Unit(benchmark::kMicrosecond);

void DeplacerUnePageTrentePages(benchmark::State& etat) {
    std::optional<kinds::TemplateEntree> modele = trente_pages();
    Historique historique;
    std::size_t courante = 0;
    std::optional<std::string> selection;
    for (auto _ : etat)
        action_page(EditionPages{historique, modele, courante, selection}, 0,
                    ActionPage::deplacer(30));
}
BENCHMARK(DeplacerUnePageTrentePages)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ormelis::designer
