#include "plateforme/ecran_impression.hpp"

#include "systeme/environnement.hpp"
#include "vue/pont.hpp"

#include "json/sink.hpp"
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <spdlog/spdlog.h>

namespace ormelis::plateforme {

namespace {

using Genre = EtatImpression::Genre;

// What an earlier print of this run left in the document must not pass for this one's outcome.
constexpr std::string_view script_effacement =
    "document.documentElement.removeAttribute('data-rendering-complete'); "
    "delete window.__ormelis; return null;";

constexpr std::string_view script_rapport = "return window.__ormelis ?? null;";

constexpr std::string_view lecture_panne =
    "const p = document.querySelector('.morvelin-rotative > .morvelin-panne'); "
    "if (p && !p.closest('.morvelin-page')) return p.textContent; "
    "const r = window.__ormelis; "
    "return r && typeof r.refus === 'string' ? r.refus : null;";

constexpr std::string_view environnement = R"(const page = document.querySelector('.morvelin-page');
const titre = document.querySelector('.morvelin-titre');
const cellule = document.querySelector('.morvelin-page tr > td');
const stylePage = page ? getComputedStyle(page) : null;
const styleCellule = cellule ? getComputedStyle(cellule) : null;
const fontes = [];
document.fonts.forEach((f) => { if (f.status === 'loaded') fontes.push(f.family + ' ' + f.weight); });
return {
  largeur_page: page ? page.getBoundingClientRect().width : null,
  largeur_css: stylePage ? stylePage.width : null,
  padding_page: stylePage ? stylePage.paddingLeft : null,
  robe_appliquee: titre ? getComputedStyle(titre).display === 'none' : null,
  police: styleCellule ? styleCellule.fontFamily : null,
  taille: styleCellule ? styleCellule.fontSize : null,
  fontes_chargees: fontes,
};)";

bool variable_a_un(const char* nom) {
    const char* v = systeme::variable_environnement(nom);
    return v != nullptr && std::string_view(v) == "1";
}

void ligne(std::string_view etiquette, const std::expected<json::Value, std::string>& r) {
    std::string t(etiquette);
    t += r ? json::write_compact(*r) : "ERREUR " + r.error();
    t += '\n';
    std::fputs(t.c_str(), stderr);
}

// The status of a step that did not end within its limit; the web view has been restarted.
void hors_du_delai(ui::Signal<EtatImpression> etat, Etape etape, std::chrono::milliseconds delai) {
    auto texte = hors_delai(etape, delai);
    spdlog::warn("[impression] {}", texte);
    etat.set({Genre::Erreur, std::move(texte)});
}

// One look at the page laid out, within the limit of a reading: nothing when it did not end, and
// the web view has been restarted then.
asio::awaitable<std::optional<std::expected<json::Value, std::string>>>
lire_dans_le_delai(vue::Pont* pont, ReglagesImpression reglages, std::string script) {
    auto lecture = pont->evaluer(std::move(script));
    auto limite = reglages.attendre_la_vue(reglages.delai_lecture);
    auto course = dans_le_delai(*pont, std::move(lecture), std::move(limite));
    co_return co_await std::move(course);
}

struct Vidage {
    std::string_view etiquette;
    std::string_view script;
};
constexpr Vidage vidages[] = {{"[ormelis-pagination] ", script_rapport},
                              {"[ormelis-environnement] ", environnement}};

// Both dumps; false when one did not end within its limit, which its line says.
asio::awaitable<bool> diagnostics(vue::Pont* pont, ReglagesImpression reglages) {
    for (const auto& v : vidages) {
        auto r = co_await lire_dans_le_delai(pont, reglages, std::string(v.script));
        if (!r) {
            ligne(v.etiquette,
                  std::unexpected(hors_delai(Etape::Diagnostics, reglages.delai_lecture)));
            co_return false;
        }
        ligne(v.etiquette, *r);
    }
    co_return true;
}

// The self-test's verdict. Only the first one is given, and the process ends with it: the time
// limit's, say, once the print has given its own, is dropped.
class VerdictPreuve {
public:
    enum class Issue : bool { Echec, Reussite };

    explicit VerdictPreuve(ReglagesImpression reglages) : reglages_(reglages) {}

    void rendre(Issue issue, std::string_view texte) {
        if (rendu_)
            return;
        rendu_ = true;
        const bool reussite = issue == Issue::Reussite;
        std::string t = "[preuve-impression] ";
        t += reussite ? "OK" : "ECHEC";
        t += " : ";
        t += texte;
        t += '\n';
        std::fputs(t.c_str(), stderr);
        reglages_.terminer(reussite ? 0 : 1);
    }

    // The print's outcome: its PDF saved, or its error.
    void rendre(const EtatImpression& etat) {
        switch (etat.genre) {
        case Genre::Enregistre:
            return rendre(Issue::Reussite, etat.texte);
        case Genre::Erreur:
            return rendre(Issue::Echec, etat.texte);
        default:
            return rendre(Issue::Echec, "état inattendu");
        }
    }

private:
    ReglagesImpression reglages_;
    bool rendu_ = false;
};

// The failure's own message, when the print view says that the piece did not load or was refused,
// or when the press refused its layout and says why in its report (naming the line to blame);
// nothing when neither does, and nothing in a second level when the reading did not end.
asio::awaitable<std::optional<std::optional<std::string>>>
panne_de_la_rotative(vue::Pont* pont, ReglagesImpression reglages) {
    auto lue = co_await lire_dans_le_delai(pont, reglages, std::string(lecture_panne));
    if (!lue)
        co_return std::nullopt;
    const auto& r = *lue;
    if (!r || !r->is_string())
        co_return std::optional<std::string>();
    std::string_view t = r->get_ref<const std::string&>();
    if (t.starts_with(prefixe_panne_rotative))
        t.remove_prefix(prefixe_panne_rotative.size());
    co_return std::optional<std::string>(std::string(t));
}

// The self-test's time limit: past it, the verdict is a failure whatever the screen is doing. Its
// fixed part covers the load, and the readings of the diagnostics when they are dumped; a piece
// loaded by then adds, for each row, what the layout and the print call each give a row: the
// self-test never ends a print that the print screen would still wait for.
asio::awaitable<void> limiter_la_preuve(ReglagesImpression reglages,
                                        ui::Signal<EtatImpression> etat,
                                        std::shared_ptr<VerdictPreuve> verdict,
                                        LignesAImprimer lignes) {
    auto limite = reglages.limite_preuve;
    if (variable_a_un("ORMELIS_DUMP_PAGINATION"))
        limite += static_cast<std::int64_t>(std::size(vidages)) * reglages.delai_lecture;
    co_await reglages.attendre(limite);
    const auto par_ligne = reglages.mise_en_page_par_ligne + reglages.delai_par_ligne;
    // The print view counts more rows once its cut shares a line out over sheets: each row
    // counted by the end of the wait adds its part, once.
    for (std::size_t comptees = 0;;) {
        const auto n = lignes.nombre->value_or(0);
        if (n <= comptees)
            break;
        const auto suite = par_ligne * static_cast<std::int64_t>(n - comptees);
        comptees = n;
        co_await reglages.attendre(suite);
        limite += suite;
    }
    std::string t =
        "la preuve n'a pas abouti dans le délai (" + std::to_string(limite.count() / 1000) + " s)";
    if (const auto& e = etat.peek(); e.genre == Genre::Erreur)
        t += " : " + e.texte;
    verdict->rendre(VerdictPreuve::Issue::Echec, t);
}

// Waits for the print view's outcome, "true" or "false"; the failure message otherwise.
asio::awaitable<std::expected<bool, std::string>>
attendre_la_mise_en_page(vue::Pont* pont, ReglagesImpression reglages) {
    if (auto r = co_await pont->evaluer(std::string(script_effacement)); !r)
        co_return std::unexpected(std::move(r).error());
    const auto lecture = script_lecture(reglages.attente);
    for (int essai = 0; essai < reglages.essais; ++essai) {
        auto r = co_await pont->evaluer(lecture);
        if (!r)
            co_return std::unexpected(std::move(r).error());
        if (r->is_string()) {
            const auto& t = r->get_ref<const std::string&>();
            if (t == "true" || t == "false")
                co_return t == "true";
        }
    }
    co_return std::unexpected(std::string(jamais_conclue));
}

// The layout's limit: its fixed part, then, for a piece that the print view has loaded by then,
// its part per line. `delai` holds the whole limit once it has passed, for the message.
asio::awaitable<void> limite_de_la_mise_en_page(ReglagesImpression reglages, LignesAImprimer lignes,
                                                std::shared_ptr<std::chrono::milliseconds> delai) {
    *delai = reglages.mise_en_page_fixe;
    co_await reglages.attendre_la_vue(reglages.mise_en_page_fixe);
    // The print view counts more rows once its cut shares a line out over sheets (a note of
    // thousands of text lines takes hundreds): each row counted by the end of the wait adds its
    // part, once.
    for (std::size_t comptees = 0;;) {
        const auto n = lignes.nombre->value_or(0);
        if (n <= comptees)
            break;
        const auto suite = delai_impression(n - comptees, std::chrono::milliseconds{0},
                                            reglages.mise_en_page_par_ligne);
        comptees = n;
        *delai += suite;
        co_await reglages.attendre_la_vue(suite);
    }
}

asio::awaitable<void> imprimer_piece(vue::Pont* pont, ReglagesImpression reglages,
                                     std::string nom_fichier, ui::Signal<EtatImpression> etat,
                                     std::shared_ptr<VerdictPreuve> verdict,
                                     LignesAImprimer lignes) {
    // Built before the co_await, not as temporaries of it: g++ 12 may destroy the temporaries of
    // a co_await expression twice.
    auto delai = std::make_shared<std::chrono::milliseconds>();
    auto attente = attendre_la_mise_en_page(pont, reglages);
    auto limite = limite_de_la_mise_en_page(reglages, lignes, delai);
    auto course = dans_le_delai(*pont, std::move(attente), std::move(limite));
    auto dans_le_temps = co_await std::move(course);
    if (!dans_le_temps) {
        hors_du_delai(etat, Etape::MiseEnPage, *delai);
        co_return;
    }
    auto& mise_en_page = *dans_le_temps;
    if (!mise_en_page) {
        etat.set({Genre::Erreur, std::move(mise_en_page).error()});
        co_return;
    }
    if (variable_a_un("ORMELIS_DUMP_PAGINATION") && !co_await diagnostics(pont, reglages)) {
        hors_du_delai(etat, Etape::Diagnostics, reglages.delai_lecture);
        co_return;
    }
    if (!*mise_en_page) {
        // A piece that did not load, or that the press refused, was never laid out: saying that
        // its layout did not settle would contradict the reason the print view shows above. A
        // layout the press refused says which line and why. Either is known at once, and the
        // self-test has nothing left to wait for.
        auto panne = co_await panne_de_la_rotative(pont, reglages);
        if (!panne) {
            hors_du_delai(etat, Etape::Panne, reglages.delai_lecture);
            co_return;
        }
        if (!*panne) {
            etat.set({Genre::Erreur, std::string(pas_converge)});
            co_return;
        }
        etat.set({Genre::Erreur, std::move(**panne)});
        // Without its piece the self-test has nothing left to wait for: it fails with that reason.
        if (verdict)
            verdict->rendre(etat.peek());
        co_return;
    }
    etat.set({Genre::EnImpression, {}});
    const auto delai_pdf =
        delai_impression(lignes.nombre->value_or(0), reglages.delai_fixe, reglages.delai_par_ligne);
    auto chemin = co_await imprimer_dans_le_delai(*pont, std::move(nom_fichier), delai_pdf,
                                                  reglages.attendre_la_vue);
    etat.set(chemin ? EtatImpression{Genre::Enregistre, std::move(*chemin)}
                    : EtatImpression{Genre::Erreur, std::move(chemin).error()});
    if (verdict)
        verdict->rendre(etat.peek());
}

ui::Node statut(const EtatImpression& e) {
    switch (e.genre) {
    case Genre::MiseEnPage:
        return ui::el("p").cls("text-muted-foreground text-sm").text("Mise en page…");
    case Genre::EnImpression:
        return ui::el("p").cls("text-muted-foreground text-sm").text("Impression…");
    case Genre::Enregistre:
        return ui::el("p").cls("text-sm").text("PDF enregistré : " + e.texte);
    case Genre::Erreur:
        break;
    }
    return ui::el("p").cls("text-destructive text-sm").text(e.texte);
}

} // namespace

asio::awaitable<void> attendre_minuterie(std::chrono::milliseconds duree) {
    asio::steady_timer minuterie(co_await asio::this_coro::executor, duree);
    co_await minuterie.async_wait(asio::use_awaitable);
}

std::string script_lecture(std::chrono::milliseconds attente) {
    std::string s =
        R"(const lire = () => document.documentElement.getAttribute('data-rendering-complete');
const dit = (v) => v === 'true' || v === 'false';
if (dit(lire())) return lire();
return await new Promise((rendre) => {
  const observateur = new MutationObserver(() => {
    if (!dit(lire())) return;
    clearTimeout(minuterie);
    observateur.disconnect();
    rendre(lire());
  });
  observateur.observe(document.documentElement,
    { attributes: true, attributeFilter: ['data-rendering-complete'] });
  const minuterie = setTimeout(() => { observateur.disconnect(); rendre(lire()); }, )";
    s += std::to_string(attente.count());
    s += ");\n});";
    return s;
}

std::string_view script_environnement() {
    return environnement;
}

std::string_view script_panne() {
    return lecture_panne;
}

ui::Node Impression(ui::Scope& s, const ProprietesImpression& props) {
    vue::Pont* pont = &vue::use_pont(s);
    const auto reglages = ui::use_context<ReglagesImpression>(s);
    const auto etat = ui::use_signal(s, EtatImpression{});
    const auto lignes = s.hook<LignesAImprimer>([] { return LignesAImprimer{}; });
    ui::provide_context(s, lignes);

    // effet_impression: reads nothing, so it runs once, after the first render.
    ui::use_effect(s, [&s, pont, reglages, nom = props.nom_fichier, etat, lignes] {
        // Only the self-test gives a verdict.
        std::shared_ptr<VerdictPreuve> verdict;
        if (variable_a_un("ORMELIS_PREUVE_IMPRESSION"))
            verdict = std::make_shared<VerdictPreuve>(reglages);
        ui::spawn(s, imprimer_piece(pont, reglages, nom, etat, verdict, lignes));
        if (verdict)
            ui::spawn(s, limiter_la_preuve(reglages, etat, verdict, lignes));
    });

    const auto retour = props.on_retour;
    return ui::el("div")
        .cls("morvelin-impression relative min-h-screen")
        .children(ui::component(reglages.vue),
                  ui::el("div")
                      .cls("print:hidden fixed inset-x-0 bottom-0 z-50 flex items-center "
                           "justify-between gap-3 border-border border-t bg-background px-4 py-3")
                      .children(statut(etat.get()),
                                ui::el("button")
                                    .attr("type", "button")
                                    .cls("shrink-0 rounded-md border border-border px-3 py-1.5 "
                                         "text-xs")
                                    .on("click", [retour](const ui::Event&) { retour(); })
                                    .text("← Bibliothèque")));
}

ui::Node monter_impression(std::string nom_fichier, ui::Callback<> retour) {
    return ui::component(Impression,
                         ProprietesImpression{std::move(nom_fichier), std::move(retour)});
}

} // namespace ormelis::plateforme
