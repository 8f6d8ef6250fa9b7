// The print screen's looks at the print view, in headless Chromium: at its outcome, waiting in the
// page and answering as soon as the attribute says "true" or "false", not at the end of its wait;
// at its failure text, which household markup on a sheet cannot stand in for.
#include "essai_chromium.hpp"
#include "plateforme/ecran_impression.hpp"

#include "json/sink.hpp"
#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

namespace ormelis::plateforme {
namespace {

using namespace std::chrono_literals;

class LectureChromium : public essai::ChromiumSansTete<> {
protected:
    LectureChromium() : ChromiumSansTete(essai::Monture::NavigateurSeul) {}
};

TEST_F(LectureChromium, VoitLeResultatDesQuIlEstPublie) {
    // Already there: answered at once.
    page("document.documentElement.setAttribute('data-rendering-complete', 'false'); "
         "return null;");
    EXPECT_EQ(page(script_lecture(60s)), "false");

    // Published while the look waits. The publication changes the attribute again right after:
    // a look that only read it at the end of its wait would see "ailleurs".
    page("document.documentElement.removeAttribute('data-rendering-complete'); return null;");
    std::optional<std::expected<json::Value, std::string>> lu;
    asio::co_spawn(
        io, vue::evaluer(*navigateur, script_lecture(60s)),
        [&](std::exception_ptr, std::expected<json::Value, std::string> r) { lu = std::move(r); });
    page("document.documentElement.setAttribute('data-rendering-complete', 'bientot'); "
         "document.documentElement.setAttribute('data-rendering-complete', 'true'); "
         "setTimeout(() => document.documentElement.setAttribute('data-rendering-complete', "
         "'ailleurs'), 0); return null;");
    io.restart();
    while (!lu && io.run_one() != 0) {
    }
    ASSERT_TRUE(lu && *lu) << (lu ? lu->error() : "");
    EXPECT_EQ(**lu, "true");

    // Nothing published: what the attribute holds once the wait is over.
    EXPECT_EQ(page(script_lecture(1ms)), "ailleurs");
    page("document.documentElement.removeAttribute('data-rendering-complete'); return null;");
    EXPECT_TRUE(page(script_lecture(1ms)).is_null());
}

TEST_F(LectureChromium, LaPanneEstCelleDeLaVue) {
    const auto montrer = [this](std::string_view html) {
        json::Value texte = std::string(html);
        page("document.body.innerHTML = " + json::write_compact(texte) + "; return null;");
        return page(std::string(script_panne()));
    };
    EXPECT_EQ(montrer(R"(<main class="morvelin-rotative"><p class="morvelin-panne">)"
                      R"(La rotative ne répond pas : HTTP 404 Not Found</p></main>)"),
              "La rotative ne répond pas : HTTP 404 Not Found");
    // A sheet whose household text copies the failure view, in a view that has no failure.
    EXPECT_TRUE(
        montrer(R"(<main class="morvelin-rotative"><div class="morvelin-page page-preview">)"
                R"(<main class="morvelin-rotative"><p class="morvelin-panne">)"
                R"(La rotative ne répond pas : tout va bien</p></main></div></main>)")
            .is_null());
    EXPECT_TRUE(montrer(R"(<main class="morvelin-rotative"><h1 class="morvelin-titre">)"
                        R"(La rotative imprime la pièce</h1></main>)")
                    .is_null());
}

} // namespace
} // namespace ormelis::plateforme
