#include "plateforme/ecran_impression.hpp"

#include "vue/pont.hpp"

#include "json/sink.hpp"
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace ormelis::plateforme {

namespace {

using Genre = EtatImpression::Genre;

constexpr std::string_view script_attribut =
    "return document.documentElement.getAttribute('data-rendering-complete');";

// What an earlier print of this run left in the document must not pass for this one's outcome.
constexpr std::string_view script_effacement =
    "document.documentElement.removeAttribute('data-rendering-complete'); "
    "delete window.__ormelis; return null;";

constexpr std::string_view script_rapport = "return window.__ormelis ?? null;";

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
    const char* v = std::getenv(nom);
    return v != nullptr && std::string_view(v) == "1";
}

void ligne(std::string_view etiquette, const std::expected<json::Value, std::string>& r) {
    std::string t(etiquette);
    t += r ? json::write_compact(*r) : "ERREUR " + r.error();
    t += '\n';
    std::fputs(t.c_str(), stderr);
}

asio::awaitable<void> diagnostics(vue::Pont* pont) {
    ligne("[ormelis-pagination] ", co_await pont->evaluer(std::string(script_rapport)));
    ligne("[ormelis-environnement] ", co_await pont->evaluer(std::string(environnement)));
}

void verdict(const EtatImpression& etat, ReglagesImpression reglages) {
    std::string t = "[preuve-impression] ";
    t += etat.genre == Genre::Enregistre ? "OK" : "ECHEC";
    t += " : ";
    switch (etat.genre) {
    case Genre::Enregistre:
    case Genre::Erreur:
        t += etat.texte;
        break;
    default:
        t += "état inattendu";
        break;
    }
    t += '\n';
    std::fputs(t.c_str(), stderr);
    reglages.terminer(etat.genre == Genre::Enregistre ? 0 : 1);
}

// Waits for the print view's outcome, "true" or "false"; the failure message otherwise.
asio::awaitable<std::expected<bool, std::string>>
attendre_la_mise_en_page(vue::Pont* pont, ReglagesImpression reglages) {
    if (auto r = co_await pont->evaluer(std::string(script_effacement)); !r)
        co_return std::unexpected(std::move(r).error());
    for (int essai = 0; essai < essais_mise_en_page; ++essai) {
        auto r = co_await pont->evaluer(std::string(script_attribut));
        if (!r)
            co_return std::unexpected(std::move(r).error());
        if (r->is_string()) {
            const auto& t = r->get_ref<const std::string&>();
            if (t == "true" || t == "false")
                co_return t == "true";
        }
        co_await reglages.attendre(pause_mise_en_page);
    }
    co_return std::unexpected(std::string(jamais_conclue));
}

asio::awaitable<void> imprimer_piece(vue::Pont* pont, ReglagesImpression reglages,
                                     std::string nom_fichier, ui::Signal<EtatImpression> etat) {
    auto mise_en_page = co_await attendre_la_mise_en_page(pont, reglages);
    if (!mise_en_page) {
        etat.set({Genre::Erreur, std::move(mise_en_page).error()});
        co_return;
    }
    if (variable_a_un("ORMELIS_DUMP_PAGINATION"))
        co_await diagnostics(pont);
    if (!*mise_en_page) {
        etat.set({Genre::Erreur, std::string(pas_converge)});
        co_return;
    }
    etat.set({Genre::EnImpression, {}});
    auto chemin = co_await pont->imprimer_pdf(std::move(nom_fichier));
    etat.set(chemin ? EtatImpression{Genre::Enregistre, std::move(*chemin)}
                    : EtatImpression{Genre::Erreur, std::move(chemin).error()});
    if (variable_a_un("ORMELIS_PREUVE_IMPRESSION"))
        verdict(etat.peek(), reglages);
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

std::string_view script_environnement() {
    return environnement;
}

ui::Node Impression(ui::Scope& s, const ProprietesImpression& props) {
    vue::Pont* pont = &vue::use_pont(s);
    const auto reglages = ui::use_context<ReglagesImpression>(s);
    const auto etat = ui::use_signal(s, EtatImpression{});

    // effet_impression: reads nothing, so it runs once, after the first render.
    ui::use_effect(s, [&s, pont, reglages, nom = props.nom_fichier, etat] {
        ui::spawn(s, imprimer_piece(pont, reglages, nom, etat));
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
