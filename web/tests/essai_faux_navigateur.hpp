#pragma once

// A scripted browser for the tests of the Navigateur and of the window: the transport and the
// process the Navigateur owns, both sharing one FauxNavigateur with the test, which sees every
// message sent and answers them, holds them or dies as it sees fit. Everything runs on the
// test's thread: each answer is handed to the Navigateur as its reader thread would hand it.

#include "vue/navigateur.hpp"
#include "vue/processus_navigateur.hpp"
#include "vue/taille_fenetre.hpp"
#include "vue/transport.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include "json/value.hpp"
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormelis::essai {

// The browser's side, shared between the test and the transport the Navigateur owns.
struct FauxNavigateur {
    vue::Recepteur recepteur;
    std::vector<json::Value> recus;
    bool ferme = false;
    int lancements = 0;
    int arrets = 0;
    // What the process says of its end once stopped: an exit code, or the signal that killed it.
    std::optional<int> code_de_sortie = 0;
    std::optional<int> signal_de_fin;
    // Answers for methods: the `result` to send back, or nothing to keep the call waiting.
    std::function<std::optional<json::Value>(const json::Value& message)> repondre;
    // Sees every message first, the opening's too: true keeps the call waiting for good.
    std::function<bool(const json::Value& message)> intercepter;
    // Told when the Navigateur's side closes the pipe, before the browser takes it as its end.
    std::function<void()> a_la_fermeture;
    // Inner and outer sizes that the page reports; a resize keeps the frame's share.
    json::Value tailles = json::parse("[1280,717,1280,860]").value();
    // The start page arrives once it has been asked for this many times.
    int prete_apres = 0;
    int questions = 0;

    void envoyer(const json::Value& message) { recepteur.message(json::write_compact(message)); }
    void repondre_a(std::int64_t id, json::Value resultat) {
        envoyer(json::Value{{"id", id}, {"result", std::move(resultat)}});
    }
    void evenement(std::string methode, json::Value params, bool de_la_page = true) {
        json::Value m{{"method", std::move(methode)}, {"params", std::move(params)}};
        if (de_la_page)
            m["sessionId"] = "S1";
        envoyer(m);
    }
    void mourir() {
        if (!ferme) {
            ferme = true;
            recepteur.fin();
        }
    }

    std::vector<json::Value> appels(std::string_view methode) const {
        std::vector<json::Value> r;
        for (const auto& m : recus)
            if (m["method"] == methode)
                r.push_back(m);
        return r;
    }

    // What Chromium answers while the Navigateur opens.
    std::optional<json::Value> accueil(const json::Value& m) {
        const std::string methode = m["method"];
        if (methode == "Target.setDiscoverTargets") {
            evenement("Target.targetCreated",
                      {{"targetInfo", {{"targetId", "T-ui"}, {"type", "browser_ui"}}}}, false);
            evenement("Target.targetCreated",
                      {{"targetInfo", {{"targetId", "T1"}, {"type", "page"}}}}, false);
            return json::Value::object();
        }
        if (methode == "Target.attachToTarget")
            return json::Value{{"sessionId", "S1"}};
        if (methode == "Page.getFrameTree")
            return json::parse(R"({"frameTree":{"frame":{"id":"F1"}}})").value();
        if (methode == "Browser.getWindowForTarget")
            return json::parse(R"({"windowId":7,"bounds":{"width":1280,"height":860}})").value();
        if (methode == "Runtime.evaluate" &&
            m["params"]["expression"] == vue::script_mesure_fenetre)
            return json::Value{{"result", {{"type", "object"}, {"value", tailles}}}};
        if (methode == "Runtime.evaluate" &&
            m["params"]["expression"].get<std::string>().starts_with("location.href === "))
            return json::Value{
                {"result", {{"type", "boolean"}, {"value", ++questions > prete_apres}}}};
        if (methode == "Browser.setWindowBounds") {
            const auto& b = m["params"]["bounds"];
            tailles = json::Value::array(
                {b["width"].get<int>() - (tailles[2].get<int>() - tailles[0].get<int>()),
                 b["height"].get<int>() - (tailles[3].get<int>() - tailles[1].get<int>()),
                 b["width"], b["height"]});
            return json::Value::object();
        }
        if (repondre)
            return repondre(m);
        return json::Value::object();
    }
};

class FauxTransport final : public vue::Transport {
public:
    explicit FauxTransport(std::shared_ptr<FauxNavigateur> n) : n_(std::move(n)) {}
    void demarrer(vue::Recepteur r) override { n_->recepteur = std::move(r); }
    bool envoyer(std::string_view texte) override {
        if (n_->ferme)
            return false;
        auto m = json::parse(texte).value();
        n_->recus.push_back(m);
        if (n_->intercepter && n_->intercepter(m))
            return true;
        if (auto resultat = n_->accueil(m))
            n_->repondre_a(m["id"].get<std::int64_t>(), std::move(*resultat));
        return true;
    }
    void fermer() override {
        if (n_->a_la_fermeture && !n_->ferme)
            n_->a_la_fermeture();
        n_->mourir();
    }

private:
    std::shared_ptr<FauxNavigateur> n_;
};

class FauxProcessus final : public vue::ProcessusNavigateur {
public:
    explicit FauxProcessus(std::shared_ptr<FauxNavigateur> n) : n_(std::move(n)) {}
    std::expected<std::unique_ptr<vue::Transport>, std::string> lancer() override {
        ++n_->lancements;
        // Started again after it was stopped: the same script plays the new browser.
        n_->ferme = false;
        return std::make_unique<FauxTransport>(n_);
    }
    void arreter() override { ++n_->arrets; }
    std::optional<int> code_de_sortie() const override { return n_->code_de_sortie; }
    std::optional<int> signal_de_fin() const override { return n_->signal_de_fin; }

private:
    std::shared_ptr<FauxNavigateur> n_;
};

// The count of a browser's first answers (vue::Delai), run out by the test when it says,
// in place of a clock: what a test of the limit shows then holds on a machine of any speed.
class MinuterieManuelle {
public:
    [[nodiscard]] vue::Delai limite(std::chrono::milliseconds duree) {
        return {duree, [this](std::chrono::milliseconds, std::function<void()> echue) {
                    auto armee = std::make_shared<int>(0);
                    armees_.push_back({armee, std::move(echue)});
                    return std::shared_ptr<void>(armee);
                }};
    }

    // Runs out every count still armed (one that was dropped is not told); how many there were.
    std::size_t echoir() {
        std::size_t n = 0;
        for (auto& [armee, echue] : std::exchange(armees_, {}))
            if (!armee.expired()) {
                echue();
                ++n;
            }
        return n;
    }

private:
    std::vector<std::pair<std::weak_ptr<int>, std::function<void()>>> armees_;
};

} // namespace ormelis::essai
