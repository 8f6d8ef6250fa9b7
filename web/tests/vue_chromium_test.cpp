// The web view against the real Chromium, headless, in a throw-away home.
#include "demarrage/fenetre.hpp"
#include "essai_affichage.hpp"
#include "essai_chromium.hpp"
#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "essai_processus.hpp"
#include "essai_programme.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "version.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/imprimer_pdf.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <algorithm>
#include <array>
#include <asio/executor_work_guard.hpp>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using namespace ormelis;
using namespace std::chrono_literals;
using essai::DomicileTemporaire;
using essai::executer;

std::string titre_fenetre() {
    std::string titre = "Zorvane — Éditeur de ormelis ";
    titre += version_ormelis;
    return titre;
}

class NavigateurReel : public essai::ChromiumSansTete<> {
protected:
    NavigateurReel() : ChromiumSansTete(essai::Monture::NavigateurSeul) {}

    json::Value valeur(std::string script) { return page(std::move(script)); }

    std::expected<std::string, std::string> imprimer(std::string nom) {
        return executer(io, vue::imprimer_pdf(*navigateur, std::move(nom)));
    }

    // The standard output of one of poppler's tools.
    std::string sortie_de(const std::string& outil, std::vector<std::string> arguments) {
        const auto dossier = domicile.racine() / "sorties";
        std::filesystem::create_directories(dossier);
        return essai::executer_programme(dossier, "/usr/bin/" + outil, std::move(arguments)).sortie;
    }
};

TEST_F(NavigateurReel, EvaluerRendLaValeurRetourneeEnJson) {
    struct Cas {
        const char* script;
        const char* attendu;
    };
    const Cas cas[] = {
        {"return {nombre: 12.5, texte: 'été', liste: [1, true, false]}",
         R"({"liste":[1,true,false],"nombre":12.5,"texte":"été"})"},
        {"return 42", "42"},
        {"return -0.25", "-0.25"},
        {"return 'un texte'", R"("un texte")"},
        {"return null", "null"},
        {"document.title", "null"}, // no return: undefined counts as null
        {"await new Promise(r => setTimeout(r, 20)); return 'après attente'", R"("après attente")"},
        // Each script has its own scope: the same const twice is no redeclaration.
        {"const x = 2; return x * 3", "6"},
        {"const x = 5; return x", "5"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(valeur(c.script), json::parse(c.attendu).value()) << c.script;
}

TEST_F(NavigateurReel, EvaluerEchoueAvecLaPhraseEtLes60PremiersCaracteres) {
    const std::string long_script = "throw new Error('boum'); /* " + std::string(80, 'x') + " */";
    ASSERT_EQ(long_script.size(), 111u);
    struct Cas {
        std::string script;
        std::string attendu;
    };
    const Cas cas[] = {
        {"throw new Error('boum')", "eval « throw new Error('boum')… » : Error: boum"},
        {long_script, "eval « " + long_script.substr(0, 60) + "… » : Error: boum"},
        {"\n    \t throw new Error('boum')", "eval « throw new Error('boum')… » : Error: boum"},
        {"throw 'texte lancé'", "eval « throw 'texte lancé'… » : texte lancé"},
        {"return () => 1", "eval « return () => 1… » : le résultat ne s'écrit pas en JSON"},
        {"return nulle_part",
         "eval « return nulle_part… » : ReferenceError: nulle_part is not defined"},
    };
    for (const auto& c : cas) {
        auto r = evaluer(c.script);
        ASSERT_FALSE(r) << c.script;
        EXPECT_EQ(r.error(), c.attendu);
    }
}

TEST_F(NavigateurReel, LaCoquilleALeTitreLaTailleEtLaPolitique) {
    EXPECT_EQ(valeur("return document.title"), titre_fenetre());
    EXPECT_EQ(valeur("return [innerWidth, innerHeight]"), json::parse("[1280,860]").value());
    EXPECT_EQ(valeur("return document.body.children.length === 1 && "
                     "document.body.firstElementChild.id"),
              "main");
    EXPECT_EQ(valeur("return document.querySelectorAll('head > style').length"), 1);
    // The policy keeps every script of the document from running, while ours still does.
    EXPECT_EQ(valeur(R"(
        const s = document.createElement('script');
        s.textContent = 'window.__injecte = 1';
        document.body.append(s);
        const d = document.createElement('div');
        d.innerHTML = '<img src="data:," onerror="window.__injecte = 2">';
        document.body.append(d);
        await new Promise(r => setTimeout(r, 50));
        return window.__injecte ?? null)"),
              nullptr);
}

TEST_F(NavigateurReel, LeThemeDonneSesCouleursEtSesPolices) {
    const auto styles = valeur(R"(
        const main = document.getElementById('main');
        main.innerHTML = `<div id="a" class="bg-primary text-primary-foreground"></div>
          <div id="b" class="bg-accent text-accent-foreground border border-border"></div>
          <p id="c" class="text-muted-foreground"></p><p id="d" class="text-destructive"></p>
          <span id="e" class="font-handwriting"></span><h1 id="f">Titre</h1>`;
        await document.fonts.ready;
        const s = id => getComputedStyle(document.getElementById(id));
        return {
          primaire: s('a').backgroundColor, primaireTexte: s('a').color,
          accent: s('b').backgroundColor, accentTexte: s('b').color, bord: s('b').borderTopColor,
          attenue: s('c').color, destructif: s('d').color,
          corps: getComputedStyle(document.body).fontFamily,
          manuscrite: s('e').fontFamily, titre: s('f').fontFamily,
          titreEspace: s('f').letterSpacing, titreLigne: s('f').lineHeight,
          fontSize: s('f').fontSize,
          polices: await Promise.all(
            ['400 1em Barlow', '800 1em Barlow', '600 1em "Barlow Condensed"',
             '700 1em "Barlow Condensed"', '500 1em Caveat']
              .map(async p => (await document.fonts.load(p)).length === 1)),
        };)");
    EXPECT_EQ(styles["primaire"], "rgb(29, 58, 87)");
    EXPECT_EQ(styles["primaireTexte"], "rgb(246, 247, 249)");
    EXPECT_EQ(styles["accent"], "rgb(232, 200, 122)");
    EXPECT_EQ(styles["accentTexte"], "rgb(22, 35, 63)");
    EXPECT_EQ(styles["bord"], "rgb(227, 235, 246)");
    EXPECT_EQ(styles["attenue"], "rgb(100, 116, 139)");
    EXPECT_EQ(styles["destructif"], "rgb(239, 68, 68)");
    EXPECT_TRUE(styles["corps"].get<std::string>().starts_with("Barlow,")) << styles["corps"];
    EXPECT_TRUE(styles["manuscrite"].get<std::string>().starts_with(
        "Caveat, \"Morvelin Symboles\", cursive"))
        << styles["manuscrite"];
    EXPECT_TRUE(styles["titre"].get<std::string>().starts_with("\"Barlow Condensed\""))
        << styles["titre"];
    // -0.015em and 1.12 of the heading's 16px.
    EXPECT_EQ(styles["fontSize"], "16px");
    EXPECT_EQ(styles["titreEspace"], "-0.24px");
    EXPECT_EQ(styles["titreLigne"], "17.92px");
    EXPECT_EQ(styles["polices"], json::parse("[true,true,true,true,true]").value());
}

// Three sheets under the print screen's class print as exactly three A4 pages, backgrounds
// included: a sheet of 297 mm is a hair taller than the 11.69 in paper, and a page break after
// the last sheet would add a blank page.
TEST_F(NavigateurReel, TroisFeuillesImprimentTroisPagesA4AvecLeursFonds) {
    const auto telechargements =
        domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Téléchargements");
    valeur(R"(
        document.getElementById('main').innerHTML =
          '<div class="morvelin-impression relative min-h-screen"><main class="morvelin-rotative">' +
          '<h1 class="morvelin-titre">Titre caché</h1><p class="morvelin-sous-titre">sous-titre</p>' +
          [1, 2, 3].map(i => `<div class="morvelin-page page-preview" style="background:#0000ff">` +
                             `<p style="color:#fff">Feuille ${i}</p></div>`).join('') +
          '</main></div>';
        return null)");
    auto chemin = imprimer("trois feuilles.pdf");
    ASSERT_TRUE(chemin) << chemin.error();
    EXPECT_EQ(*chemin, (telechargements / "trois feuilles.pdf").string());

    const auto infos = sortie_de("pdfinfo", {*chemin});
    EXPECT_NE(infos.find("Pages:           3\n"), std::string::npos) << infos;
    // 8.27 × 11.69 in, which Chromium takes as A4.
    EXPECT_NE(infos.find("pts (A4)\n"), std::string::npos) << infos;
    const auto texte = sortie_de("pdftotext", {"-layout", *chemin, "-"});
    for (const char* feuille : {"Feuille 1", "Feuille 2", "Feuille 3"})
        EXPECT_NE(texte.find(feuille), std::string::npos) << texte;
    EXPECT_EQ(texte.find("Titre caché"), std::string::npos) << texte;

    // The background reaches the paper's corners (the edge pixel itself blends with the hair
    // of paper that A4's rounding leaves): no margin, backgrounds printed.
    const auto image = sortie_de("pdftoppm", {"-r", "20", "-f", "2", "-l", "2", *chemin});
    ASSERT_GT(image.size(), 20u);
    std::istringstream entete(image);
    std::string magique;
    int largeur = 0, hauteur = 0, maximum = 0;
    entete >> magique >> largeur >> hauteur >> maximum;
    entete.get();
    ASSERT_EQ(magique, "P6");
    const auto debut = static_cast<std::size_t>(entete.tellg());
    const auto pixels = {static_cast<std::size_t>(largeur + 1),
                         static_cast<std::size_t>(largeur * (hauteur - 1) - 2)};
    for (std::size_t pixel : pixels) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(image.data() + debut + pixel * 3);
        EXPECT_LT(rgb[0], 40) << pixel;
        EXPECT_LT(rgb[1], 40) << pixel;
        EXPECT_GT(rgb[2], 200) << pixel;
    }
}

TEST_F(NavigateurReel, ImprimerDeuxFoisSousLeMemeNomRemplaceLeFichier) {
    const auto telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    valeur("document.getElementById('main').textContent = 'Premier tirage'; return null");
    ASSERT_TRUE(imprimer("piece.pdf"));
    valeur("document.getElementById('main').textContent = 'Second tirage'; return null");
    auto chemin = imprimer("piece.pdf");
    ASSERT_TRUE(chemin) << chemin.error();
    const auto texte = sortie_de("pdftotext", {*chemin, "-"});
    EXPECT_NE(texte.find("Second tirage"), std::string::npos) << texte;
    EXPECT_EQ(texte.find("Premier tirage"), std::string::npos) << texte;
    // Nothing is left beside it: the temporary files were renamed over the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(telechargements),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(NavigateurReel, SansTelechargementsLePdfVaDansDocumentsPuisDansLeProfil) {
    auto dans_le_profil = imprimer("a.pdf");
    ASSERT_TRUE(dans_le_profil) << dans_le_profil.error();
    EXPECT_EQ(*dans_le_profil, (domicile.profil() / "a.pdf").string());

    const auto documents = domicile.dossier_utilisateur("XDG_DOCUMENTS_DIR", "Documents");
    auto dans_documents = imprimer("a.pdf");
    ASSERT_TRUE(dans_documents) << dans_documents.error();
    EXPECT_EQ(*dans_documents, (documents / "a.pdf").string());
    EXPECT_TRUE(std::filesystem::exists(documents / "a.pdf"));
}

TEST_F(NavigateurReel, UneLiaisonPorteLeTexteDeLaPageAuGestionnaire) {
    std::vector<std::string> recus;
    auto ajout =
        executer(io, navigateur->ajouter_liaison("ormelisEssai", [&](std::string_view texte) {
            recus.emplace_back(texte);
        }));
    ASSERT_TRUE(ajout) << ajout.error();
    valeur("window.ormelisEssai('{\"clic\":1}'); window.ormelisEssai('deux'); return null");
    ASSERT_TRUE(tourner_jusqu_a([&] { return recus.size() == 2; }));
    EXPECT_EQ(recus, (std::vector<std::string>{"{\"clic\":1}", "deux"}));
}

TEST_F(NavigateurReel, UnRechargementReposeLaCoquilleEtLApplicateur) {
    auto pose = executer(
        io, navigateur->poser_applier("window.__applications = (window.__applications ?? 0) + 1"));
    ASSERT_TRUE(pose) << pose.error();
    int rechargements = 0;
    navigateur->sur_rechargement([&] { ++rechargements; });
    std::vector<std::string> recus;
    ASSERT_TRUE(executer(io, navigateur->ajouter_liaison("ormelisEssai", [&](std::string_view t) {
        recus.emplace_back(t);
    })));

    valeur("document.getElementById('main').textContent = 'avant'; return null");
    ASSERT_TRUE(executer(io, navigateur->appeler("Page.reload")));
    ASSERT_TRUE(tourner_jusqu_a([&] { return rechargements == 1; }));

    EXPECT_EQ(valeur("return [document.title, document.getElementById('main')?.textContent, "
                     "window.__applications, "
                     "!!document.querySelector('meta[http-equiv=Content-Security-Policy]')]"),
              json::Value({titre_fenetre(), "", 1, true}));
    // The binding outlives the reload.
    valeur("window.ormelisEssai('après'); return null");
    ASSERT_TRUE(tourner_jusqu_a([&] { return recus.size() == 1; }));
    EXPECT_EQ(rechargements, 1);
}

// The page never leaves its shell: a document request of its own (a link followed, a form sent,
// a refresh tag) is refused and the page stays as it was, without an error page in its place.
TEST_F(NavigateurReel, LaPageNeQuittePasSaCoquille) {
    valeur("document.getElementById('main').textContent = 'ici'; return null");
    const std::string attendre_et_voir = R"(
await new Promise((r) => setTimeout(r, 300));
return [location.href, document.getElementById('main')?.textContent ?? null];)";
    const json::Value reste = json::Value::array({"data:text/html,", "ici"});
    // Evaluated as our own code: neither the policy nor the applier stands in the way.
    EXPECT_EQ(valeur("location.href = 'http://127.0.0.1:9/ailleurs';" + attendre_et_voir), reste);
    EXPECT_EQ(valeur(R"(
const f = document.createElement('form');
f.action = 'http://127.0.0.1:9/formulaire';
f.method = 'post';
document.body.append(f);
f.submit();
f.remove();)" + attendre_et_voir),
              reste);
    EXPECT_EQ(valeur(R"(
const m = document.createElement('meta');
m.httpEquiv = 'refresh';
m.content = '0;url=http://127.0.0.1:9/rafraichi';
document.head.append(m);)" +
                     attendre_et_voir),
              reste);
}

TEST_F(NavigateurReel, FermerLaFenetreTermineEtLesAppelsEchouent) {
    int fermetures = 0;
    navigateur->sur_fermeture([&] { ++fermetures; });
    auto cibles = executer(io, navigateur->appeler("Target.getTargets"));
    ASSERT_TRUE(cibles);
    std::string page;
    for (const auto& c : (*cibles)["targetInfos"])
        if (c["type"] == "page")
            page = c["targetId"];
    ASSERT_FALSE(page.empty());
    (void)executer(io, navigateur->appeler("Target.closeTarget", {{"targetId", page}}));
    ASSERT_TRUE(tourner_jusqu_a([&] { return fermetures == 1; }));
    EXPECT_TRUE(navigateur->ferme());
    auto r = evaluer("return 1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "eval « return 1… » : le navigateur est fermé");
    (void)tourner_jusqu_a([] { return false; }, 100ms);
    EXPECT_EQ(fermetures, 1);
}

// The web view in an app window on a display of its own, a paired household behind it.
class NavigateurFenetre : public essai::FoyerApparie {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb absent";
        FoyerApparie::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        affichage.emplace(domicile.racine());
        ASSERT_FALSE(affichage->nom().empty()) << affichage->erreur();
        auto ouvert = affichage->ouvrir(contexte);
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
    }

    std::optional<essai::AffichageVirtuel> affichage;
    asio::io_context contexte;
    std::unique_ptr<vue::Navigateur> navigateur;
};

// Under a display, the program gets an app window of the configured title and inner size.
TEST_F(NavigateurFenetre, SousUnAffichageLaFenetreALeTitreEtLaTailleInterieure) {
    auto etat =
        executer(contexte, vue::evaluer(*navigateur, "return [document.title, innerWidth, "
                                                     "innerHeight, "
                                                     "navigator.userAgent.includes('Headless')]"));
    ASSERT_TRUE(etat) << etat.error();
    EXPECT_EQ(*etat, json::Value({titre_fenetre(), 1280, 860, false}));
}

// In the app window, on the library, the print screen and the designer, neither a right click nor
// the menu key shows the browser's own menu (whose entries follow links and open the developer
// tools), and no key of the browser's own opens a dialog, a page or a window of it: the page
// handles them all first, and an app window leaves alone what the page handled. Before, F12 or
// Control+Shift+I opened the developer tools' window; Control+S the browser's "Save as" dialog
// for the page, Control+P its print preview over the screen, Control+U a page of the document's
// source, Shift+Escape its task manager. The program's own keys (the canvas's arrows and undo)
// and a field's editing keys (select all, cut, paste) still work.
TEST_F(NavigateurFenetre, NiLeMenuNiLesRaccourcisDuNavigateur) {
    using M = essai::Modificateurs;
    using json::Value;
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/xwininfo")) << "x11-utils absent";
    auto backend = executer(contexte, vue::WebViewBackend::attach(*navigateur));
    ASSERT_TRUE(backend) << backend.error();
    vue::PontNavigateur pont(*navigateur);
    const auto services = essai::services_essai();
    auto renderer = std::make_unique<ui::Renderer>(contexte.get_executor(), **backend);

    const auto page = [&](const std::string& script) {
        auto r = executer(contexte, vue::evaluer(*navigateur, script));
        EXPECT_TRUE(r) << r.error();
        return r ? *r : Value();
    };
    const auto tourner_jusqu_a = [&](const std::function<bool()>& condition) {
        auto garde = asio::make_work_guard(contexte);
        return essai::attendre_que(condition, essai::limite_par_defaut, [&] {
            contexte.restart();
            contexte.run_for(10ms);
        });
    };
    const auto attendre_la_page = [&](const std::string& script) {
        return tourner_jusqu_a([&] { return page(script) == Value(true); });
    };
    const auto saisie = [&](const char* methode, Value p) {
        auto r = executer(contexte, navigateur->appeler(methode, std::move(p)));
        EXPECT_TRUE(r) << methode << " " << r.error().texte;
    };
    const auto touche = [&](std::string_view cle, M m = {}) {
        for (auto& e : essai::evenements_touche(cle, m))
            saisie("Input.dispatchKeyEvent", std::move(e));
    };
    const auto cliquer_sur = [&](const std::string& selecteur) {
        const auto centre =
            page("const e = document.querySelector(" + json::write_compact(Value(selecteur)) +
                 "); e.scrollIntoView({block: 'center'}); const r = "
                 "e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + "
                 "r.height / 2];");
        ASSERT_TRUE(centre.is_array()) << selecteur;
        const double x = centre[0].get<double>();
        const double y = centre[1].get<double>();
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"})
            saisie("Input.dispatchMouseEvent",
                   essai::evenement_souris(type, x, y,
                                           std::string_view(type) == "mouseMoved"
                                               ? essai::BoutonSouris::Aucun
                                               : essai::BoutonSouris::Gauche));
    };
    // A button of the row of that name in the library.
    const auto bouton_de_la_ligne = [&](const std::string& nom, const std::string& bouton) {
        return attendre_la_page(
            "const l = [...document.querySelectorAll('li')].find(e => e.textContent.startsWith(" +
            json::write_compact(Value(nom)) +
            ")); const b = l && [...l.querySelectorAll('button')].find(b => b.textContent === " +
            json::write_compact(Value(bouton)) +
            "); if (!b) return false; b.click(); return true;");
    };
    // The pages the browser shows, and its windows on the display, that a viewer would see.
    const auto cibles = [&] {
        auto r = executer(contexte, navigateur->appeler("Target.getTargets"));
        EXPECT_TRUE(r) << r.error().texte;
        std::vector<std::string> v;
        if (r)
            for (const auto& c : (*r)["targetInfos"])
                v.push_back(c.value("type", "") + " " + c.value("url", ""));
        std::ranges::sort(v);
        return v;
    };
    // The windows shown on the display, each as its id and its name.
    const auto fenetres = [&] {
        const auto sortie =
            essai::executer_programme(
                domicile.racine(), "/bin/sh",
                {"-c",
                 "for w in $(xwininfo -root -children | sed -n 's/^ *\\(0x[0-9a-f]*\\) .*/\\1/p'); "
                 "do xwininfo -id $w | grep -q IsViewable && xwininfo -id $w | sed -n "
                 "'s/^xwininfo: Window id: //p'; done"},
                std::vector<std::string>{"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                         "DISPLAY=" + affichage->nom()})
                .sortie;
        std::map<std::string, std::string> f;
        std::istringstream flux(sortie);
        for (std::string l; std::getline(flux, l);)
            f[l.substr(0, l.find(' '))] = l.substr(l.find(' ') + 1);
        return f;
    };
    // The windows of `apres` that `avant` did not have.
    const auto nouvelles = [](const std::map<std::string, std::string>& avant,
                              const std::map<std::string, std::string>& apres) {
        std::vector<std::string> n;
        for (const auto& [id, nom] : apres)
            if (!avant.contains(id))
                n.push_back(nom);
        return n;
    };

    // A small screen's window: 1,024 × 768.
    auto toutes = executer(contexte, navigateur->appeler("Target.getTargets"));
    ASSERT_TRUE(toutes) << toutes.error().texte;
    std::string cible;
    for (const auto& c : (*toutes)["targetInfos"])
        if (c["type"] == "page")
            cible = c["targetId"];
    auto fenetre = executer(
        contexte, navigateur->appeler("Browser.getWindowForTarget", {{"targetId", cible}}));
    ASSERT_TRUE(fenetre) << fenetre.error().texte;
    ASSERT_TRUE(
        executer(contexte, navigateur->appeler("Browser.setWindowBounds",
                                               {{"windowId", (*fenetre)["windowId"]},
                                                {"bounds", {{"width", 1024}, {"height", 768}}}})));

    renderer->mount(ui::component(essai::AvecServices,
                                  essai::ProprietesAvecServices{&services, Racine, &pont}));
    constexpr const char* atelier = "Modèle d'atelier";
    ASSERT_TRUE(attendre_la_page("return [...document.querySelectorAll('li')].some(e => "
                                 "e.textContent.startsWith(" +
                                 json::write_compact(Value(atelier)) + "));"));
    // What the page did with each event, once the program's listeners had it.
    page(R"(
window.vus = [];
addEventListener('contextmenu', (e) => vus.push(['menu', e.defaultPrevented]));
addEventListener('keydown', (e) => vus.push([e.key, e.defaultPrevented]));
return null;)");
    const auto vus = [&] { return page("const v = vus; window.vus = []; return v;"); };
    const auto cibles_avant = cibles();
    const auto fenetres_avant = fenetres();
    ASSERT_EQ(fenetres_avant.size(), 1U);

    // The browser's keys, Meta in place of Control too: each handled by the page, none left to
    // the browser.
    const std::vector<std::pair<std::string, M>> raccourcis = {
        {"s", {.ctrl = true}},
        {"p", {.ctrl = true}},
        {"u", {.ctrl = true}},
        {"o", {.ctrl = true}},
        {"n", {.ctrl = true}},
        {"t", {.ctrl = true}},
        {"N", {.ctrl = true, .shift = true}},
        {"h", {.ctrl = true}},
        {"j", {.ctrl = true}},
        {"f", {.ctrl = true}},
        {"F3", {}},
        {"g", {.ctrl = true}},
        {"G", {.ctrl = true, .shift = true}},
        {"d", {.ctrl = true}},
        {"O", {.ctrl = true, .shift = true}},
        {"B", {.ctrl = true, .shift = true}},
        {"Delete", {.ctrl = true, .shift = true}},
        {"Escape", {.shift = true}},
        {"F1", {}},
        {"F7", {}},
        {"f", {.alt = true}},
        {"e", {.alt = true}},
        {"s", {.meta = true}},
        {"p", {.meta = true}},
        {"u", {.meta = true}},
        {"F12", {}},
        {"I", {.ctrl = true, .shift = true}},
        {"J", {.ctrl = true, .shift = true}},
        {"C", {.ctrl = true, .shift = true}},
    };
    const auto raccourcis_sans_effet = [&](const char* ecran) {
        SCOPED_TRACE(ecran);
        for (const auto& [cle, m] : raccourcis)
            touche(cle, m);
        Value attendus = Value::array();
        for (const auto& [cle, m] : raccourcis)
            attendus.push_back(Value::array({cle, true}));
        EXPECT_EQ(vus(), attendus);
        // A page the browser opened for a key is among its targets by the time it answers this,
        // and a dialog on the display by then.
        EXPECT_EQ(cibles(), cibles_avant);
        EXPECT_EQ(navigateur->pages_fermees(), 0U);
        EXPECT_EQ(nouvelles(fenetres_avant, fenetres()), std::vector<std::string>());
    };

    // The library; with the right button and the menu key, as before.
    raccourcis_sans_effet("bibliothèque");
    touche("ContextMenu");
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
        const bool bouton = std::string_view(type) != "mouseMoved";
        saisie("Input.dispatchMouseEvent",
               {{"type", type},
                {"x", 200},
                {"y", 200},
                {"button", bouton ? "right" : "none"},
                {"buttons", std::string_view(type) == "mousePressed" ? 2 : 0},
                {"clickCount", bouton ? 1 : 0},
                {"pointerType", "mouse"}});
    }
    EXPECT_EQ(vus(), Value::array({Value::array({"ContextMenu", false}),
                                   Value::array({"menu", true}), Value::array({"menu", true})}));

    // The print screen, printing the row's piece.
    ASSERT_TRUE(bouton_de_la_ligne(atelier, "PDF"));
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector('.morvelin-impression');"));
    raccourcis_sans_effet("impression");
    ASSERT_TRUE(attendre_la_page(
        "return [...document.querySelectorAll('p')].some(p => p.textContent.startsWith('PDF "
        "enregistré'));"))
        << page("return document.body.innerText;");
    ASSERT_TRUE(attendre_la_page("const b = [...document.querySelectorAll('button')].find(b => "
                                 "b.textContent === '← Bibliothèque'); b?.click(); return !!b;"));

    // The designer: its own keys on the canvas and a field's editing keys work, the browser's
    // do nothing.
    ASSERT_TRUE(bouton_de_la_ligne(atelier, "Ouvrir"));
    const std::string titre = "[data-element-id=\"titre-atelier\"]";
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector(" +
                                 json::write_compact(Value(titre)) + ");"));
    // Its place on the sheet, in percent of the sheet's width.
    const auto position = [&] {
        return page("return document.querySelector(" + json::write_compact(Value(titre)) +
                    ").style.left;");
    };
    cliquer_sur(titre);
    const std::string prefixe = "[data-testid=\"champ-prefix\"]";
    ASSERT_TRUE(attendre_la_page("return document.querySelector(" +
                                 json::write_compact(Value(prefixe)) + ")?.value === 'Facture';"));
    const auto x = position();
    touche("ArrowRight");
    ASSERT_TRUE(tourner_jusqu_a([&] { return position() != x; }));
    const auto x_decale = position();
    touche("z", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return position() == x; }));
    touche("y", {.ctrl = true});
    ASSERT_TRUE(tourner_jusqu_a([&] { return position() == x_decale; }));
    // The undo let the element go: chosen again, its panel shows.
    cliquer_sur(titre);
    ASSERT_TRUE(attendre_la_page("return !!document.querySelector(" +
                                 json::write_compact(Value(prefixe)) + ");"));
    cliquer_sur(prefixe);
    const auto champ = [&] {
        return page("const c = document.querySelector(" + json::write_compact(Value(prefixe)) +
                    "); return [c.value, c.selectionStart, c.selectionEnd, "
                    "document.activeElement === c];");
    };
    touche("a", {.ctrl = true});
    EXPECT_EQ(champ(), Value::array({"Facture", 0, 7, true}));
    touche("x", {.ctrl = true});
    EXPECT_EQ(champ(), Value::array({"", 0, 0, true}));
    touche("v", {.ctrl = true});
    EXPECT_EQ(champ(), Value::array({"Facture", 7, 7, true}));
    EXPECT_EQ(vus(), Value::array({Value::array({"ArrowRight", true}), Value::array({"z", true}),
                                   Value::array({"y", true}), Value::array({"a", false}),
                                   Value::array({"x", false}), Value::array({"v", false})}));
    raccourcis_sans_effet("établi, dans un champ");
    cliquer_sur(titre);
    raccourcis_sans_effet("établi, sur la toile");
    touche("Delete");
    EXPECT_TRUE(attendre_la_page("return !document.querySelector(" +
                                 json::write_compact(Value(titre)) + ");"));

    // The print's and the screens' tasks go before the page does.
    renderer.reset();
    contexte.restart();
    contexte.run_for(50ms);
}

// A synchronous DevTools client straight over the transport, for the browser's own pages.
class ClientBrut {
public:
    explicit ClientBrut(vue::Transport& transport) : transport_(transport) {
        transport_.demarrer(vue::Recepteur{
            .message =
                [this](std::string m) {
                    std::lock_guard verrou(mutex_);
                    recus_.push_back(std::move(m));
                    signal_.notify_all();
                },
            .fin = [] {},
        });
    }

    json::Value appeler(const std::string& methode, json::Value parametres,
                        const std::string& session = {}) {
        const int id = ++dernier_;
        json::Value m = {{"id", id}, {"method", methode}, {"params", std::move(parametres)}};
        if (!session.empty())
            m["sessionId"] = session;
        transport_.envoyer(json::write_compact(m));
        std::unique_lock verrou(mutex_);
        // Only ends a test that would hang: a loaded machine's browser may take long to answer.
        const auto fin = std::chrono::steady_clock::now() + essai::limite_par_defaut;
        for (;;) {
            // Calls go one at a time: what is not this answer is an event, of no use here.
            while (!recus_.empty()) {
                auto r = json::parse(recus_.front());
                recus_.pop_front();
                if (r && r->contains("id") && (*r)["id"] == id)
                    return r->contains("result") ? (*r)["result"] : *r;
            }
            if (!signal_.wait_until(verrou, fin, [&] { return !recus_.empty(); }))
                return json::Value();
        }
    }

private:
    vue::Transport& transport_;
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::string> recus_;
    int dernier_ = 0;
};

// Nothing of the browser's own interface in the app window: the offers a fresh profile makes
// (translating the French screens, saving a password, showing notifications) are off in the
// preferences that the browser holds, as its own page of preferences shows them; so is the
// preloading that would open connections the page never asked for. The translate
// bubble used to come over the page despite --disable-features=Translate.
TEST(ProfilChromium, LesOffresDuNavigateurSontCoupeesDansSesPreferences) {
    DomicileTemporaire domicile;
    vue::Chromium chromium(vue::OptionsChromium{.affichage = vue::Affichage::SansTete});
    auto transport = chromium.lancer();
    ASSERT_TRUE(transport) << transport.error();
    ClientBrut client(**transport);
    // A browser still starting may answer with an error, or not yet at all on a loaded machine:
    // the test needs the tab, so it asks until it has one.
    json::Value cible;
    EXPECT_TRUE(essai::attendre_que([&] {
        cible = client.appeler("Target.createTarget", {{"url", "chrome://prefs-internals"}});
        return cible.is_object() && cible.contains("targetId");
    }));
    ASSERT_TRUE(cible.is_object() && cible.contains("targetId")) << cible.dump();
    const auto attache = client.appeler("Target.attachToTarget",
                                        {{"targetId", cible["targetId"]}, {"flatten", true}});
    ASSERT_TRUE(attache.contains("sessionId")) << attache.dump();
    const std::string session = attache["sessionId"];
    const std::string script = R"((() => {
  const pre = document.querySelector('pre');
  if (document.readyState !== 'complete' || !pre) return null;
  const d = JSON.parse(pre.textContent);
  const v = (chemin) => chemin.split('.').reduce((x, k) => x?.[k], d)?.value;
  return [v('translate.enabled'), v('credentials_enable_service'),
          v('profile.default_content_setting_values.notifications'),
          v('net.network_prediction_options')];
})())";
    json::Value prefs;
    EXPECT_TRUE(essai::attendre_que([&] {
        const auto r = client.appeler("Runtime.evaluate",
                                      {{"expression", script}, {"returnByValue", true}}, session);
        prefs = r.contains("result") ? r["result"].value("value", json::Value()) : json::Value();
        return !prefs.is_null() && !prefs.empty();
    }));
    EXPECT_EQ(prefs, json::parse("[false,false,2,2]").value());
    (*transport)->fermer();
    chromium.arreter();
}

// The program's own process: the browser never outlives it, and its death ends the program.
#ifdef ORMELIS_BINARY
class ProgrammeReel : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // The debug log says when the window is open.
        std::vector<std::string> environnement{"ORMELIS_LOG=debug"};
        for (char** e = environ; *e != nullptr; ++e)
            if (!std::string_view(*e).starts_with("ORMELIS_LOG="))
                environnement.emplace_back(*e);
        programme.emplace(domicile.racine(), ORMELIS_BINARY, std::vector<std::string>{},
                          environnement);
        // The browser is up once Debian's launcher script has become Chromium and Chromium has
        // started its own helpers.
        const auto chromium_parmi = [](const std::vector<pid_t>& pids) -> std::optional<pid_t> {
            for (pid_t p : pids)
                if (essai::executable(p) == "chromium")
                    return p;
            return std::nullopt;
        };
        ASSERT_TRUE(essai::attendre_que([&] {
            chromium = chromium_parmi(essai::enfants_de(programme->pid()));
            return chromium && chromium_parmi(essai::enfants_de(*chromium));
        }));
    }

    DomicileTemporaire domicile;
    std::optional<essai::Programme> programme;
    std::optional<pid_t> chromium;
};

TEST_F(ProgrammeReel, LeNavigateurMeurtAvecLeProgrammeTue) {
    (void)programme->arreter(SIGKILL);
    EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(*chromium); }));
}

// The browser keeps its own temporary files (the sockets of its single-instance check) in the
// run's folder, not beside it: a browser that has to be killed, as on a loaded machine where it
// is slow to quit, used to leave an org.chromium.Chromium.XXXXXX folder in the temporary folder
// for good. Killed with the program here, it leaves nothing but the run's folder.
TEST_F(ProgrammeReel, LeNavigateurGardeSesFichiersTemporairesDansLeDossierDuRun) {
    const auto tmp = domicile.temporaires();
    auto entrees = [&] {
        std::vector<std::string> noms;
        for (const auto& e : std::filesystem::directory_iterator(tmp))
            noms.push_back(e.path().filename().string());
        return noms;
    };
    const auto pendant = entrees();
    ASSERT_EQ(pendant.size(), 1u);
    EXPECT_TRUE(pendant[0].starts_with("ormelis-chromium-")) << pendant[0];
    const auto navigateur = essai::vus(essai::descendants(*chromium));
    (void)programme->arreter(SIGKILL);
    for (const auto& p : navigateur)
        EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); })) << p.pid;
    EXPECT_EQ(entrees(), pendant);
}

// Once the window is open, a browser that dies is no closed window: the program says how it
// ended in one line and ends with a non-zero code. It used to end with 0, as if the user had
// closed the window. (One that goes while the window opens fails the opening: OuvertureSansFin;
// a closed window, its page gone first, ends with 0: FenetreFactice.)
TEST_F(ProgrammeReel, LaMortDuNavigateurFenetreOuverteEstUnEchec) {
    ASSERT_TRUE(essai::attendre_que([&] {
        return programme->erreur().find("[fenetre] ouverte") != std::string::npos;
    })) << programme->erreur();
    ::kill(*chromium, SIGSEGV);
    const auto fin = programme->attendre(essai::limite_par_defaut);
    EXPECT_EQ(fin.code, demarrage::code_echec_navigateur) << fin.erreur;
    std::vector<std::string> lignes;
    std::istringstream flux(fin.erreur);
    for (std::string l; std::getline(flux, l);)
        if (l.starts_with("[ormelis]"))
            lignes.push_back(l);
    EXPECT_EQ(lignes,
              std::vector<std::string>{"[ormelis] le navigateur s'est arrêté (signal SIGSEGV)"})
        << fin.erreur;
}

// SIGTERM, SIGINT and SIGHUP end the program as a closed window does: exit code 0, no browser
// process left, and no private profile left in the temporary folder (a killed program used to
// leave its ormelis-chromium-XXXXXX folder there).
class ArretParSignal : public ProgrammeReel, public ::testing::WithParamInterface<int> {};

TEST_P(ArretParSignal, FermeCommeLaFenetre) {
    const auto navigateur = essai::vus(essai::descendants(*chromium));
    const auto fin = programme->arreter(GetParam());
    EXPECT_EQ(fin.code, 0) << fin.erreur;
    for (const auto& p : navigateur)
        EXPECT_TRUE(essai::attendre_que([&] { return essai::disparu(p); }))
            << p.pid << " " << essai::executable(p.pid);
    for (const auto& e : std::filesystem::directory_iterator(domicile.temporaires()))
        EXPECT_FALSE(e.path().filename().string().starts_with("ormelis-chromium-")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Signaux, ArretParSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(sigabbrev_np(i.param));
                         });

#endif

} // namespace
