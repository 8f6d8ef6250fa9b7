// Replays every input the web side's fuzzers kept, one folder per target: each once crashed,
// hung, broke a property or reached code that no other kept input reaches. Passing means none of
// them does any of that here, in the program's own build.

#include "bureau_input.hpp"
#include "mimeapps_input.hpp"
#include "nom_fichier_input.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "rappel_input.hpp"
#include "registre_input.hpp"
#include "tube_input.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::fuzz {
namespace {

void rejouer(std::string_view cible, const std::function<Verdict(std::string_view)>& entree) {
    std::vector<std::filesystem::path> fichiers;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(ORMELIS_CORPUS_WEB) / cible))
        if (e.is_regular_file())
            fichiers.push_back(e.path());
    std::sort(fichiers.begin(), fichiers.end());
    ASSERT_FALSE(fichiers.empty()) << cible;
    for (const auto& fichier : fichiers) {
        std::ifstream f(fichier, std::ios::binary);
        std::ostringstream texte;
        texte << f.rdbuf();
        const Verdict verdict = entree(texte.str());
        EXPECT_FALSE(verdict.has_value())
            << fichier.filename().string() << ": " << verdict.value_or("");
    }
}

TEST(CorpusFuzz, TubeDuNavigateur) {
    rejouer("tube", tube_input);
}

TEST(CorpusFuzz, Registre) {
    rejouer("registre", registre_input);
}

TEST(CorpusFuzz, EntreesDeBureau) {
    rejouer("bureau", bureau_input);
}

TEST(CorpusFuzz, Mimeapps) {
    rejouer("mimeapps", mimeapps_input);
}

TEST(CorpusFuzz, LigneDeRappel) {
    rejouer("rappel", rappel_input);
}

// The library's PDF names too, which the fuzzer (built without the screens) does not reach.
TEST(CorpusFuzz, NomsDeFichiers) {
    rejouer("nom_fichier", [](std::string_view nom) -> Verdict {
        if (auto v = nom_fichier_input(nom))
            return v;
        const std::string pdf = plateforme::nom_fichier_pdf(nom);
        if (!pdf.ends_with(".pdf") || pdf.size() > 255 || !systeme::nom_de_fichier_sur(pdf) ||
            pdf.starts_with('.'))
            return "PDF name not safe: " + pdf;
        return std::nullopt;
    });
}

} // namespace
} // namespace ormelis::fuzz
