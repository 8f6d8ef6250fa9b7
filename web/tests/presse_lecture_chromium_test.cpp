// The print screen's look at the print view's outcome, in headless Chromium: it waits in the page
// and answers as soon as the attribute says "true" or "false", not at the end of its wait.
#include "outils_navigateur.hpp"
#include "plateforme/ecran_impression.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

namespace ormelis::plateforme {
namespace {

using namespace std::chrono_literals;
using ormelis::tests::executer;

class LectureChromium : public ::testing::Test {
protected:
    asio::io_context contexte;
    std::unique_ptr<vue::Navigateur> navigateur;

    void SetUp() override {
        auto ouvert = executer(
            contexte, vue::Navigateur::ouvrir(contexte.get_executor(),
                                              std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                  .affichage = vue::Affichage::SansTete}),
                                              vue::configuration_fenetre()));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
    }

    json::Value evaluer(std::string script) {
        auto r = executer(contexte, vue::evaluer(*navigateur, std::move(script)));
        EXPECT_TRUE(r) << r.error();
        return r ? *r : json::Value();
    }
};

TEST_F(LectureChromium, VoitLeResultatDesQuIlEstPublie) {
    // Already there: answered at once.
    evaluer("document.documentElement.setAttribute('data-rendering-complete', 'false'); "
            "return null;");
    EXPECT_EQ(evaluer(script_lecture(60s)), "false");

    // Published while the look waits. The publication changes the attribute again right after:
    // a look that only read it at the end of its wait would see "ailleurs".
    evaluer("document.documentElement.removeAttribute('data-rendering-complete'); return null;");
    std::optional<std::expected<json::Value, std::string>> lu;
    asio::co_spawn(
        contexte, vue::evaluer(*navigateur, script_lecture(60s)),
        [&](std::exception_ptr, std::expected<json::Value, std::string> r) { lu = std::move(r); });
    evaluer("document.documentElement.setAttribute('data-rendering-complete', 'bientot'); "
            "document.documentElement.setAttribute('data-rendering-complete', 'true'); "
            "setTimeout(() => document.documentElement.setAttribute('data-rendering-complete', "
            "'ailleurs'), 0); return null;");
    contexte.restart();
    while (!lu && contexte.run_one() != 0) {
    }
    ASSERT_TRUE(lu && *lu) << (lu ? lu->error() : "");
    EXPECT_EQ(**lu, "true");

    // Nothing published: what the attribute holds once the wait is over.
    EXPECT_EQ(evaluer(script_lecture(1ms)), "ailleurs");
    evaluer("document.documentElement.removeAttribute('data-rendering-complete'); return null;");
    EXPECT_TRUE(evaluer(script_lecture(1ms)).is_null());
}

} // namespace
} // namespace ormelis::plateforme
