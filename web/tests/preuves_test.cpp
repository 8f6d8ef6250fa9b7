// The self-tests' pieces: the debugging form of an outcome, how the bridge proof judges its
// measurement and its PDF, its task against a scripted bridge, and the browser proof's URL.
#include "demarrage/preuve_navigateur.hpp"
#include "essai_demarrage.hpp"
#include "essai_presse.hpp"
#include "preuve_pont.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <fstream>
#include <gtest/gtest.h>

namespace ormelis {
namespace {

namespace fs = std::filesystem;

TEST(PreuvePont, FormeDeDebogage) {
    struct Cas {
        IssuePreuve issue;
        std::string attendu;
    };
    // The string given an explicit length of 24 keeps the embedded NUL and the bytes after it,
    // which a constructor from a plain C string would cut off at the NUL.
    const Cas cas[] = {
        {std::string("somme=42, h1 mesuré à 37px"), R"(Ok("somme=42, h1 mesuré à 37px"))"},
        {std::string(""), R"(Ok(""))"},
        {std::unexpected(std::string(R"(eval « x… » : "a" \ b)")),
         R"(Err("eval « x… » : \"a\" \\ b"))"},
        {std::unexpected(std::string("l'un\nl'autre\r\tfin")), R"(Err("l'un\nl'autre\r\tfin"))"},
        {std::unexpected(std::string("nul \0, échap \x1b, suppr \x7f", 24)),
         R"(Err("nul \0, échap \u{1b}, suppr \u{7f}"))"},
        // A C1 control is escaped; the no-break space next to it is text.
        {std::unexpected(std::string("a\u0085b\u00a0c")), "Err(\"a\\u{85}b\u00a0c\")"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(forme_debogage(c.issue), c.attendu);
}

// A measurement passes only when it is an object whose "somme" is the integer 42 and whose
// "hauteur" is a positive integer; extra keys are ignored. Any other value becomes "batch
// inattendu : " followed by its compact JSON, whose keys come out reordered (hauteur before
// somme), and an evaluation error is passed on unchanged.
TEST(PreuvePont, JugementDeLaMesure) {
    struct Cas {
        std::expected<json::Value, std::string> resultat;
        IssuePreuve attendu;
    };
    // Builds the expected failure from the compact JSON of the whole value, so the message shows
    // what the page actually returned.
    const auto batch = [](std::string json) {
        return IssuePreuve(std::unexpected("batch inattendu : " + json));
    };
    const Cas cas[] = {
        {essai::json_de(R"({"somme":42,"hauteur":37})"), std::string("somme=42, h1 mesuré à 37px")},
        {essai::json_de(R"({"somme":42,"hauteur":1,"autre":true})"),
         std::string("somme=42, h1 mesuré à 1px")},
        {essai::json_de(R"({"somme":42.5,"hauteur":37})"), batch(R"({"hauteur":37,"somme":42.5})")},
        {essai::json_de(R"({"somme":"42","hauteur":37})"), batch(R"({"hauteur":37,"somme":"42"})")},
        {essai::json_de(R"({"somme":41,"hauteur":37})"), batch(R"({"hauteur":37,"somme":41})")},
        // No h1, or one with no height.
        {essai::json_de(R"({"somme":42,"hauteur":-1})"), batch(R"({"hauteur":-1,"somme":42})")},
        {essai::json_de(R"({"somme":42,"hauteur":0})"), batch(R"({"hauteur":0,"somme":42})")},
        {essai::json_de(R"({"somme":42,"hauteur":37.5})"), batch(R"({"hauteur":37.5,"somme":42})")},
        {essai::json_de(R"({"somme":42})"), batch(R"({"somme":42})")},
        {essai::json_de("[42,37]"), batch("[42,37]")},
        {essai::json_de("null"), batch("null")},
        {std::unexpected(std::string("eval « const h… » : TypeError")),
         std::unexpected(std::string("eval « const h… » : TypeError"))},
    };
    // The failure message prints the input, as compact JSON or as its error, so a failing row
    // names itself.
    for (const auto& c : cas)
        EXPECT_EQ(issue_evaluation(c.resultat), c.attendu)
            << (c.resultat ? json::write_compact(*c.resultat) : c.resultat.error());
}

// A file passes only if it opens and begins with the four bytes %PDF; success reads "<path>
// (<size> octets, %PDF)".
TEST(PreuvePont, JugementDuPdf) {
    essai::DossierTemporaire dossier;
    const auto ecrire = [&](const char* nom, std::string_view contenu) {
        const auto p = dossier.chemin() / nom;
        std::ofstream(p, std::ios::binary) << contenu;
        return p.string();
    };
    // "%PDF-1.4\n" is 9 bytes and "%fin\n" is 5, which gives the 14 octets expected below.
    const auto pdf = ecrire("bon.pdf", "%PDF-1.4\n%fin\n");
    const auto page = ecrire("page.pdf", "<!doctype html>");
    const auto vide = ecrire("vide.pdf", "");
    // Three bytes, shorter than the signature, fail the same way as the empty file.
    const auto court = ecrire("court.pdf", "%PD");
    const auto absent = (dossier.chemin() / "absent.pdf").string();

    EXPECT_EQ(issue_impression(pdf), pdf + " (14 octets, %PDF)");
    EXPECT_EQ(issue_impression(page), IssuePreuve(std::unexpected(page + " n'est pas un PDF")));
    EXPECT_EQ(issue_impression(vide), IssuePreuve(std::unexpected(vide + " n'est pas un PDF")));
    EXPECT_EQ(issue_impression(court), IssuePreuve(std::unexpected(court + " n'est pas un PDF")));
    // A missing file reports the open error text rather than the "not a PDF" message.
    EXPECT_EQ(issue_impression(absent),
              IssuePreuve(std::unexpected(std::string("open: No such file or directory"))));
    // When printing itself failed, its error is passed on as it is, and no file is looked at.
    const std::expected<std::string, std::string> refus =
        std::unexpected(std::string("l'impression a échoué (0x80004005)"));
    EXPECT_EQ(issue_impression(refus), IssuePreuve(std::unexpected(refus.error())));
}

// A global, so the exit callback can set it without a capture; -1 means the task never reached a
// verdict.
int code_de_sortie = -1;

// Runs the task to its verdict against the fake bridge; its standard error lines.
std::string executer_tache(essai::PontFactice& pont) {
    // Reset on every run so a verdict left by an earlier run is not taken for this one.
    code_de_sortie = -1;
    asio::io_context principal;
    ::testing::internal::CaptureStderr();
    // The task runs detached on a private io_context; run() returns only when it is done, so the
    // capture covers every line it writes. The lambda stands in for the program's exit and only
    // records the code.
    asio::co_spawn(principal, preuve_pont_tache(&pont, [](int code) { code_de_sortie = code; }),
                   asio::detached);
    principal.run();
    return ::testing::internal::GetCapturedStderr();
}

// "%PDF-1.7\n" is 9 bytes, hence "9 octets". Both outcomes are logged in order before the verdict,
// and the code is 0.
TEST(PreuvePont, TacheMesureImprimeEtConclut) {
    essai::DossierTemporaire dossier;
    const auto pdf = (dossier.chemin() / "preuve-pont.pdf").string();
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.7\n";

    essai::PontFactice pont;
    pont.autres = [](const std::string&) -> essai::PontFactice::Reponse {
        return essai::json_de(R"({"hauteur":40,"somme":42})");
    };
    pont.impression = pdf;
    EXPECT_EQ(executer_tache(pont), "[preuve-pont] evaluer : Ok(\"somme=42, h1 mesuré à 40px\")\n"
                                    "[preuve-pont] imprimer_pdf : Ok(\"" +
                                        pdf +
                                        " (9 octets, %PDF)\")\n"
                                        "[preuve-pont] PREUVE OK\n");
    EXPECT_EQ(code_de_sortie, 0);
    // The bridge received one script, the proof's own, and one print request, by file name rather
    // than full path.
    EXPECT_EQ(pont.scripts, std::vector<std::string>{std::string(script_preuve_pont)});
    EXPECT_EQ(pont.imprimes, std::vector<std::string>{"preuve-pont.pdf"});
}

// A failed evaluation does not stop the print: the print still runs and is logged, but the verdict
// is ECHEC with code 1. The quotes in the eval error come out escaped in the log.
TEST(PreuvePont, LImpressionSuitUneMesureRatee) {
    essai::DossierTemporaire dossier;
    const auto pdf = (dossier.chemin() / "preuve-pont.pdf").string();
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.7\n";

    essai::PontFactice pont;
    pont.autres = [](const std::string&) -> essai::PontFactice::Reponse {
        return std::unexpected(std::string("eval « const h = document.querySelector('h1'); "
                                           "return { hauteur: h ?… » : \"la vue\" est partie"));
    };
    pont.impression = pdf;
    EXPECT_EQ(executer_tache(pont),
              "[preuve-pont] evaluer : Err(\"eval « const h = document.querySelector('h1'); "
              "return { hauteur: h ?… » : \\\"la vue\\\" est partie\")\n"
              "[preuve-pont] imprimer_pdf : Ok(\"" +
                  pdf +
                  " (9 octets, %PDF)\")\n"
                  "[preuve-pont] PREUVE ECHEC\n");
    EXPECT_EQ(code_de_sortie, 1);
    // One print was asked for even though the measurement failed.
    EXPECT_EQ(pont.imprimes.size(), 1u);

    // A good measurement does not save a failed print.
    pont.autres = [](const std::string&) -> essai::PontFactice::Reponse {
        return essai::json_de(R"({"hauteur":40,"somme":42})");
    };
    pont.impression =
        std::unexpected(std::string("aucun dossier Téléchargements sur cette machine"));
    // Only the tail of the log is checked here: the print error followed by the verdict.
    const auto l = executer_tache(pont);
    EXPECT_NE(l.find("[preuve-pont] imprimer_pdf : Err(\"aucun dossier Téléchargements sur cette "
                     "machine\")\n[preuve-pont] PREUVE ECHEC\n"),
              std::string::npos)
        << l;
    EXPECT_EQ(code_de_sortie, 1);
}

TEST(PreuveNavigateur, UrlRebaseeSurLEcouteur) {
    struct Cas {
        std::string_view appairage;
        std::string attendu;
    };
    const Cas cas[] = {
        {"https://maison.zorvane.fr/fr/device?port=5&state=s&name=n",
         "http://127.0.0.1:5/fr/device?port=5&state=s&name=n"},
        // Whatever the origin holds before it, its path included.
        {"http://127.0.0.1:8080/base/fr/device?port=5", "http://127.0.0.1:5/fr/device?port=5"},
        // Up to a second "/fr/device" only.
        {"http://h/fr/device?a=1/fr/device?b=2", "http://127.0.0.1:5/fr/device?a=1"},
        {"http://h/ailleurs?port=5", "http://127.0.0.1:5/fr/device"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(demarrage::url_de_preuve(5, c.appairage), c.attendu) << c.appairage;
}

// The request line passes with all four parameters as sent and the matching port. A port of 4243
// instead of 4242 fails, and so does removing any one parameter.
TEST(PreuveNavigateur, QuatreParametres) {
    const std::string bonne = "GET /fr/device?port=4242&state=preuve-etat-042&challenge=Defi-"
                              "Preuve_0042&name=Pr%C3%A9paration%20d%27essai HTTP/1.1";
    EXPECT_TRUE(demarrage::quatre_parametres_intacts(bonne, 4242));
    EXPECT_FALSE(demarrage::quatre_parametres_intacts(bonne, 4243));
    for (std::string_view partie :
         {"port=4242", "state=preuve-etat-042", "challenge=Defi-Preuve_0042",
          "name=Pr%C3%A9paration%20d%27essai"}) {
        // Erasing a parameter leaves its "&" separators, e.g. "?&state=…", so the test covers an
        // absent parameter rather than a rearranged query.
        auto sans = bonne;
        sans.erase(sans.find(partie), partie.size());
        EXPECT_FALSE(demarrage::quatre_parametres_intacts(sans, 4242)) << partie;
    }
    // Decoded by the way, the name no longer counts.
    EXPECT_FALSE(demarrage::quatre_parametres_intacts(
        "GET /fr/device?port=4242&state=preuve-etat-042&challenge=Defi-Preuve_0042"
        "&name=Préparation d'essai HTTP/1.1",
        4242));
}

// The browser never calls: the proof gives up at its budget (a short one here: the budget, not
// the clock, is what the test is about).
TEST(PreuveNavigateur, NavigateurQuiNAppelleJamais) {
    // The real budget is 20 seconds; the call below is given 300 ms so the test stays short.
    EXPECT_EQ(demarrage::budget_preuve_navigateur, std::chrono::seconds(20));
    essai::DossierTemporaire dossier;
    const auto muet = dossier.chemin() / "muet";
    // The fake browser exits at once without opening anything, so no request ever arrives.
    std::ofstream(muet) << "#!/bin/sh\nexit 0\n";
    // Gives the owner execute permission, so the script can be launched as $BROWSER.
    std::filesystem::permissions(muet, std::filesystem::perms::owner_all);
    // Saves the earlier BROWSER value, or its absence, so it can be restored or unset afterwards
    // and later tests see the same environment.
    const char* avant = std::getenv("BROWSER");
    const std::optional<std::string> browser =
        avant ? std::optional<std::string>(avant) : std::nullopt;
    ::setenv("BROWSER", muet.c_str(), 1);
    ::testing::internal::CaptureStderr();
    // When no call arrives within the budget, the verdict is exit code 1 and a single stderr line.
    const int code = demarrage::preuve_navigateur(std::chrono::milliseconds(300));
    const auto erreur = ::testing::internal::GetCapturedStderr();
    if (browser)
        ::setenv("BROWSER", browser->c_str(), 1);
    else
        ::unsetenv("BROWSER");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(erreur, "[preuve-navigateur] ECHEC : le navigateur n'a jamais appelé\n");
}

} // namespace
} // namespace ormelis
