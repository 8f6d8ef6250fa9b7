// The print screen against a bridge with scripted answers, in the in-memory document: the wait for
// the print view's outcome, the print, the status bar, the diagnostics and the self-test verdict.
#include "essai_domicile.hpp"
#include "essai_faux_navigateur.hpp"
#include "essai_navigateur.hpp"
#include "essai_presse.hpp"
#include "essai_ui.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/limites.hpp"
#include "presse/rotative.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"

#include <chrono>
#include <cstdlib>
#include <limits>

namespace ormelis::plateforme {
namespace {

using namespace std::chrono_literals;
using essai::PontFactice;
using namespace std::chrono_literals;

constexpr std::string_view effacement =
    "document.documentElement.removeAttribute('data-rendering-complete'); "
    "delete window.__ormelis; return null;";
const std::string lecture = script_lecture(pause_mise_en_page);

std::optional<int> code_de_fin;
// The self-test's limit in these tests.
constexpr std::chrono::milliseconds limite_de_test{7000};
// The limits of the steps that wait on the web view in these tests: the layout's fixed part and
// its part per line, and a reading's. The print call keeps the program's.
constexpr std::chrono::milliseconds mise_en_page_de_test{11'000};
constexpr std::chrono::milliseconds mise_en_page_par_ligne_de_test{1000};
constexpr std::chrono::milliseconds lecture_de_test{13'000};
// What the self-test gives a line: the layout's part in these tests and the print call's.
constexpr auto par_ligne_de_la_preuve = mise_en_page_par_ligne_de_test + delai_impression_par_ligne;

// A limit that the test drives in place of the clock: each wait's length, in order. Once `passee`
// a wait ends at once; before, each waits at a gate until ouvrir().
struct LimiteDeTest {
    std::vector<std::chrono::milliseconds> attentes;
    bool passee = false;
    std::vector<asio::steady_timer*> portes;

    // Ends every wait now at its gate.
    void ouvrir() {
        for (auto* p : std::vector(portes))
            p->cancel();
    }
};

LimiteDeTest limite_preuve; // the self-test's
LimiteDeTest limite_vue;    // the layout's, the readings', the print call's

template <LimiteDeTest* L>
asio::awaitable<void> attendre_la_limite(std::chrono::milliseconds duree) {
    L->attentes.push_back(duree);
    if (L->passee)
        co_return;
    asio::steady_timer minuterie(co_await asio::this_coro::executor, std::chrono::hours(24));
    // The gate goes with the wait, even when the screen drops it.
    struct Porte {
        asio::steady_timer* minuterie;
        ~Porte() { std::erase(L->portes, minuterie); }
    } porte{&minuterie};
    L->portes.push_back(&minuterie);
    std::error_code erreur;
    co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
}

void noter_la_fin(int code) {
    code_de_fin = code;
}

ReglagesImpression reglages_de_test() {
    ReglagesImpression r{presse::Rotative, attendre_la_limite<&limite_preuve>, noter_la_fin,
                         limite_de_test};
    r.attendre_la_vue = attendre_la_limite<&limite_vue>;
    r.mise_en_page_fixe = mise_en_page_de_test;
    r.mise_en_page_par_ligne = mise_en_page_par_ligne_de_test;
    r.delai_lecture = lecture_de_test;
    return r;
}

struct Branchement {
    PontFactice* pont = nullptr;
    ui::Callback<> retour;
    // The demonstration held in memory unless given.
    const presse::SourcesPiece* sources = nullptr;
    std::optional<presse::LimitesPresse> limites{};
    // The press's print view unless given.
    ui::Node (*vue)(ui::Scope&) = nullptr;
    bool operator==(const Branchement&) const = default;
};

ui::Node AvecFaux(ui::Scope& s, const Branchement& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, b.sources ? *b.sources : essai::sources_en_memoire());
    if (b.limites)
        ui::provide_context(s, *b.limites);
    auto reglages = reglages_de_test();
    if (b.vue != nullptr)
        reglages.vue = b.vue;
    ui::provide_context(s, reglages);
    return monter_impression("devis 12.pdf", b.retour);
}

// Sets an environment variable for the life of the object.
class Variable {
public:
    Variable(const char* nom, const char* valeur) : nom_(nom) {
        if (const char* v = std::getenv(nom))
            ancienne_ = v;
        if (valeur)
            ::setenv(nom, valeur, 1);
        else
            ::unsetenv(nom);
    }
    ~Variable() {
        if (ancienne_)
            ::setenv(nom_, ancienne_->c_str(), 1);
        else
            ::unsetenv(nom_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* nom_;
    std::optional<std::string> ancienne_;
};

constexpr std::string_view modele_sans_table =
    R"({"key":"k","type":"t","themeConfig":{"primaryColor":"1","secondaryColor":"2",)"
    R"("accentColor":"3","textColor":"4","lightBgColor":"5","fontFamily":"Barlow",)"
    R"("baseFontSize":9,"pageMarginTop":10,"pageMarginBottom":10,"pageMarginLeft":10,)"
    R"("pageMarginRight":10},"pages":[{"pageType":"cover","title":"t","enabled":true,)"
    R"("elements":[]}]})";

class EcranImpression : public essai::UiTest {
protected:
    // The print view, as it goes, gives the bridge back its memory: it goes while the bridge
    // is still here, as in the window, whose renderer goes before its bridge.
    ~EcranImpression() override { renderer.unmount(); }

    PontFactice pont;
    int retours = 0;
    Variable sans_diagnostic{"ORMELIS_DUMP_PAGINATION", nullptr};
    Variable sans_preuve{"ORMELIS_PREUVE_IMPRESSION", nullptr};

    void SetUp() override {
        code_de_fin.reset();
        limite_preuve = {};
        limite_vue = {};
        // A piece without a lines table: the print view publishes at once, into the fake.
        essai::piece_en_memoire().modele = std::string(modele_sans_table);
        essai::piece_en_memoire().donnees = donnees::BuildParams{};
    }

    // The attribute as the page would give it: these answers in turn, then the last one again.
    void attribut(std::vector<PontFactice::Reponse> reponses) {
        auto suite =
            std::make_shared<std::deque<PontFactice::Reponse>>(reponses.begin(), reponses.end());
        pont.autres = [suite](const std::string& script) -> PontFactice::Reponse {
            if (script != lecture)
                return json::Value();
            auto r = suite->front();
            if (suite->size() > 1)
                suite->pop_front();
            return r;
        };
    }

    // The print view's failure text in the document, if it shows one.
    std::optional<std::string> panne_affichee() {
        for (auto* p : doc.find_all_tag("p"))
            if (const auto* c = p->attr("class"); c && *c == "morvelin-panne")
                return ui::MemoryDocument::text_content(*p);
        return std::nullopt;
    }

    // The page as the press and the screen share it: the attribute as the press publishes it, for
    // which a look waits, and the print view's failure text as the document shows it then. The
    // screen may look the moment the attribute is there, before anything the press does next.
    // The report's refusal too, which the screen reads when the view shows no failure.
    void page_partagee() {
        struct Page {
            std::optional<bool> attribut;
            std::optional<std::string> panne;
            std::optional<std::string> refus;
        };
        auto page = std::make_shared<Page>();
        pont.retenir_autres = [page](const std::string& script) {
            return script == lecture && !page->attribut;
        };
        pont.autres = [this, page](const std::string& script) -> PontFactice::Reponse {
            if (script == effacement)
                *page = {};
            if (script.starts_with("window.__ormelis = ")) {
                const auto r = essai::rapport_publie(script);
                if (r.contains("refus"))
                    page->refus = r["refus"].get<std::string>();
            }
            for (const bool complet : {true, false}) {
                if (script == essai::attribut(complet)) {
                    page->attribut = complet;
                    page->panne = panne_affichee();
                    pont.liberer();
                }
            }
            if (script == lecture && page->attribut)
                return json::Value(*page->attribut ? "true" : "false");
            if (script == script_panne() && (page->panne || page->refus))
                return json::Value(page->panne ? *page->panne : *page->refus);
            return json::Value();
        };
    }

    void monter(const presse::SourcesPiece* sources = nullptr,
                std::optional<presse::LimitesPresse> limites = std::nullopt,
                ui::Node (*vue)(ui::Scope&) = nullptr) {
        auto retour = ui::Callback<>(std::function<void()>([this] { ++retours; }));
        renderer.mount(ui::component(AvecFaux, Branchement{&pont, retour, sources, limites, vue}));
        settle();
    }

    std::size_t lectures() const {
        return static_cast<std::size_t>(std::ranges::count(pont.scripts, std::string(lecture)));
    }

    // The status paragraph: the bar's first child.
    std::pair<std::string, std::string> statut() {
        for (auto* div : doc.find_all_tag("div")) {
            const auto* c = div->attr("class");
            if (c && c->starts_with("print:hidden fixed") && !div->children.empty()) {
                const auto* p = div->children.front();
                const auto* classes = p->attr("class");
                return {classes ? *classes : "", ui::MemoryDocument::text_content(*p)};
            }
        }
        ADD_FAILURE() << "no status bar";
        return {};
    }
};

TEST_F(EcranImpression, AttendLaMiseEnPagePuisImprime) {
    attribut({json::Value(), json::Value(), json::Value("true")});
    monter();

    // What an earlier print left is cleared before the first look.
    ASSERT_FALSE(pont.scripts.empty());
    EXPECT_EQ(pont.scripts.front(), effacement);
    EXPECT_EQ(lectures(), 3u);
    EXPECT_EQ(pont.imprimes, std::vector<std::string>{"devis 12.pdf"});
    EXPECT_EQ(statut(),
              (std::pair<std::string, std::string>{"text-sm", "PDF enregistré : /tmp/piece.pdf"}));
    EXPECT_FALSE(code_de_fin);

    // The print view sits above the bar.
    const auto divs = doc.find_all_tag("div");
    const auto racine = std::ranges::find_if(divs, [](const auto* d) {
        const auto* c = d->attr("class");
        return c && *c == "morvelin-impression relative min-h-screen";
    });
    ASSERT_NE(racine, divs.end());
    ASSERT_EQ((*racine)->children.size(), 2u);
    EXPECT_EQ((*racine)->children.front()->tag, "main");

    auto* bouton = doc.find_tag("button");
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(ui::MemoryDocument::text_content(*bouton), "← Bibliothèque");
    doc.click(*bouton);
    settle();
    EXPECT_EQ(retours, 1);
}

TEST_F(EcranImpression, IssuesDeLAttente) {
    struct Cas {
        std::vector<PontFactice::Reponse> reponses;
        std::size_t lectures;
        std::pair<std::string, std::string> statut;
    };
    const Cas cas[] = {
        // Any other value is waited out.
        {{json::Value(), json::Value("TRUE"), json::Value(1), json::Value("false")},
         4,
         {"text-destructive text-sm", std::string(pas_converge)}},
        {{json::Value()}, 200, {"text-destructive text-sm", std::string(jamais_conclue)}},
        {{std::unexpected(std::string("eval « return document.documentEle… » : fermé"))},
         1,
         {"text-destructive text-sm", "eval « return document.documentEle… » : fermé"}},
    };
    for (const auto& c : cas) {
        pont = PontFactice{};
        attribut(c.reponses);
        monter();
        EXPECT_EQ(lectures(), c.lectures);
        EXPECT_EQ(statut(), c.statut);
        EXPECT_TRUE(pont.imprimes.empty());
        renderer.unmount();
        settle();
    }
}

TEST_F(EcranImpression, EtatsDeLaBarre) {
    // The bar before the outcome, while printing, and after a failed print.
    attribut({json::Value()});
    auto retour = ui::Callback<>(std::function<void()>([] {}));
    renderer.mount(ui::component(AvecFaux, Branchement{&pont, retour}));
    EXPECT_EQ(statut(), (std::pair<std::string, std::string>{"text-muted-foreground text-sm",
                                                             "Mise en page…"}));
    renderer.unmount();
    settle();
    // Leaving while waiting stops the task: no PDF.
    EXPECT_TRUE(pont.imprimes.empty());

    pont = PontFactice{};
    attribut({json::Value("true")});
    pont.impression = std::unexpected(std::string("l'impression a échoué (disque plein)"));
    monter();
    EXPECT_EQ(statut(), (std::pair<std::string, std::string>{
                            "text-destructive text-sm", "l'impression a échoué (disque plein)"}));
}

TEST_F(EcranImpression, DiagnosticsDeLaPagination) {
    for (const char* valeur : {"true", "01", ""}) {
        Variable v("ORMELIS_DUMP_PAGINATION", valeur);
        pont = PontFactice{};
        attribut({json::Value("false")});
        ::testing::internal::CaptureStderr();
        monter();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << valeur;
        renderer.unmount();
        settle();
    }

    Variable v("ORMELIS_DUMP_PAGINATION", "1");
    pont = PontFactice{};
    attribut({json::Value("false")});
    auto reponses = pont.autres;
    pont.autres = [reponses](const std::string& script) -> PontFactice::Reponse {
        if (script == "return window.__ormelis ?? null;")
            return essai::json_de(R"({"passes":8,"converge":false})");
        if (script.starts_with("const page = document.querySelector('.morvelin-page');"))
            return std::unexpected(std::string("eval « const page… » : ReferenceError"));
        return reponses(script);
    };
    ::testing::internal::CaptureStderr();
    monter();
    // Both lines come before the status says that the layout did not settle.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[ormelis-pagination] {\"converge\":false,\"passes\":8}\n"
              "[ormelis-environnement] ERREUR eval « const page… » : ReferenceError\n");
    EXPECT_EQ(statut().second, pas_converge);
    EXPECT_EQ(script_environnement().substr(0, 54),
              "const page = document.querySelector('.morvelin-page');");
}

TEST_F(EcranImpression, VerdictDeLaPreuve) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    attribut({json::Value("true")});
    ::testing::internal::CaptureStderr();
    monter();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[preuve-impression] OK : /tmp/piece.pdf\n");
    EXPECT_EQ(code_de_fin, 0);

    renderer.unmount();
    settle();
    code_de_fin.reset();
    pont = PontFactice{};
    attribut({json::Value("true")});
    pont.impression =
        std::unexpected(std::string("aucun dossier Téléchargements sur cette machine"));
    ::testing::internal::CaptureStderr();
    monter();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[preuve-impression] ECHEC : aucun dossier Téléchargements sur cette machine\n");
    EXPECT_EQ(code_de_fin, 1);

    // A layout that fails leaves its status on screen: no verdict, no end.
    renderer.unmount();
    settle();
    code_de_fin.reset();
    pont = PontFactice{};
    attribut({json::Value("false")});
    ::testing::internal::CaptureStderr();
    monter();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(code_de_fin);
    EXPECT_EQ(statut().second, pas_converge);
}

// A print whose call never answers (a web view stuck in Page.printToPDF, seen at thousands of
// rows) used to leave the screen on "Impression…" for ever. It ends at its limit, which grows with
// the piece, with its message; the web view is restarted, and the next print works.
TEST_F(EcranImpression, UneImpressionQuiNeRepondJamaisFinitASaLimite) {
    donnees::BuildParams trente;
    trente.lines.resize(30);
    essai::piece_en_memoire().donnees = trente;
    // The first look at the outcome waits until the print view has loaded the piece, as in a
    // page, where the outcome comes after the load.
    attribut({json::Value("true")});
    pont.retenir_autres = [premiere = std::make_shared<bool>(true)](const std::string& script) {
        return script == lecture && std::exchange(*premiere, false);
    };
    pont.impression_bloquee = true;
    monter();
    pont.liberer();
    settle();
    // The layout ended within its limit; the print waits for its own, which then passes.
    EXPECT_EQ(statut().second, "Impression…");
    limite_vue.passee = true;
    limite_vue.ouvrir();
    settle();
    const auto delai = delai_impression_fixe + 30 * delai_impression_par_ligne;
    EXPECT_EQ(limite_vue.attentes,
              (std::vector<std::chrono::milliseconds>{mise_en_page_de_test, delai}));
    EXPECT_EQ(statut(), (std::pair<std::string, std::string>{"text-destructive text-sm",
                                                             impression_hors_delai(delai)}));
    EXPECT_EQ(impression_hors_delai(delai),
              "l'impression ne s'est pas terminée dans le délai (64 s)");
    EXPECT_EQ(pont.relances, 1);

    // Leaving the screen has the web view give back what the sheets held; the next print,
    // whose limits do not come, prints.
    renderer.unmount();
    settle();
    EXPECT_EQ(pont.memoire_rendue, 1);
    limite_vue = {};
    attribut({json::Value("true")});
    monter();
    EXPECT_EQ(statut(),
              (std::pair<std::string, std::string>{"text-sm", "PDF enregistré : /tmp/piece.pdf"}));
    EXPECT_EQ(pont.imprimes, (std::vector<std::string>{"devis 12.pdf", "devis 12.pdf"}));
    EXPECT_EQ(pont.relances, 1);
}

// A page whose renderer stops (seen 1.5 s into the layout of 2,000 rows) answers no script: the
// screen used to wait for ever on whichever step it was at. Each step ends at its limit with a
// status that names it, the web view is restarted, and nothing is printed. The layout's limit
// grows with the piece once the print view has loaded it.
TEST_F(EcranImpression, UneEtapeQuiNeRepondJamaisFinitASaLimite) {
    donnees::BuildParams trente;
    trente.lines.resize(30);
    struct Cas {
        const char* nom;
        const char* diagnostic; // ORMELIS_DUMP_PAGINATION
        PontFactice::Reponse issue;
        std::function<bool(const std::string&)> bloque;
        std::vector<std::chrono::milliseconds> attentes;
        std::string statut;
        std::string erreurs; // standard error
    };
    const std::string rapport = "return window.__ormelis ?? null;";
    const Cas cas[] = {
        {"the layout",
         nullptr,
         json::Value("true"),
         [](const std::string& s) { return s == lecture; },
         {mise_en_page_de_test, 30 * mise_en_page_par_ligne_de_test},
         "la mise en page ne s'est pas terminée dans le délai (41 s)",
         ""},
        {"the diagnostics",
         "1",
         json::Value("true"),
         [rapport](const std::string& s) { return s == rapport; },
         {mise_en_page_de_test, lecture_de_test},
         "les diagnostics de la pagination ne se sont pas terminés dans le délai (13 s)",
         "[ormelis-pagination] ERREUR les diagnostics de la pagination ne se sont pas terminés "
         "dans le délai (13 s)\n"},
        {"the print view's failure",
         nullptr,
         json::Value("false"),
         [](const std::string& s) { return s == script_panne(); },
         {mise_en_page_de_test, lecture_de_test},
         "la lecture de la panne de la rotative ne s'est pas terminée dans le délai (13 s)",
         ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Variable diagnostic("ORMELIS_DUMP_PAGINATION", c.diagnostic);
        essai::piece_en_memoire().donnees = trente;
        limite_vue = {};
        pont = PontFactice{};
        attribut({c.issue});
        pont.bloquer_autres = c.bloque;
        ::testing::internal::CaptureStderr();
        monter();
        EXPECT_EQ(statut().second, "Mise en page…");
        EXPECT_EQ(pont.relances, 0);

        limite_vue.passee = true;
        limite_vue.ouvrir();
        settle();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.erreurs);
        EXPECT_EQ(statut(),
                  (std::pair<std::string, std::string>{"text-destructive text-sm", c.statut}));
        EXPECT_EQ(limite_vue.attentes, c.attentes);
        EXPECT_EQ(pont.relances, 1);
        EXPECT_TRUE(pont.imprimes.empty());
        renderer.unmount();
        settle();
    }
}

// The same over the DevTools protocol: a browser that takes every script of the layout and never
// answers. At the layout's limit the call is dropped, the browser started again, and the next
// print, in the new browser, prints.
class EcranImpressionNavigateur : public EcranImpression {
protected:
    void SetUp() override {
        EcranImpression::SetUp();
        auto ouvert = essai::executer(
            io,
            vue::Navigateur::ouvrir(io.get_executor(), std::make_unique<essai::FauxProcessus>(faux),
                                    vue::ConfigurationFenetre{}));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
        reel = std::make_unique<vue::PontNavigateur>(*navigateur);
    }

    ~EcranImpressionNavigateur() override { renderer.unmount(); }

    // The scripts that the screen and the print view evaluate, as evaluer wraps them.
    static bool script_de_la_page(const json::Value& m) {
        return m["method"] == "Runtime.evaluate" &&
               m["params"]["expression"].get<std::string>().starts_with("(async()=>{");
    }

    std::shared_ptr<essai::FauxNavigateur> faux = std::make_shared<essai::FauxNavigateur>();
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::PontNavigateur> reel;
};

struct BranchementReel {
    vue::Pont* pont = nullptr;
    bool operator==(const BranchementReel&) const = default;
};

ui::Node AvecNavigateur(ui::Scope& s, const BranchementReel& b) {
    ui::provide_context(s, vue::ContextePont{b.pont});
    ui::provide_context(s, essai::sources_en_memoire());
    ui::provide_context(s, reglages_de_test());
    return monter_impression("devis 12.pdf", ui::Callback<>(std::function<void()>([] {})));
}

TEST_F(EcranImpressionNavigateur, UneMiseEnPageSansReponseFinitASaLimiteEtLaSuivanteImprime) {
    essai::DomicileTemporaire domicile;
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    bool arrete = true;
    faux->intercepter = [&arrete](const json::Value& m) { return arrete && script_de_la_page(m); };
    faux->repondre = [](const json::Value& m) -> std::optional<json::Value> {
        if (m["method"] == "Page.printToPDF")
            return json::Value{{"stream", "flux"}};
        if (m["method"] == "IO.read")
            return json::Value{{"base64Encoded", true}, {"data", "JVBERi0x"}, {"eof", true}};
        if (!script_de_la_page(m))
            return json::Value::object();
        const bool regard = m["params"]["expression"].get<std::string>().find(
                                "getAttribute('data-rendering-complete')") != std::string::npos;
        return json::Value{
            {"result", {{"type", "string"}, {"value", regard ? "\"true\"" : "null"}}}};
    };

    renderer.mount(ui::component(AvecNavigateur, BranchementReel{reel.get()}));
    settle();
    EXPECT_EQ(statut().second, "Mise en page…");
    EXPECT_FALSE(faux->appels("Runtime.evaluate").empty());
    limite_vue.passee = true;
    limite_vue.ouvrir();
    settle();
    EXPECT_EQ(statut(), (std::pair<std::string, std::string>{
                            "text-destructive text-sm",
                            "la mise en page ne s'est pas terminée dans le délai (11 s)"}));
    EXPECT_EQ(faux->lancements, 2);
    EXPECT_EQ(faux->arrets, 1);
    EXPECT_TRUE(faux->appels("Page.printToPDF").empty());

    // The new browser answers: the next print goes to its end.
    renderer.unmount();
    settle();
    arrete = false;
    limite_vue = {};
    renderer.mount(ui::component(AvecNavigateur, BranchementReel{reel.get()}));
    settle();
    const auto chemin = telechargements / "devis 12.pdf";
    EXPECT_EQ(statut(), (std::pair<std::string, std::string>{"text-sm", "PDF enregistré : " +
                                                                            chemin.string()}));
    EXPECT_TRUE(std::filesystem::exists(chemin));
    EXPECT_EQ(faux->lancements, 2);
}

// The print call's limit grows with the piece and stays finite whatever length it claims.
TEST(DelaiImpression, CroitAvecLaPieceEtResteFini) {
    using std::chrono::milliseconds;
    const struct {
        std::size_t lignes;
        milliseconds attendu;
    } cas[] = {
        {0, milliseconds{60'000}},
        {5'000, milliseconds{810'000}},
        {std::numeric_limits<std::size_t>::max(), milliseconds{150'060'000}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(delai_impression(c.lignes, delai_impression_fixe, delai_impression_par_ligne),
                  c.attendu)
            << c.lignes;
}

// With the household down and no content file cached, the piece never loads: the self-test
// used to wait for ever, writing no verdict. It fails with the load's own message.
TEST_F(EcranImpression, LaPreuveEchoueQuandLaPieceNeSeChargePas) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    attribut({json::Value(), json::Value("false")});
    const auto lecture_seule = pont.autres;
    pont.autres = [lecture_seule](const std::string& script) -> PontFactice::Reponse {
        if (script.find("morvelin-panne") != std::string::npos)
            return json::Value("La rotative ne répond pas : La maison ne répond pas : connexion "
                               "refusée ou impossible");
        return lecture_seule(script);
    };
    ::testing::internal::CaptureStderr();
    monter();
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "[preuve-impression] ECHEC : La maison ne répond pas : connexion refusée ou impossible\n");
    EXPECT_EQ(code_de_fin, 1);
    // The screen says the same, and nothing of a layout.
    EXPECT_EQ(statut(), (std::pair<std::string, std::string>{
                            "text-destructive text-sm",
                            "La maison ne répond pas : connexion refusée ou impossible"}));
    EXPECT_TRUE(pont.imprimes.empty());
}

// The opened piece, which the household answers with 404.
presse::SourcesPiece sources_introuvables() {
    auto sources = essai::sources_en_memoire();
    sources.lire_cible = [] { return std::optional(Cible::document("DEV-2025-0404")); };
    sources.charger_cible =
        [](Cible) -> asio::awaitable<std::expected<std::string, ErreurRequete>> {
        co_return std::unexpected(ErreurRequete::texte("HTTP 404 Not Found"));
    };
    return sources;
}

// A piece that did not load, or that the press refused, was never laid out: the screen says why,
// in the print view and in the bar, and nothing else. The bar used to add that the layout did not
// settle. A layout that did not settle still says so.
TEST_F(EcranImpression, UnEchecOuUnRefusNeDitQueSaRaison) {
    // A content page whose lines table the press measures, for the cases that reach a pass.
    const std::string avec_table =
        R"({"key":"k","type":"t","themeConfig":{"primaryColor":"1",)"
        R"("secondaryColor":"2","accentColor":"3","textColor":"4","lightBgColor":"5",)"
        R"("fontFamily":"Barlow","baseFontSize":9,"pageMarginTop":10,"pageMarginBottom":10,)"
        R"("pageMarginLeft":10,"pageMarginRight":10},"pages":[{"pageType":"content",)"
        R"("title":"t","enabled":true,"elements":[{"id":"l","type":"linesTable","x":10,"y":20,)"
        R"("w":190,"h":100}]}]})";
    const auto trois_lignes = essai::piece_de(
        R"({"lines":[{"id":"a","type":"line"},{"id":"b","type":"line"},{"id":"c","type":"line"}]})");
    donnees::BuildParams trop_de_lignes;
    trop_de_lignes.lines.resize(5'001);
    const auto introuvables = sources_introuvables();
    constexpr std::uint64_t mo = 1024 * 1024;

    struct Cas {
        const char* nom;
        std::string_view modele = modele_sans_table;
        donnees::BuildParams donnees{};
        const presse::SourcesPiece* sources = nullptr;
        std::optional<presse::LimitesPresse> limites{};
        std::deque<std::uint64_t> memoire{};
        std::optional<std::string> raison{}; // none: the layout did not settle
    };
    const Cas cas[] = {
        {.nom = "refused for its lines",
         .donnees = trop_de_lignes,
         .raison = "cette pièce compte 5\u202f001 lignes, titres et notes compris : la rotative "
                   "en met au plus 5\u202f000 en page"},
        {.nom = "answered 404", .sources = &introuvables, .raison = "HTTP 404 Not Found"},
        {.nom = "beyond the memory after a pass",
         .modele = avec_table,
         .donnees = trois_lignes,
         .limites = presse::LimitesPresse{.memoire = 1000 * mo},
         .memoire = {1500 * mo},
         .raison = "la mise en page de cette pièce occupe 1\u202f500 Mo de mémoire, au-delà des "
                   "1\u202f000 Mo permis"},
        // The page answers no pass: nine of them, then the press gives up on its sheets.
        {.nom = "a layout that does not settle", .modele = avec_table, .donnees = trois_lignes},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        essai::piece_en_memoire().modele = std::string(c.modele);
        essai::piece_en_memoire().donnees = c.donnees;
        pont = PontFactice{};
        pont.memoire_occupee = c.memoire;
        page_partagee();
        monter(c.sources, c.limites);

        EXPECT_TRUE(pont.imprimes.empty());
        auto* vue = doc.find_tag("main");
        ASSERT_NE(vue, nullptr);
        if (c.raison) {
            EXPECT_EQ(statut(),
                      (std::pair<std::string, std::string>{"text-destructive text-sm", *c.raison}));
            // One message on the whole screen: the print view's, the bar's, and the way back.
            const auto* ecran = vue->parent;
            ASSERT_NE(ecran, nullptr);
            EXPECT_EQ(ui::MemoryDocument::text_content(*ecran),
                      std::string(prefixe_panne_rotative) + *c.raison + *c.raison +
                          "← Bibliothèque");
        } else {
            EXPECT_EQ(pont.passes_mesurees(), 9u);
            EXPECT_EQ(statut(), (std::pair<std::string, std::string>{"text-destructive text-sm",
                                                                     std::string(pas_converge)}));
            EXPECT_EQ(ui::MemoryDocument::text_content(*vue).find(prefixe_panne_rotative),
                      std::string::npos);
        }
        renderer.unmount();
        settle();
    }
}

// A layout the press refuses for a reason it names ends the print at once: the screen says why,
// naming the line, and the self-test fails on it without waiting for its limit, which here never
// comes. The refusal used to be the bare "did not settle" and the self-test waited out its whole
// limit, idle. The page answers every pass: rows whose heights alternate never settle (nine
// passes), a line alone on its sheet stays cut (two).
TEST_F(EcranImpression, UnRefusDeLaMiseEnPageFinitAussitot) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    const std::string avec_table =
        R"({"key":"k","type":"t","themeConfig":{"primaryColor":"1",)"
        R"("secondaryColor":"2","accentColor":"3","textColor":"4","lightBgColor":"5",)"
        R"("fontFamily":"Barlow","baseFontSize":9,"pageMarginTop":10,"pageMarginBottom":10,)"
        R"("pageMarginLeft":10,"pageMarginRight":10},"pages":[{"pageType":"content",)"
        R"("title":"t","enabled":true,"elements":[{"id":"l","type":"linesTable","x":10,"y":20,)"
        R"("w":190,"h":100}]}]})";
    const auto trois_lignes = essai::piece_de(
        R"({"lines":[{"id":"a","type":"line","label":"Dépose"},)"
        R"({"id":"b","type":"line","label":"Pose"},{"id":"c","type":"line","label":"Peinture"}]})");
    const auto mesure = [](double b, std::string_view feuilles) {
        auto m = essai::json_de(R"({"rendues":{"a":20,"c":20},"fantome":[null,null,null]})");
        m["rendues"]["b"] = b;
        m["feuilles"] = essai::json_de(feuilles);
        return m;
    };
    constexpr std::string_view une_feuille =
        R"([{"feuille":1,"morceau":0,"place":354,"depassement":0,"ligne":null}])";
    constexpr std::string_view b_coupee =
        R"([{"feuille":1,"morceau":0,"place":354,"depassement":0,"ligne":null},)"
        R"({"feuille":2,"morceau":1,"place":354,"depassement":146,"ligne":"b"},)"
        R"({"feuille":3,"morceau":2,"place":354,"depassement":0,"ligne":null}])";
    std::deque<PontFactice::Reponse> alternees;
    for (int i = 0; i < 9; ++i)
        alternees.push_back(mesure(i % 2 == 0 ? 20 : 400, une_feuille));

    struct Cas {
        const char* nom;
        std::deque<PontFactice::Reponse> mesures;
        std::size_t passes;
        std::string raison;
    };
    const Cas cas[] = {
        {"rows that never settle", alternees, 9,
         std::string(pas_converge) + " La hauteur de la ligne 2 (« Pose ») change encore d'une "
                                     "passe à l'autre (400 px, puis 20 px)."},
        {"a line alone on its sheet and still cut",
         {mesure(500, b_coupee)},
         2,
         std::string(pas_converge) +
             " La ligne 2 (« Pose ») ne tient pas sur sa feuille : elle en dépasse de 146 px, et "
             "seul son texte se partage entre des feuilles, or c'est une autre de ses colonnes qui "
             "la rend si haute."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        essai::piece_en_memoire().modele = avec_table;
        essai::piece_en_memoire().donnees = trois_lignes;
        code_de_fin.reset();
        limite_preuve = {};
        pont = PontFactice{};
        pont.mesures = c.mesures;
        page_partagee();
        ::testing::internal::CaptureStderr();
        monter();

        EXPECT_EQ(pont.passes_mesurees(), c.passes);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[preuve-impression] ECHEC : " + c.raison + "\n");
        EXPECT_EQ(code_de_fin, 1);
        EXPECT_EQ(statut(),
                  (std::pair<std::string, std::string>{"text-destructive text-sm", c.raison}));
        EXPECT_TRUE(pont.imprimes.empty());
        // The self-test's limit was waited on, and never passed.
        EXPECT_EQ(limite_preuve.attentes, std::vector<std::chrono::milliseconds>{limite_de_test});
        EXPECT_EQ(limite_preuve.portes.size(), 1u);
        renderer.unmount();
        settle();
    }
}

// Past its limit the self-test fails, whatever the screen is doing, and only once.
TEST_F(EcranImpression, LaPreuveAUneLimite) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    limite_preuve.passee = true;
    // The print view never answers, and the wait for it is still on when the limit passes.
    attribut({json::Value()});
    pont.retenir_autres = [](const std::string& script) { return script == lecture; };
    ::testing::internal::CaptureStderr();
    monter();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[preuve-impression] ECHEC : la preuve n'a pas abouti dans le délai (7 s)\n");
    EXPECT_EQ(code_de_fin, 1);
    EXPECT_EQ(statut().second, "Mise en page…");
    // A piece without lines adds nothing to the fixed part.
    EXPECT_EQ(limite_preuve.attentes, std::vector<std::chrono::milliseconds>{limite_de_test});

    // A layout that did not settle is named in the verdict once the limit has passed.
    renderer.unmount();
    settle();
    code_de_fin.reset();
    limite_preuve = {};
    pont = PontFactice{};
    attribut({json::Value("false")});
    ::testing::internal::CaptureStderr();
    monter();
    EXPECT_EQ(statut().second, pas_converge);
    limite_preuve.passee = true;
    limite_preuve.ouvrir();
    settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[preuve-impression] ECHEC : la preuve n'a pas abouti dans le délai (7 s) : " +
                  std::string(pas_converge) + "\n");
    EXPECT_EQ(code_de_fin, 1);
}

// The limit grows with the piece: once the fixed part has passed, a piece of 30 lines adds, for
// each, what the layout and the print call each give a line (1 s and 150 ms here), and the verdict
// names the whole limit.
TEST_F(EcranImpression, LaLimiteDeLaPreuveCroitAvecLaPiece) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    donnees::BuildParams trente;
    trente.lines.resize(30);
    essai::piece_en_memoire().donnees = trente;
    attribut({json::Value()});
    pont.retenir_autres = [](const std::string& script) { return script == lecture; };
    ::testing::internal::CaptureStderr();
    monter();
    ASSERT_EQ(limite_preuve.portes.size(), 1u);
    EXPECT_FALSE(code_de_fin);

    limite_preuve.passee = true;
    limite_preuve.ouvrir();
    settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[preuve-impression] ECHEC : la preuve n'a pas abouti dans le délai (41 s)\n");
    EXPECT_EQ(code_de_fin, 1);
    EXPECT_EQ(limite_preuve.attentes, (std::vector<std::chrono::milliseconds>{
                                          limite_de_test, 30 * par_ligne_de_la_preuve}));
}

// The diagnostics' two readings, when they are dumped, have their limits within the self-test's.
TEST_F(EcranImpression, LesDiagnosticsAllongentLaPreuveDeLeursLectures) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    Variable diagnostics("ORMELIS_DUMP_PAGINATION", "1");
    attribut({json::Value()});
    pont.retenir_autres = [](const std::string& script) { return script == lecture; };
    monter();
    EXPECT_EQ(limite_preuve.attentes,
              std::vector<std::chrono::milliseconds>{limite_de_test + 2 * lecture_de_test});
    EXPECT_FALSE(code_de_fin);
}

// A print view that only counts the rows it lays out, as the press does: the test counts more
// when it will, as a cut that shares a line out over sheets does.
std::optional<LignesAImprimer> rangees_comptees;

ui::Node VueQuiCompte(ui::Scope& s) {
    rangees_comptees = ui::try_use_context<LignesAImprimer>(s);
    if (rangees_comptees && !*rangees_comptees->nombre)
        *rangees_comptees->nombre = 30;
    return ui::el("main");
}

// The limits grow with the rows the print view lays out, counted when each wait ends: a piece of
// 30 lines adds 30 parts once the fixed part has passed; a cut that then shares a note out over
// sheets (500 text lines more) adds 500 more once those have passed, once; the messages name the
// whole limit. The self-test's limit alike, by the layout's and the print call's parts per row
// together: it passes after the layout's, never before.
TEST_F(EcranImpression, LesLimitesCroissentAvecLesRangeesDUneLignePartagee) {
    Variable preuve("ORMELIS_PREUVE_IMPRESSION", "1");
    rangees_comptees.reset();
    // The print view never publishes: the look at its outcome never answers.
    pont.bloquer_autres = [](const std::string& script) { return script == lecture; };
    ::testing::internal::CaptureStderr();
    monter(nullptr, std::nullopt, VueQuiCompte);
    ASSERT_TRUE(rangees_comptees);
    EXPECT_EQ(limite_vue.attentes, std::vector<std::chrono::milliseconds>{mise_en_page_de_test});
    EXPECT_EQ(limite_preuve.attentes, std::vector<std::chrono::milliseconds>{limite_de_test});

    limite_vue.ouvrir();
    limite_preuve.ouvrir();
    settle();
    EXPECT_EQ(limite_vue.attentes, (std::vector<std::chrono::milliseconds>{
                                       mise_en_page_de_test, 30 * mise_en_page_par_ligne_de_test}));
    EXPECT_EQ(limite_preuve.attentes, (std::vector<std::chrono::milliseconds>{
                                          limite_de_test, 30 * par_ligne_de_la_preuve}));

    *rangees_comptees->nombre = 530;
    limite_vue.ouvrir();
    limite_preuve.ouvrir();
    settle();
    EXPECT_EQ(limite_vue.attentes, (std::vector<std::chrono::milliseconds>{
                                       mise_en_page_de_test, 30 * mise_en_page_par_ligne_de_test,
                                       500 * mise_en_page_par_ligne_de_test}));
    EXPECT_EQ(limite_preuve.attentes,
              (std::vector<std::chrono::milliseconds>{limite_de_test, 30 * par_ligne_de_la_preuve,
                                                      500 * par_ligne_de_la_preuve}));
    EXPECT_EQ(statut().second, "Mise en page…");
    EXPECT_FALSE(code_de_fin);

    // No more rows: each limit passes at the end of its wait, and says how long it was.
    limite_vue.passee = true;
    limite_vue.ouvrir();
    settle();
    EXPECT_EQ(statut().second, "la mise en page ne s'est pas terminée dans le délai (541 s)");
    EXPECT_EQ(limite_vue.attentes.size(), 3u);
    limite_preuve.passee = true;
    limite_preuve.ouvrir();
    settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[preuve-impression] ECHEC : la preuve n'a pas abouti dans le délai (616 s) : la "
              "mise en page ne s'est pas terminée dans le délai (541 s)\n");
    EXPECT_EQ(code_de_fin, 1);
    EXPECT_EQ(limite_preuve.attentes.size(), 3u);
}

} // namespace
} // namespace ormelis::plateforme
