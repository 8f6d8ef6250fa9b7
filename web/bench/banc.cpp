#include "banc.hpp"

#include "designer/schema.hpp"
#include "kinds/element.hpp"
#include "plateforme/bureau.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <string_view>

namespace ormelis::banc {

namespace fs = std::filesystem;

// Each step runs only if the previous one succeeded; the first failure is kept in echec_ and the
// rest is skipped.
FoyerApparie::FoyerApparie() {
    char modele[] = "/tmp/ormelis-banc-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place; on failure dossier_ stays empty, so the destructor
    // removes nothing.
    if (::mkdtemp(modele) == nullptr) {
        echec_ = "mkdtemp";
        return;
    }
    dossier_ = modele;
    ::setenv("HOME", dossier_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dossier_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dossier_ / "donnees").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    constexpr const char* jeton = "jeton-banc";
    auto maison = maison::Maison::demarrer(
        {.donnees = MAISON_DONNEES, .jetons = {jeton}, .regles = {}, .attente = {}});
    if (!maison) {
        echec_ = maison.error();
        return;
    }
    // Both variables get the same loopback origin.
    maison_ = std::move(*maison);
    ::setenv("ORMELIS_ORIGINE", maison_->origine().c_str(), 1);
    ::setenv("ORMELIS_MAISON", maison_->origine().c_str(), 1);
    if (auto passe = plateforme::enregistrer_laissez_passer({jeton, "Maison Rivaud"}); !passe)
        echec_ = passe.error();
}

FoyerApparie::~FoyerApparie() {
    maison_.reset();
    std::error_code e;
    if (!dossier_.empty())
        fs::remove_all(dossier_, e);
}

std::string lire(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

// Aborts if the demonstration quote's JSON cannot be read as build parameters.
donnees::RenderData donnees_demo() {
    auto lu =
        json::from_text<donnees::BuildParams>(lire(fs::path(MAISON_DONNEES) / "demo-devis.json"));
    if (!lu)
        std::abort();
    return donnees::build_render_data(*lu);
}

namespace {

// A template as the program reads it from the household's JSON.
kinds::TemplateEntree lire_modele(const json::Value& modele) {
    // The reader reads the text in place: it must outlive it.
    const std::string texte = json::write_compact(modele);
    json::TextReader lecteur(texte);
    auto lu = kinds::read_template_entree(lecteur);
    if (!lu)
        std::abort();
    return *lu;
}

} // namespace

// Block i sits in column i % 5 and row i / 5; for i = 7, x = 12 + 2 × 38 = 88 and y = 20 + 33 =
// 53, with id "e07".
kinds::TemplateEntree modele_quarante_blocs() {
    json::Value elements = json::Value::array();
    for (int i = 0; i < 40; ++i)
        elements.push_back({{"id", fmt::format("e{:02}", i)},
                            {"type", "text"},
                            {"x", 12 + (i % 5) * 38},
                            {"y", 20 + (i / 5) * 33},
                            {"w", 30},
                            {"h", 12},
                            {"html", fmt::format("<p>Bloc {} du devis</p>", i)}});
    const json::Value modele = {
        {"key", "banc"},
        {"type", "quote"},
        {"pages",
         {{{"pageType", "content"}, {"title", "P"}, {"enabled", true}, {"elements", elements}}}}};
    return lire_modele(modele);
}

// Read as a raw value first so the note can be appended to pages[1] (the second page) before the
// template reader sees it.
kinds::TemplateEntree modele_cahier() {
    const std::string fichier = lire(fs::path(MAISON_DONNEES) / "modeles" / "cahier.json");
    json::TextReader brut(fichier);
    auto valeur = brut.read_value();
    if (!valeur)
        std::abort();
    json::Value modele = std::move(*valeur);
    modele["pages"][1]["elements"].push_back({{"id", "note-cahier"},
                                              {"type", "text"},
                                              {"x", 12},
                                              {"y", 14},
                                              {"w", 70},
                                              {"h", 10},
                                              {"html", "<p>Travaux du lot principal</p>"}});
    return lire_modele(modele);
}

// The defaults are cycled until the page is full, and elements the parser rejects are left out. n
// keeps counting across pages, so ids stay unique over the whole template: with 40 per page, page
// 0 gets e0 to e39 and page 1 starts at e40.
kinds::TemplateEntree modele_des_defauts(std::string cle, std::size_t pages, std::size_t par_page) {
    auto defauts =
        designer::lire_element_defaults(lire(fs::path(MAISON_DONNEES) / "element-defaults.json"));
    if (!defauts || defauts->defaults.empty())
        std::abort();
    kinds::TemplateEntree modele;
    modele.key = std::move(cle);
    modele.type = "quote";
    int n = 0;
    for (std::size_t p = 0; p < pages; ++p) {
        kinds::PageEntree page;
        page.page_type = "content";
        page.title = fmt::format("Page {}", p + 1);
        page.enabled = true;
        page.extra["id"] = fmt::format("page-{}", p);
        while (page.elements.size() < par_page) {
            for (const auto& [genre, defaut] : defauts->defaults) {
                if (page.elements.size() == par_page)
                    break;
                json::Value objet = defaut;
                objet["id"] = fmt::format("e{}", n++);
                if (auto element = kinds::parse_template_element(std::move(objet)))
                    page.elements.push_back(std::move(*element));
            }
        }
        modele.pages.push_back(std::move(page));
    }
    return modele;
}

// Taken by value so the caller's order is untouched. The index is truncated: for 20 durations and
// q = 0.95, 0.95 × 19 = 18.05 gives index 18.
double centile(std::vector<double> durees, double q) {
    std::sort(durees.begin(), durees.end());
    return durees[static_cast<std::size_t>(q * static_cast<double>(durees.size() - 1))];
}

void noter_centiles(benchmark::State& etat, const std::vector<double>& durees) {
    etat.counters["p50_ms"] = centile(durees, 0.5);
    etat.counters["p95_ms"] = centile(durees, 0.95);
    etat.counters["max_ms"] = centile(durees, 1.0);
}

// A plain number is accepted but records nothing, keeping the four vectors the same length.
bool MesuresEnQuatre::ajouter(const json::Value& mesure) {
    if (mesure.is_array()) {
        durees.push_back(mesure[0].get<double>());
        allers.push_back(mesure[1].get<double>());
        lots.push_back(mesure[2].get<double>());
        mises_en_page.push_back(mesure[3].get<double>());
    }
    return mesure.is_number() || mesure.is_array();
}

// Only the whole durations get p95 and max; each leg reports its median alone.
bool MesuresEnQuatre::noter(benchmark::State& etat) const {
    if (durees.empty()) {
        etat.SkipWithError("aucune mesure");
        return false;
    }
    etat.counters["mesures"] = static_cast<double>(durees.size());
    noter_centiles(etat, durees);
    etat.counters["aller_p50_ms"] = centile(allers, 0.5);
    etat.counters["lot_p50_ms"] = centile(lots, 0.5);
    etat.counters["mise_en_page_p50_ms"] = centile(mises_en_page, 0.5);
    return true;
}

// The work guard keeps run_for from returning early when no handler is ready, and restart clears
// the stopped state a previous run left.
void tourner(asio::io_context& io, std::chrono::milliseconds duree) {
    auto guard = asio::make_work_guard(io);
    io.restart();
    io.run_for(duree);
}

std::expected<json::Value, std::string> Chromium::evaluer(std::string script) {
    return run(*io, vue::evaluer(*navigateur, std::move(script)));
}

// At most 500 tries with 10 ms of turning between them; after the last try it returns without
// signalling a timeout.
void Chromium::attendre(const std::string& script) {
    for (int i = 0; i < 500; ++i) {
        auto pret = evaluer(script);
        if (pret && *pret == json::Value(true))
            return;
        tourner(*io, std::chrono::milliseconds(10));
    }
}

// The command's answer, error included, is discarded.
void Chromium::appeler(std::string methode, json::Value parametres) {
    (void)run(*io, navigateur->appeler(std::move(methode), std::move(parametres)));
}

// The headless browser is opened first, then the renderer's back end is attached to its page;
// either failure skips the benchmark with its message.
std::optional<Chromium> ouvrir_chromium(asio::io_context& io, benchmark::State& etat) {
    auto nav = run(io, vue::Navigateur::ouvrir(io.get_executor(),
                                               std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                   .affichage = vue::Affichage::SansTete}),
                                               vue::configuration_fenetre()));
    if (!nav) {
        etat.SkipWithError(nav.error().c_str());
        return std::nullopt;
    }
    auto backend = run(io, vue::WebViewBackend::attach(**nav));
    if (!backend) {
        etat.SkipWithError(backend.error().c_str());
        return std::nullopt;
    }
    return Chromium{&io, std::move(*nav), std::move(*backend)};
}

// "buttons" is 1 only while the left button is held and the event is not the release. "clickCount"
// is 1 only for press and release.
json::Value souris(const char* type, double x, double y, bool gauche) {
    return {{"type", type},
            {"x", x},
            {"y", y},
            {"button", gauche ? "left" : "none"},
            {"buttons", gauche && std::string_view(type) != "mouseReleased" ? 1 : 0},
            {"clickCount", gauche && std::string_view(type) != "mouseMoved" ? 1 : 0},
            {"pointerType", "mouse"}};
}

} // namespace ormelis::banc
