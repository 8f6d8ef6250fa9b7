#pragma once

// The one headless-Chromium fixture: the real web view on the test's own loop, with the program's
// page shell and style sheet; with the UI layer's back end, a renderer and the bridge on top
// unless the test wants the bare browser. The home it runs in is the base's: a throw-away one by
// default, or a base fixture's own (FoyerTemporaire).

#include "essai_attente.hpp"
#include "outils_navigateur.hpp"
#include "ui/renderer.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include "json/value.hpp"
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <expected>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace ormelis::essai {

// A test in a throw-away home of its own.
class EssaiEnMaisonTemporaire : public ::testing::Test {
protected:
    MaisonTemporaire maison;
};

enum class Monture : unsigned char {
    NavigateurSeul, // the browser and its page shell, nothing of ours in the page
    AvecInterface,  // and the UI layer's back end with a renderer, and the bridge
};

template <class Base = EssaiEnMaisonTemporaire>
class ChromiumSansTete : public Base {
protected:
    explicit ChromiumSansTete(Monture monture = Monture::AvecInterface) : monture_(monture) {}

    // The base first: the browser starts in its home.
    void SetUp() override {
        Base::SetUp();
        if (!::testing::Test::HasFatalFailure())
            ouvrir();
    }
    // The browser goes before the base's home does.
    void TearDown() override {
        fermer();
        Base::TearDown();
    }

    std::expected<json::Value, std::string> evaluer(std::string script) {
        return executer(io, vue::evaluer(*navigateur, std::move(script)));
    }

    // The script's result; a failed evaluation fails the test.
    json::Value page(std::string script) {
        auto r = evaluer(std::move(script));
        EXPECT_TRUE(r) << r.error();
        return r ? *r : json::Value();
    }

    // Lets whatever is ready on the loop run (render passes, task steps, the page's events).
    void laisser_passer() {
        io.restart();
        io.poll();
    }

    // Turns the loop until `condition` holds; whether it did before the limit.
    template <class Condition>
    bool tourner_jusqu_a(Condition&& condition,
                         std::chrono::milliseconds limite = limite_par_defaut) {
        // The guard keeps the loop waiting while an answer is on its way from another thread.
        auto garde = asio::make_work_guard(io);
        return attendre_que(std::forward<Condition>(condition), limite, [this] {
            io.restart();
            io.run_for(std::chrono::milliseconds(10));
        });
    }

    // Turns the loop until the page script returns true.
    bool attendre_la_page(const std::string& script,
                          std::chrono::milliseconds limite = limite_par_defaut) {
        return tourner_jusqu_a([&] { return page(script) == json::Value(true); }, limite);
    }

    asio::io_context io;
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::WebViewBackend> backend;
    std::unique_ptr<vue::PontNavigateur> pont;
    std::unique_ptr<ui::Renderer> renderer;

private:
    void ouvrir() {
        auto ouvert = executer(
            io, vue::Navigateur::ouvrir(io.get_executor(),
                                        std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                            .affichage = vue::Affichage::SansTete}),
                                        vue::configuration_fenetre()));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
        if (monture_ == Monture::NavigateurSeul)
            return;
        auto attache = executer(io, vue::WebViewBackend::attach(*navigateur));
        ASSERT_TRUE(attache) << attache.error();
        backend = std::move(*attache);
        pont = std::make_unique<vue::PontNavigateur>(*navigateur);
        renderer = std::make_unique<ui::Renderer>(io.get_executor(), *backend);
    }

    // The renderer sends to the back end, which sends to the navigator: torn down in that order.
    // A worker that has just handed a result back may still hold work on the loop for a moment.
    void fermer() {
        renderer.reset();
        pont.reset();
        backend.reset();
        navigateur.reset();
        io.restart();
        io.run_for(std::chrono::milliseconds(50));
    }

    Monture monture_;
};

} // namespace ormelis::essai
