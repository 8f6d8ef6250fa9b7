// A document title prints on the side its alignment asks for: one sheet of the renderer's page,
// under the print screen's classes and the program's style sheet in headless Chromium, printed
// to a PDF whose words poppler places.
#include "essai_chromium.hpp"
#include "essai_programme.hpp"
#include "render/page.hpp"
#include "vue/imprimer_pdf.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace ormelis {
namespace {

class TitreImprime : public essai::ChromiumSansTete<> {
protected:
    TitreImprime() : ChromiumSansTete(essai::Monture::NavigateurSeul) {}
};

TEST_F(TitreImprime, LeTitreSeRangeDuCoteDeSonAlignement) {
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    // Three titles in the same 170 mm box from x = 20 mm, one word each.
    const auto gabarit = json::from_text<kinds::TemplatePage>(R"({"pageType":"content","title":"p",
"enabled":true,"elements":[
{"id":"g","type":"documentTitle","x":20,"y":20,"w":170,"h":12,"titleMode":"custom",
 "customLabel":"Gauche","fontSize":16,"align":"left"},
{"id":"m","type":"documentTitle","x":20,"y":60,"w":170,"h":12,"titleMode":"custom",
 "customLabel":"Milieu","fontSize":16},
{"id":"d","type":"documentTitle","x":20,"y":100,"w":170,"h":12,"titleMode":"custom",
 "customLabel":"Droite","fontSize":16,"align":"right"}]})");
    ASSERT_TRUE(gabarit) << gabarit.error().to_string();
    const std::string feuille =
        R"(<div class="morvelin-impression"><main class="morvelin-rotative">)"
        R"(<div class="morvelin-page page-preview">)" +
        render::render_page(gabarit->elements, kinds::ThemeConfig{}, donnees::RenderData{}) +
        "</div></main></div>";
    page("document.getElementById('main').innerHTML = " +
         json::write_compact(json::Value(feuille)) + "; await document.fonts.ready; return null;");

    auto chemin = essai::executer(io, vue::imprimer_pdf(*navigateur, "titres.pdf"));
    ASSERT_TRUE(chemin) << chemin.error();
    const auto boites = essai::executer_programme(telechargements, "/usr/bin/pdftotext",
                                                  {"-bbox", *chemin, "-"}, {{"PATH=/usr/bin:/bin"}})
                            .sortie;
    // Each word's left and right ends, mm from the paper's left edge.
    std::map<std::string, std::pair<double, double>> mots;
    const std::regex mot(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re"
                         R"re( [^>]*>(\w+)</word>)re");
    for (std::sregex_iterator it(boites.begin(), boites.end(), mot), fin; it != fin; ++it)
        mots[(*it)[3].str()] = {std::stod((*it)[1]) / 72 * 25.4, std::stod((*it)[2]) / 72 * 25.4};
    ASSERT_EQ(mots.size(), 3u) << boites;

    // The box runs from 20 to 190 mm; the title's padding is 4 px, about 1 mm, on each side.
    EXPECT_NEAR(mots["Gauche"].first, 21, 1.5) << boites;
    EXPECT_NEAR((mots["Milieu"].first + mots["Milieu"].second) / 2, 105, 1.5) << boites;
    EXPECT_NEAR(mots["Droite"].second, 189, 1.5) << boites;
}

} // namespace
} // namespace ormelis
