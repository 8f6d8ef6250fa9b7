// Household rich text that leaves something open or closes what it did not open stays in its own
// box, and its links take the program nowhere. A credit note whose lines page began with a text
// block ending in an unclosed comment printed that page as the comment's text alone: no lines, no
// totals, no footer, no folio, and the screen said the PDF was saved; the workbench's preview lost
// the same boxes. An SVG link with a target, clicked on the print screen, opened a new page that
// loaded its address. The program's root in headless Chromium against the household stand-in,
// driven with the real mouse.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"
#include "essai_programme.hpp"
#include "plateforme/client_curl.hpp"
#include "plateforme/ecran_bibliotheque.hpp"
#include "racine.hpp"
#include "systeme/texte.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view avoir = "Avoir AV-2025-0021 — SCI Les Ateliers du Rhône";
constexpr std::string_view id_avoir = "AV-2025-0021";
// The credit note's legal footer and totals, as their text shows them.
constexpr std::string_view pied = "Assurance décennale";
constexpr std::string_view total = "Montant T.T.C.";

struct Fragment {
    const char* nom;
    const char* html;
};

// What a fragment may leave open, or close, that would take the rest of the page with it. "Note"
// is the fragment's own text.
constexpr Fragment fragments[] = {
    {"CommentaireNonFerme", "Remarque <b>importante</b> <!-- "},
    {"TextareaNonFermee", "<textarea>Note"},
    {"TitleNonFerme", "<title>Note"},
    {"XmpNonFerme", "<xmp>Note"},
    {"Plaintext", "<plaintext>Note"},
    {"NoscriptNonFerme", "<noscript>Note"},
    {"SelectNonFerme", "<select><option>Note"},
    {"BaliseScriptInachevee", "Note <script"},
    {"ScriptNonFerme", "<script>Note"},
    {"BaliseStyleInachevee", "Note <style"},
    {"StyleNonFerme", "Note <style>p{color:red}"},
    {"IframeNonFermee", "Note <iframe>"},
    {"NoembedNonFerme", "<noembed>Note"},
    {"TemplateNonFerme", "Note <template>"},
    {"FormulaireNonFerme", "<form>Note"},
    {"ObjetNonFerme", "<object>Note"},
    {"MorceauDeTableau", "<table><tr><td>Note"},
    {"LigneSeule", "<tr><td>Note"},
    {"FermeturesErrantes", "Note</p></div></div></div></td></tr></tbody></table></body></html>"},
    {"AttributNonFerme", "<b title=\"Note"},
    {"BaliseInachevee", "Note <b"},
    {"ForeignObjectNonFerme", "<svg><foreignObject>Note"},
    {"MathMlNonFerme", "<math><mi>Note"},
    {"CdataEnHtml", "Note <![CDATA["},
};

// One event of the mouse's middle button, which the fixture's helpers do not send.
json::Value bouton_du_milieu(std::string_view type, double x, double y) {
    const bool relache = type == "mouseReleased";
    return {{"type", std::string(type)}, {"x", x},          {"y", y},
            {"button", "middle"},        {"clickCount", 1}, {"buttons", relache ? 0 : 4},
            {"pointerType", "mouse"}};
}

class FragmentsDuFoyer : public essai::ChromiumSansTete<essai::FoyerApparie> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
        renderer->mount(ui::component(
            essai::AvecServices, essai::ProprietesAvecServices{&services, Racine, pont.get()}));
    }

    // What the stand-in answers for `chemin`, as the program reads it.
    json::Value du_foyer(const std::string& chemin) {
        auto client = plateforme::ClientCurl::creer();
        EXPECT_TRUE(client);
        plateforme::RequeteHttp r;
        r.url = maison().origine() + chemin;
        r.entetes.emplace_back("Authorization", "Bearer " + std::string(jeton));
        auto reponse = (*client)->envoyer(r);
        EXPECT_TRUE(reponse && reponse->statut == 200) << chemin;
        if (!reponse)
            return {};
        auto lu = json::parse(reponse->corps);
        EXPECT_TRUE(lu) << chemin;
        return lu ? *lu : json::Value();
    }

    // From now on the stand-in answers `chemin` with `corps`.
    void servir(const std::string& chemin, const json::Value& corps) {
        maison().regle("chemin=" + chemin +
                       "&corps=" + systeme::encoder_pourcent(json::write_compact(corps)));
    }

    // The credit note's page, the text block holding `html` put first, and a free table holding it
    // in a cell put just before the totals.
    static json::Value page_avec(json::Value page, std::string_view html, std::string_view id) {
        json::Value elements = json::Value::array();
        elements.push_back({{"id", "fragment-texte"},
                            {"type", "text"},
                            {"x", 12},
                            {"y", 62},
                            {"w", 84},
                            {"h", 20},
                            {"html", std::string(html)}});
        for (auto& e : page["elements"]) {
            if (e["type"] == "totals")
                elements.push_back(
                    {{"id", "fragment-table"},
                     {"type", "freeTable"},
                     {"x", 12},
                     {"y", 254},
                     {"w", 186},
                     {"h", 20},
                     {"headers", {"Lot"}},
                     {"rows", json::Value::array({json::Value::array({std::string(html)})})}});
            elements.push_back(std::move(e));
        }
        page["elements"] = std::move(elements);
        page["id"] = std::string(id);
        return page;
    }

    // "PDF" or "Ouvrir" on the library's row of that name, once the shelves have come.
    void bouton_de_la_ligne(std::string_view nom, std::string_view bouton) {
        ASSERT_TRUE(attendre_la_page(fmt::format(
            "const l = [...document.querySelectorAll('li')].find(li => "
            "li.querySelector('p')?.textContent === {});"
            "const b = l && [...l.querySelectorAll('button')].find(b => b.textContent === {});"
            "if (!b) return false; b.click(); return true;",
            json::write_compact(json::Value(std::string(nom))),
            json::write_compact(json::Value(std::string(bouton))))))
            << nom;
    }

    // The status bar's text once it is no longer waiting (what it says at the limit otherwise).
    std::string statut_final() {
        std::string vu;
        (void)tourner_jusqu_a([&] {
            const auto t =
                page("const p = document.querySelector('.morvelin-impression > div > p');"
                     "return p ? p.textContent : '';");
            vu = t.is_string() ? t.get<std::string>() : "";
            return !vu.empty() && vu != "Mise en page…" && vu != "Impression…";
        });
        return vu;
    }

    std::string texte_de_la_page(const fs::path& pdf, std::size_t numero) {
        const std::string n = std::to_string(numero);
        return essai::executer_programme(domicile.racine(), "/usr/bin/pdftotext",
                                         {"-f", n, "-l", n, pdf.string(), "-"},
                                         {{"PATH=/usr/bin:/bin"}})
            .sortie;
    }

    plateforme::Services services = essai::services_essai();
    fs::path telechargements;
};

// The credit note printed with one lines page per fragment: every page keeps its table, its
// totals, its footer and its folio.
TEST_F(FragmentsDuFoyer, ChaqueFragmentResteDansSaBoiteALImpression) {
    json::Value piece = du_foyer("/api/document/" + std::string(id_avoir));
    ASSERT_EQ(piece["pages"].size(), 1u);
    const json::Value modele_de_page = piece["pages"][0];
    json::Value pages = json::Value::array();
    for (const Fragment& f : fragments)
        pages.push_back(page_avec(modele_de_page, f.html, f.nom));
    piece["pages"] = std::move(pages);
    servir("/api/document/" + std::string(id_avoir), piece);

    bouton_de_la_ligne(avoir, "PDF");
    const auto pdf = telechargements / plateforme::nom_fichier_pdf(avoir);
    ASSERT_EQ(statut_final(), "PDF enregistré : " + pdf.string());

    std::string reference;
    for (const auto& l : piece["data"]["lines"])
        if (reference.empty() && l.value("type", "") == "line")
            reference = l.value("reference", "");
    ASSERT_FALSE(reference.empty());
    const std::size_t n = std::size(fragments);
    const std::string dernier = texte_de_la_page(pdf, n);
    ASSERT_NE(dernier.find(fmt::format("{} / {}", n, n)), std::string::npos)
        << "the PDF has fewer pages than fragments: " << dernier;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::string texte = texte_de_la_page(pdf, k);
        SCOPED_TRACE(fragments[k - 1].nom);
        EXPECT_NE(texte.find(fmt::format("{} / {}", k, n)), std::string::npos) << texte;
        EXPECT_NE(texte.find(total), std::string::npos) << texte;
        EXPECT_NE(texte.find(pied), std::string::npos) << texte;
        // The lines table, with its first line, is still there as well.
        EXPECT_NE(texte.find(reference), std::string::npos) << texte;
    }
}

// The workbench's preview of the credit note's template, the text block with the unclosed
// comment first on its page: the totals, the footer and the folio are still drawn, each in its
// own box on the page.
TEST_F(FragmentsDuFoyer, LApercuGardeLesBoitesQuiSuiventLeFragment) {
    json::Value modele = du_foyer("/api/modele/mdl-avoir");
    ASSERT_EQ(modele["pages"].size(), 1u);
    modele["pages"][0] = page_avec(modele["pages"][0], fragments[0].html, "page-avoir");
    servir("/api/modele/mdl-avoir", modele);

    bouton_de_la_ligne("Avoir", "Ouvrir");
    const std::string boites = R"(
const page = document.querySelector('[data-testid="apercu-fidele"] > div');
if (!page) return null;
const boite = (type) => page.querySelector(`:scope > [data-element-type="${type}"]`);
return [boite('text')?.textContent, boite('totals')?.textContent.includes('Montant T.T.C.'),
        boite('legalFooter')?.textContent.includes('Assurance décennale'),
        boite('pageNumber') !== null, boite('freeTable')?.textContent];)";
    ASSERT_TRUE(attendre_la_page("return " + std::string("(() => {") + boites + "})() !== null;"))
        << page("return document.body.innerHTML.slice(0, 2000);");
    EXPECT_EQ(page(boites),
              json::Value({"Remarque importante ", true, true, true, "LotRemarque importante "}));
}

// Links of the household's, clicked on the print screen with the real mouse (left, with Control,
// middle button), open no page and load nothing; a page that the sheet opens anyway is closed
// before it loads its address.
TEST_F(FragmentsDuFoyer, UnLienDuFoyerNOuvreRienEtNeChargeRien) {
    essai::ServeurBrut ecoute([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
                           "\r\nok");
    });
    const std::string adresse = ecoute.origine() + "/";
    const std::string liens = fmt::format(
        R"(<p><svg width="160" height="40"><a xlink:href="{0}svg" target="_blank">)"
        R"(<rect width="160" height="40" fill="#dde"></rect><text x="8" y="26">Lien SVG</text>)"
        R"(</a></svg></p><p><a href="{0}html" target="_blank" style="display:inline-block;)"
        R"(padding:8px 24px;background:#eed">Lien HTML</a></p>)",
        adresse);
    json::Value piece = du_foyer("/api/document/" + std::string(id_avoir));
    piece["pages"][0]["elements"].push_back({{"id", "liens"},
                                             {"type", "text"},
                                             {"x", 12},
                                             {"y", 62},
                                             {"w", 84},
                                             {"h", 22},
                                             {"html", liens}});
    servir("/api/document/" + std::string(id_avoir), piece);
    bouton_de_la_ligne(avoir, "PDF");
    ASSERT_TRUE(statut_final().starts_with("PDF enregistré : "));

    const auto pages_ouvertes = [&] {
        auto cibles = essai::executer(io, navigateur->appeler_navigateur("Target.getTargets"));
        EXPECT_TRUE(cibles);
        std::size_t n = 0;
        for (const auto& c : cibles ? (*cibles)["targetInfos"] : json::Value::array())
            n += c["type"] == "page" ? 1 : 0;
        return n;
    };
    for (const char* lien : {"svg rect", "a[href]"}) {
        const json::Value c = page(fmt::format(R"(
const e = document.querySelector('.morvelin-page [data-element-type="text"] {}');
e.scrollIntoView({{block: 'center'}});
const r = e.getBoundingClientRect();
const x = r.x + r.width / 2, y = r.y + r.height / 2;
return [x, y, e.contains(document.elementFromPoint(x, y))];)",
                                               lien));
        ASSERT_EQ(c[2], json::Value(true)) << lien << " is hidden or covered";
        const double x = c[0].get<double>(), y = c[1].get<double>();
        SCOPED_TRACE(lien);
        cliquer(x, y);
        appuyer(x, y, {.ctrl = true});
        relacher(x, y);
        saisie("Input.dispatchMouseEvent", bouton_du_milieu("mousePressed", x, y));
        saisie("Input.dispatchMouseEvent", bouton_du_milieu("mouseReleased", x, y));
        // A page opened by a click is announced before the browser answers this.
        EXPECT_EQ(pages_ouvertes(), 1u);
        laisser_passer();
        EXPECT_EQ(navigateur->pages_fermees(), 0u);
    }

    // A page opened anyway, as a link's target would open it (the user's gesture lets it past
    // the pop-up blocker): closed before it loads anything.
    const auto ouvrir = essai::executer(
        io,
        navigateur->appeler(
            "Runtime.evaluate",
            {{"expression", "window.ouverte = window.open(" +
                                json::write_compact(json::Value(adresse + "ouverte")) + "); null"},
             {"userGesture", true}}));
    ASSERT_TRUE(ouvrir) << ouvrir.error().texte;
    EXPECT_TRUE(attendre_la_page("return window.ouverte === null || window.ouverte.closed;"));
    EXPECT_EQ(navigateur->pages_fermees(), 1u);
    EXPECT_EQ(pages_ouvertes(), 1u);

    EXPECT_TRUE(ecoute.requetes().empty()) << ecoute.requetes().front();
    EXPECT_EQ(ecoute.connexions(), 0);
    EXPECT_TRUE(page("return document.querySelector('.morvelin-page [data-element-type=\"text\"] "
                     "[target]') === null;")
                    .get<bool>());
}

} // namespace
} // namespace ormelis
