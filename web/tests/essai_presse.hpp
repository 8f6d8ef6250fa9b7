#pragma once

// What the print press's tests plug in instead of the web view and the household: a bridge with
// scripted answers that records every script, and piece sources that serve a template and a piece
// held in memory.

#include "presse/chargement.hpp"
#include "vue/pont.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::essai {

inline constexpr std::string_view debut_mesure = "const DEMANDE = ";

class PontFactice final : public vue::Pont {
public:
    using Reponse = std::expected<json::Value, std::string>;

    // Every script evaluated, in order.
    std::vector<std::string> scripts;
    // The answers to the measuring scripts, one per pass; the last one repeats.
    std::deque<Reponse> mesures;
    // The answer to every other script (the attribute's poll, say); null by default.
    std::function<Reponse(const std::string&)> autres;
    // The PDFs asked for.
    std::vector<std::string> imprimes;
    std::expected<std::string, std::string> impression = std::string("/tmp/piece.pdf");
    // While set, a measuring script waits for `liberer()` before it answers.
    bool retenir_mesures = false;
    // The other scripts for which this says so wait for `liberer()` too (a look at an outcome
    // that the page never publishes, say).
    std::function<bool(const std::string&)> retenir_autres;
    // While set, the print never answers, as a web view whose print is stuck: only a cancelled
    // call ends, and only a restart of the web view (relancer) clears it.
    bool impression_bloquee = false;
    // The other scripts for which this says so never answer, as in a page whose renderer has
    // stopped: only a cancelled call ends, and a restart of the web view clears this.
    std::function<bool(const std::string&)> bloquer_autres;
    int relances = 0;
    // How many times the page was asked to give its memory back.
    int memoire_rendue = 0;
    // What the program and its web view hold in memory, as the bridge reports it: each pass
    // takes the next value, the last one repeats; unknown when empty.
    mutable std::deque<std::uint64_t> memoire_occupee;

    asio::awaitable<Reponse> evaluer(std::string script) override {
        scripts.push_back(script);
        if (!script.starts_with(debut_mesure)) {
            if (bloquer_autres && bloquer_autres(script)) {
                co_await jamais();
                co_return std::unexpected(std::string("appel annulé"));
            }
            if (retenir_autres && retenir_autres(script))
                co_await retenir();
            co_return autres ? autres(script) : Reponse(json::Value());
        }
        if (retenir_mesures)
            co_await retenir();
        if (mesures.empty())
            co_return std::unexpected(std::string("aucune réponse prévue"));
        Reponse r = mesures.front();
        if (mesures.size() > 1)
            mesures.pop_front();
        co_return r;
    }

    asio::awaitable<std::expected<std::string, std::string>>
    imprimer_pdf(std::string nom) override {
        imprimes.push_back(std::move(nom));
        if (impression_bloquee) {
            co_await jamais();
            co_return std::unexpected(std::string("appel annulé"));
        }
        co_return impression;
    }

    asio::awaitable<std::expected<void, std::string>> relancer() override {
        ++relances;
        impression_bloquee = false;
        bloquer_autres = nullptr;
        co_return std::expected<void, std::string>{};
    }

    void rendre_la_memoire() override { ++memoire_rendue; }

    std::optional<std::uint64_t> memoire() const override {
        if (memoire_occupee.empty())
            return std::nullopt;
        const auto m = memoire_occupee.front();
        if (memoire_occupee.size() > 1)
            memoire_occupee.pop_front();
        return m;
    }

    // Lets every held measuring script answer.
    void liberer() {
        for (auto* a : *attentes_)
            a->cancel();
    }

    // The scripts that were not measuring passes.
    std::vector<std::string> publications() const {
        std::vector<std::string> out;
        for (const auto& s : scripts)
            if (!s.starts_with(debut_mesure))
                out.push_back(s);
        return out;
    }

    std::size_t passes_mesurees() const {
        return static_cast<std::size_t>(std::ranges::count_if(
            scripts, [](const std::string& s) { return s.starts_with(debut_mesure); }));
    }

private:
    // A call that never answers: only its cancellation ends the wait.
    static asio::awaitable<void> jamais() {
        asio::steady_timer minuterie(co_await asio::this_coro::executor, std::chrono::hours(24));
        std::error_code erreur;
        co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
    }

    // Like the browser's answer, a held one comes whatever becomes of the task meanwhile: the
    // wait ignores cancellation and ends only at liberer().
    asio::awaitable<void> retenir() {
        co_await asio::this_coro::reset_cancellation_state(asio::disable_cancellation());
        asio::steady_timer attente(co_await asio::this_coro::executor, std::chrono::hours(24));
        Retenue retenue{attentes_, &attente};
        std::error_code erreur;
        co_await attente.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
    }

    // Withdraws a held wait however its coroutine ends (a dropped task's frame is destroyed
    // without resuming). A wait still held when the test ends is destroyed with the io context,
    // after the fixture's bridge: it shares the list, so that it never reaches into a freed one.
    using Attentes = std::vector<asio::steady_timer*>;
    struct Retenue {
        std::shared_ptr<Attentes> liste;
        asio::steady_timer* attente;
        Retenue(std::shared_ptr<Attentes> l, asio::steady_timer* a)
            : liste(std::move(l)), attente(a) {
            liste->push_back(attente);
        }
        ~Retenue() { std::erase(*liste, attente); }
        Retenue(const Retenue&) = delete;
        Retenue& operator=(const Retenue&) = delete;
    };

    std::shared_ptr<Attentes> attentes_ = std::make_shared<Attentes>();
};

// How many times `motif` stands in `texte`, overlaps counted: a word once on the paper is once in
// the PDF's text.
inline std::size_t occurrences(std::string_view texte, std::string_view motif) {
    std::size_t n = 0;
    for (auto i = texte.find(motif); i != std::string_view::npos; i = texte.find(motif, i + 1))
        ++n;
    return n;
}

// The piece the fake sources serve as the demonstration.
struct PieceEnMemoire {
    std::expected<std::string, std::string> modele;
    std::expected<donnees::BuildParams, std::string> donnees = donnees::BuildParams{};
};

inline PieceEnMemoire& piece_en_memoire() {
    static PieceEnMemoire p;
    return p;
}

inline presse::SourcesPiece sources_en_memoire() {
    return {
        [] { return std::optional<plateforme::Cible>(); },
        [](std::string) -> asio::awaitable<std::expected<std::string, std::string>> {
            co_return piece_en_memoire().modele;
        },
        [](std::string) -> asio::awaitable<std::expected<donnees::BuildParams, std::string>> {
            co_return piece_en_memoire().donnees;
        },
        [](plateforme::Cible)
            -> asio::awaitable<std::expected<std::string, plateforme::ErreurRequete>> {
            co_return std::unexpected(plateforme::ErreurRequete::sans_session());
        },
    };
}

inline json::Value json_de(std::string_view texte) {
    auto v = json::parse(texte);
    EXPECT_TRUE(v) << v.error().to_string() << '\n' << texte;
    return v ? *v : json::Value();
}

inline donnees::BuildParams piece_de(std::string_view texte) {
    auto p = json::from_text<donnees::BuildParams>(texte);
    EXPECT_TRUE(p) << p.error().to_string();
    return p ? *p : donnees::BuildParams{};
}

// The report that a publication script carries.
inline json::Value rapport_publie(const std::string& script) {
    constexpr std::string_view debut = "window.__ormelis = ";
    constexpr std::string_view fin = "; return null;";
    if (!script.starts_with(debut) || !script.ends_with(fin)) {
        ADD_FAILURE() << "not a report: " << script;
        return {};
    }
    return json_de(
        std::string_view(script).substr(debut.size(), script.size() - debut.size() - fin.size()));
}

inline std::string attribut(bool complet) {
    return std::string("document.documentElement.setAttribute('data-rendering-complete', '") +
           (complet ? "true" : "false") + "'); return null;";
}

} // namespace ormelis::essai
