// The real program in its browser and bridge self-tests, in a temporary home: the lines, the exit
// codes, what the browser received and the PDF.
#include "demarrage/preuve_navigateur.hpp"
#include "essai_demarrage.hpp"
#include "essai_domicile.hpp"
#include "plateforme/ecouteur.hpp"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace ormelis {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using essai::executer_programme;

std::string lire(const fs::path& p) {
    return essai::contenu_fichier(p);
}

// A file that a browser script writes last (renamed into place once whole).
std::string attendre_fichier(const fs::path& p) {
    (void)essai::attendre_que([&] { return fs::exists(p); });
    return lire(p);
}

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> out;
    std::istringstream flux(texte);
    for (std::string l; std::getline(flux, l);)
        out.push_back(l);
    return out;
}

class Preuves : public ::testing::Test {
protected:
    void SetUp() override { domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Téléchargements"); }

    std::vector<std::string> environnement(std::vector<std::string> en_plus) const {
        std::vector<std::string> e = domicile.environnement();
        e.push_back("PATH=" +
                    std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        if (const char* chromium = std::getenv("ORMELIS_CHROMIUM"))
            e.push_back(std::string("ORMELIS_CHROMIUM=") + chromium);
        e.insert(e.end(), en_plus.begin(), en_plus.end());
        return e;
    }

    // A browser: a bash script given the URL as "$1"; `corps` runs with $D set to our folder.
    fs::path navigateur(const std::string& nom, const std::string& corps) const {
        const auto script = domicile.racine() / nom;
        std::ofstream(script) << "#!/bin/bash\nD='" << domicile.racine().string()
                              << "'\nexec >/dev/null 2>>\"$D/$(basename \"$0\").err\"\n"
                              << corps;
        ::chmod(script.c_str(), 0755);
        return script;
    }

    // Nothing of the editor's normal start: no registry, no data folder.
    void rien_d_enregistre() const {
        EXPECT_FALSE(fs::exists(domicile.config() / "Zorvane"));
        EXPECT_FALSE(fs::exists(domicile.donnees() / "Zorvane"));
    }

    // The test checks that the program leaves the home's temporary folder empty: its own
    // helpers keep theirs elsewhere.
    essai::DomicileTemporaire domicile{essai::Temporaires::Inchanges};
};

// GET of `$1`'s path and query over a bare socket: what the listener answers, byte for byte, into
// "$D/$2" (written aside, then renamed).
constexpr const char* fonction_get = R"(get() {
  local reste=${1#http://}
  local hote=${reste%%/*}
  exec 3<>"/dev/tcp/${hote%:*}/${hote##*:}"
  printf 'GET /%s HTTP/1.1\r\nHost: %s\r\nAccept: */*\r\n\r\n' "${reste#*/}" "$hote" >&3
  cat <&3 >"$D/$2.part"
  exec 3<&-
  mv "$D/$2.part" "$D/$2"
}
)";

#ifdef ORMELIS_BINARY
TEST_F(Preuves, NavigateurLesQuatreParametresSurvivent) {
    // Like a browser: the favicon first, then the page.
    const auto script = navigateur("navigateur", std::string(fonction_get) + R"(
printf '%s' "$1" >"$D/url"
reste=${1#http://}
get "http://${reste%%/*}/favicon.ico" favicon
get "$1" page
)");
    const auto r = executer_programme(
        domicile.racine(), ORMELIS_BINARY, {},
        environnement({"ORMELIS_PREUVE_NAVIGATEUR=1", "BROWSER=" + script.string()}), 180s);
    EXPECT_EQ(r.code, 0) << r.erreur;

    // The URL is the pairing URL, rebased on the listener.
    const auto url = attendre_fichier(domicile.racine() / "url");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(url, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/fr/device\?.*)")))
        << url;
    const std::string port = m[1];
    EXPECT_EQ(url, "http://127.0.0.1:" + port + "/fr/device?port=" + port +
                       "&state=preuve-etat-042&challenge=Defi-Preuve_0042"
                       "&name=Pr%C3%A9paration%20d%27essai");
    EXPECT_EQ(r.erreur, "[preuve-navigateur] reçu par le navigateur : GET " +
                            url.substr(url.find("/fr/device")) +
                            " HTTP/1.1\n"
                            "[preuve-navigateur] OK — les quatre paramètres ont survécu\n");
    EXPECT_EQ(attendre_fichier(domicile.racine() / "favicon"),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    const auto page = attendre_fichier(domicile.racine() / "page");
    EXPECT_EQ(page, plateforme::reponse_page(demarrage::page_preuve));
    EXPECT_THAT(page, ::testing::StartsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; "
                                            "charset=utf-8\r\nContent-Length: 191\r\n"
                                            "Connection: close\r\n\r\n<!doctype html>"));
    EXPECT_EQ(page.size() - page.find("<!doctype"), 191u);
    EXPECT_EQ(lire(domicile.racine() / "navigateur.err"), "");
    rien_d_enregistre();
}

TEST_F(Preuves, NavigateurUrlAmputee) {
    struct Cas {
        const char* nom;
        const char* url; // bash expression of the URL the browser asks for
        const char* nom_recu;
    };
    const Cas cas[] = {
        {"sans-nom", "${1%&name=*}", nullptr},
        {"apostrophe", "${1//%27/$q}", "&name=Pr%C3%A9paration%20d'essai"},
        {"espace-plus", "${1//%20/+}", "&name=Pr%C3%A9paration+d%27essai"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto script = navigateur(c.nom, std::string(fonction_get) + "q=\"'\"\nget \"" +
                                                  c.url + "\" page-" + c.nom + "\n");
        const auto r = executer_programme(
            domicile.racine(), ORMELIS_BINARY, {},
            environnement({"ORMELIS_PREUVE_NAVIGATEUR=1", "BROWSER=" + script.string()}), 180s);
        EXPECT_EQ(r.code, 1);
        const auto l = lignes(r.erreur);
        ASSERT_EQ(l.size(), 2u) << r.erreur;
        EXPECT_THAT(l[0], ::testing::StartsWith(
                              "[preuve-navigateur] reçu par le navigateur : GET /fr/device?port="));
        EXPECT_THAT(l[0], ::testing::EndsWith(" HTTP/1.1"));
        if (c.nom_recu != nullptr)
            EXPECT_THAT(l[0], ::testing::HasSubstr(c.nom_recu));
        else
            EXPECT_THAT(l[0], ::testing::Not(::testing::HasSubstr("name=")));
        EXPECT_EQ(l[1], "[preuve-navigateur] ECHEC — l'URL est arrivée amputée");
        // The page is served all the same.
        EXPECT_EQ(attendre_fichier(domicile.racine() / ("page-" + std::string(c.nom))),
                  plateforme::reponse_page(demarrage::page_preuve));
    }
}

TEST_F(Preuves, NavigateurQuiNeSeLancePas) {
    const auto r =
        executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                           environnement({"ORMELIS_PREUVE_NAVIGATEUR=1",
                                          "BROWSER=" + (domicile.racine() / "absent").string()}),
                           180s);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.erreur,
              "[preuve-navigateur] ECHEC : Impossible d'ouvrir votre navigateur (code 2).\n");
}

TEST_F(Preuves, PontMesureEtImprime) {
    const auto r = executer_programme(domicile.racine(), ORMELIS_BINARY, {},
                                      environnement({"ORMELIS_PREUVE_PONT=1"}), 90s);
    EXPECT_EQ(r.code, 0) << r.erreur;
    const auto pdf = domicile.profil() / "Téléchargements" / "preuve-pont.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << r.erreur;
    const auto l = lignes(r.erreur);
    ASSERT_EQ(l.size(), 3u) << r.erreur;
    EXPECT_TRUE(std::regex_match(
        l[0], std::regex(R"(\[preuve-pont\] evaluer : Ok\("somme=42, h1 mesuré à [1-9]\d*px"\))")))
        << l[0];
    EXPECT_EQ(l[1], "[preuve-pont] imprimer_pdf : Ok(\"" + pdf.string() + " (" +
                        std::to_string(fs::file_size(pdf)) + " octets, %PDF)\")");
    EXPECT_EQ(l[2], "[preuve-pont] PREUVE OK");

    // The window as it was printed: one A4 sheet with its heading.
    const auto texte = executer_programme(domicile.racine(), "/usr/bin/pdftotext",
                                          {pdf.string(), "-"}, {{"PATH=/usr/bin:/bin"}});
    EXPECT_THAT(texte.sortie, ::testing::HasSubstr("Preuve du pont"));
    const auto infos = executer_programme(domicile.racine(), "/usr/bin/pdfinfo", {pdf.string()},
                                          {{"PATH=/usr/bin:/bin"}});
    EXPECT_THAT(infos.sortie, ::testing::HasSubstr("Pages:           1\n"));
    // The window was ended cleanly: the browser's private profile went with it.
    EXPECT_TRUE(fs::is_empty(domicile.temporaires()));
    rien_d_enregistre();
}
#endif

} // namespace
} // namespace ormelis
