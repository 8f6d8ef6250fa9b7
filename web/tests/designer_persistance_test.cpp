// Local drafts: their ids and keys, their text, their files, and when the workbench writes them.

#include "designer/persistance.hpp"
#include "essai_designer.hpp"
#include "essai_domicile.hpp"
#include "essai_foyer.hpp"
#include "plateforme/dossier_donnees.hpp"
#include "systeme/fichier.hpp"

#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;
using essai::modele_de;
using namespace std::chrono_literals;

TEST(BrouillonTest, IdentifiantsEtCles) {
    const json::Extra avec = {{"id", "mdl-1"}};
    const json::Extra vide = {{"id", ""}};
    const json::Extra nombre = {{"id", 12}};
    EXPECT_EQ(id_chaine(avec), "mdl-1");
    EXPECT_EQ(id_chaine(vide), std::nullopt);
    EXPECT_EQ(id_chaine(nombre), std::nullopt);
    EXPECT_EQ(id_chaine({}), std::nullopt);

    // The draft id: the opened piece's identifier for a template with an "id", whatever that
    // "id" is; the key for a template without one, or with nothing opened.
    auto modele = modele_de(R"({"key":"devis","type":"quote","pages":[],"id":"mdl-autre"})");
    auto sans_id = modele_de(R"({"key":"devis","type":"quote","pages":[],"id":""})");
    EXPECT_EQ(id_brouillon(modele, plateforme::Cible::document("DEV-1")), "DEV-1");
    EXPECT_EQ(id_brouillon(sans_id, plateforme::Cible::document("DEV-1")), "devis");
    EXPECT_EQ(id_brouillon(modele, std::nullopt), "devis");
    EXPECT_EQ(cle_brouillon("DEV-1"), "morvelin:brouillon:DEV-1");
    EXPECT_EQ(cle_brouillon("a:b c"), "morvelin:brouillon:a:b c");
}

// Repeated names, whole numbers written "10.0", raw elements kept as read, retained members of
// the template and its pages after the known ones in byte order, no "label" when absent.
TEST(BrouillonTest, TexteDeReference) {
    auto modele = modele_de(R"({"type":"quote","key":"k","zeta":[1,2.5],"id":"mdl-1",
        "themeConfig":{"primaryColor":"111111","secondaryColor":"222222","accentColor":"333333",
          "textColor":"444444","lightBgColor":"555555","fontFamily":"Barlow","baseFontSize":9,
          "pageMarginTop":10,"pageMarginBottom":10.5,"pageMarginLeft":0,"pageMarginRight":12},
        "pages":[{"title":"P","pageType":"content","enabled":true,"id":"p1","elements":[
          {"id":"t","type":"text","x":10,"y":20,"w":30,"h":4.5,"zz":1,"fontSize":9,"html":"<p>a</p>"},
          {"type":"mystere","x":1,"id":"m"}]}]})");
    EXPECT_EQ(
        texte_brouillon(modele),
        R"({"version":1,"template":{"key":"k","type":"quote","themeConfig":{"primaryColor":"111111",)"
        R"("secondaryColor":"222222","accentColor":"333333","textColor":"444444","lightBgColor":"555555",)"
        R"("fontFamily":"Barlow","baseFontSize":9.0,"pageMarginTop":10.0,"pageMarginBottom":10.5,)"
        R"("pageMarginLeft":0.0,"pageMarginRight":12.0},"pages":[{"pageType":"content","title":"P",)"
        R"("enabled":true,"elements":[{"id":"t","x":10.0,"y":20.0,"w":30.0,"h":4.5,"type":"text",)"
        R"("html":"<p>a</p>","fontSize":9.0,"fontSize":9,"html":"<p>a</p>","type":"text","zz":1},)"
        R"({"id":"m","type":"mystere","x":1}],"id":"p1"}],"id":"mdl-1","zeta":[1,2.5]}})");
}

TEST(BrouillonTest, LectureDuTexte) {
    auto modele = modele_de(R"({"key":"k","label":"L","type":"quote","id":"x","pages":[
        {"pageType":"cover","title":"C","enabled":false,"enabledForTypes":["PRDP"],"id":"p",
         "elements":[{"id":"t","type":"text","x":1,"y":2,"w":3,"h":4,"autre":{"a":null}},
                     {"type":"mystere","n":1.0},[1]]}]})");
    // Written then read: the same template, retained members included.
    EXPECT_EQ(lire_brouillon(texte_brouillon(modele)), modele);

    const std::string t = R"({"key":"k","type":"quote","pages":[]})";
    struct Cas {
        std::string texte;
        bool lu;
    };
    const Cas cas[] = {
        {R"({"version":1,"template":)" + t + "}", true},
        {R"({"template":)" + t + R"(,"version":1,"autre":[]})", true}, // extra members, any order
        {"[1," + t + "]", true},                                       // array form
        {R"({"version":1,"template":)" + t + "}  \n", true},
        {R"({"version":2,"template":)" + t + "}", false},
        {R"({"version":1.0,"template":)" + t + "}", false},
        {R"({"version":"1","template":)" + t + "}", false},
        {R"({"version":4294967297,"template":)" + t + "}", false},
        {R"({"version":1,"template":{"key":"k","type":"quote"}})", false}, // no pages
        {R"({"version":1})", false},
        {R"({"version":1,"version":1,"template":)" + t + "}", false},
        {R"({"version":1,"template":)" + t + "} x", false},
        {"[1]", false},
        {"", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(lire_brouillon(c.texte).has_value(), c.lu) << c.texte;

    // The fingerprint of the version a draft was made against: drafts from before it, and a
    // fingerprint that is not a text, still open, with none.
    struct Empreinte {
        std::string texte;
        std::optional<std::string> empreinte;
    };
    const Empreinte empreintes[] = {
        {texte_brouillon(modele_de(t), "abc"), "abc"},
        {R"({"version":1,"template":)" + t + R"(,"fingerprint":"abc"})", "abc"},
        {R"({"fingerprint":"abc","version":1,"template":)" + t + "}", "abc"},
        {R"({"version":1,"template":)" + t + "}", std::nullopt},
        {"[1," + t + "]", std::nullopt},
        {R"({"version":1,"template":)" + t + R"(,"fingerprint":3})", std::nullopt},
    };
    for (const Empreinte& e : empreintes) {
        auto lu = relire_brouillon(e.texte);
        ASSERT_TRUE(lu) << e.texte;
        EXPECT_EQ(lu->modele, modele_de(t)) << e.texte;
        EXPECT_EQ(lu->empreinte, e.empreinte) << e.texte;
    }
    EXPECT_EQ(texte_brouillon(modele_de(t), "abc"),
              R"({"version":1,"template":)" + t + R"(,"fingerprint":"abc"})");
}

class BrouillonFichierTest : public ormelis::essai::EssaiEnDomicileTemporaire {
protected:
    fs::path etat() const { return domicile.dossier_donnees() / "etat"; }

    std::vector<std::string> fichiers() const {
        std::vector<std::string> noms;
        std::error_code e;
        for (const auto& f : fs::directory_iterator(etat(), e))
            noms.push_back(f.path().filename().string());
        std::sort(noms.begin(), noms.end());
        return noms;
    }

    std::string contenu(std::string_view id) const {
        auto chemin = fichier_brouillon(id);
        if (!chemin)
            return {};
        auto texte = systeme::lire_fichier_si_present(*chemin);
        return texte && *texte ? **texte : std::string();
    }

    const kinds::TemplateEntree modele_ = modele_de(R"({"key":"k","type":"quote","pages":[]})");
};

TEST_F(BrouillonFichierTest, EcrireChargerEffacer) {
    ASSERT_TRUE(ecrire_fichier_brouillon("DEV-1", texte_brouillon(modele_)));
    EXPECT_EQ(fichiers(), std::vector<std::string>{"morvelin:brouillon:DEV-1.json"});
    EXPECT_EQ(charger_brouillon("DEV-1"), modele_);
    EXPECT_EQ(charger_brouillon("DEV-2"), std::nullopt);
    effacer_brouillon("DEV-1");
    effacer_brouillon("DEV-1"); // already gone: nothing to say
    EXPECT_TRUE(fichiers().empty());
    EXPECT_EQ(charger_brouillon("DEV-1"), std::nullopt);

    // A foreign or broken file counts as no draft.
    ASSERT_TRUE(ecrire_fichier_brouillon("DEV-1", "{\"version\":1,\"template\":"));
    EXPECT_EQ(charger_brouillon("DEV-1"), std::nullopt);
    ASSERT_TRUE(ecrire_fichier_brouillon("DEV-1", "\xFF\xFE"));
    EXPECT_EQ(charger_brouillon("DEV-1"), std::nullopt);
}

TEST_F(BrouillonFichierTest, CleTropLonguePourUnNomDeFichier) {
    const std::string long_id(300, 'x');
    const std::string autre_id = std::string(299, 'x') + "y";
    ASSERT_TRUE(ecrire_fichier_brouillon(long_id, texte_brouillon(modele_)));
    ASSERT_TRUE(ecrire_fichier_brouillon(autre_id, texte_brouillon(modele_)));
    auto noms = fichiers();
    ASSERT_EQ(noms.size(), 2u);
    for (const auto& nom : noms) {
        EXPECT_TRUE(nom.starts_with("morvelin:brouillon#")) << nom;
        EXPECT_EQ(nom.size(), std::string_view("morvelin:brouillon#.json").size() + 64) << nom;
    }
    EXPECT_EQ(charger_brouillon(long_id), modele_);
    effacer_brouillon(long_id);
    EXPECT_EQ(fichiers().size(), 1u);
    EXPECT_EQ(charger_brouillon(autre_id), modele_);

    // The longest id kept as it is and the shortest hashed one, on either side of the limit.
    const std::string garde(200 - std::string_view("morvelin:brouillon:.json").size(), 'g');
    EXPECT_EQ(fichier_brouillon(garde)->filename(), "morvelin:brouillon:" + garde + ".json");
    EXPECT_TRUE(
        fichier_brouillon(garde + "g")->filename().string().starts_with("morvelin:brouillon#"));
}

TEST_F(BrouillonFichierTest, IdentifiantQuiSortiraitDuDossier) {
    for (std::string_view id : {"../x", "a/b", "a\\b", "a\nb"}) {
        EXPECT_EQ(fichier_brouillon(id), std::nullopt) << id;
        EXPECT_FALSE(ecrire_fichier_brouillon(id, "{}")) << id;
        EXPECT_EQ(charger_brouillon(id), std::nullopt) << id;
        effacer_brouillon(id);
    }
    EXPECT_TRUE(fichiers().empty());
}

TEST_F(BrouillonFichierTest, PasDeBrouillonTantQueLeModeleEstCeluiCharge) {
    std::vector<std::string> lignes;
    GardeBrouillon garde([&](const std::string& l) { lignes.push_back(l); });
    const auto t0 = GardeBrouillon::Horloge::time_point{} + 1h;
    std::optional<kinds::TemplateEntree> modele = modele_;
    garde.retenir_chargement("DEV-1", modele_);

    garde.apres_changement(modele, "DEV-1", Glissement::Non, t0);
    EXPECT_TRUE(fichiers().empty());

    // The draft records the version it was made against.
    const std::string empreinte = empreinte_modele(modele_);
    modele->label = "modifié";
    garde.apres_changement(modele, "DEV-1", Glissement::Non, t0 + 1ms);
    EXPECT_EQ(contenu("DEV-1"), texte_brouillon(*modele, empreinte));

    // Back to the loaded version (an undo): the draft goes; the next change writes it again.
    modele = modele_;
    garde.apres_changement(modele, "DEV-1", Glissement::Non, t0 + 2ms);
    EXPECT_TRUE(fichiers().empty());
    modele->label = "modifié";
    garde.apres_changement(modele, "DEV-1", Glissement::Non, t0 + 3ms);
    EXPECT_EQ(contenu("DEV-1"), texte_brouillon(*modele, empreinte));

    // A template whose loaded version is not known is written at its first change.
    std::optional<kinds::TemplateEntree> autre = modele_de(R"({"key":"z","type":"q","pages":[]})");
    garde.apres_changement(autre, "z", Glissement::Non, t0 + 4ms);
    EXPECT_EQ(contenu("z"), texte_brouillon(*autre));
    garde.apres_changement(std::nullopt, "z", Glissement::Non, t0 + 5ms);
    EXPECT_EQ(fichiers().size(), 2u);
    EXPECT_TRUE(lignes.empty());
}

TEST_F(BrouillonFichierTest, UneEcriturePourCinqCentsMillisecondesPendantUnGlissement) {
    GardeBrouillon garde([](const std::string&) {});
    const auto t0 = GardeBrouillon::Horloge::time_point{} + 1h;
    std::optional<kinds::TemplateEntree> modele = modele_;
    auto bouger = [&](double x, std::chrono::milliseconds t, Glissement g) {
        modele->label = "x=" + std::to_string(x);
        return garde.apres_changement(modele, "k", g, t0 + t);
    };

    // The press's first move is written at once (nothing was written for a while).
    EXPECT_EQ(bouger(1, 0ms, Glissement::Oui), std::nullopt);
    const std::string premier = texte_brouillon(*modele);
    EXPECT_EQ(contenu("k"), premier);

    // Moves within the half-second are held back until then.
    EXPECT_EQ(bouger(2, 100ms, Glissement::Oui), t0 + 500ms);
    EXPECT_EQ(bouger(3, 499ms, Glissement::Oui), t0 + 500ms);
    EXPECT_TRUE(garde.retient());
    EXPECT_EQ(contenu("k"), premier);
    garde.vider(modele, "k", t0 + 500ms);
    EXPECT_FALSE(garde.retient());
    EXPECT_EQ(contenu("k"), texte_brouillon(*modele));

    // Held back again, then the release: the write goes out at once.
    EXPECT_EQ(bouger(4, 600ms, Glissement::Oui), t0 + 1000ms);
    EXPECT_EQ(bouger(5, 650ms, Glissement::Non), std::nullopt);
    EXPECT_FALSE(garde.retient());
    EXPECT_EQ(contenu("k"), texte_brouillon(*modele));

    // Emptying with nothing held back writes nothing.
    const auto avant = fs::last_write_time(*fichier_brouillon("k"));
    garde.vider(modele, "k", t0 + 2s);
    EXPECT_EQ(fs::last_write_time(*fichier_brouillon("k")), avant);
}

TEST_F(BrouillonFichierTest, CeQuiEstRetenuPartQuandLEtabliSeFerme) {
    ui::Signal<std::optional<kinds::TemplateEntree>> modele(modele_);
    const auto t0 = GardeBrouillon::Horloge::now();
    auto changer = [&](SuiviBrouillons& suivi, const char* label, std::chrono::milliseconds t) {
        modele.update([&](auto& m) { m->label = label; });
        return suivi.garde.apres_changement(modele.peek(), "k", Glissement::Oui, t0 + t);
    };
    {
        auto suivi = std::make_shared<SuiviBrouillons>(modele, GardeBrouillon({}, 1h));
        EXPECT_EQ(changer(*suivi, "a", 0ms), std::nullopt);
        EXPECT_TRUE(changer(*suivi, "b", 10ms).has_value());
        EXPECT_EQ(lire_brouillon(contenu("k"))->label, "a");
    }
    // The workbench's last owner let it go: the move held back is on disk.
    EXPECT_EQ(lire_brouillon(contenu("k"))->label, "b");
}

TEST_F(BrouillonFichierTest, LeBrouillonDitSurQuelleVersionIlAEteFait) {
    const auto t0 = GardeBrouillon::Horloge::time_point{} + 1h;
    auto avec_label = [&](std::string label) {
        auto m = modele_;
        m.label = std::move(label);
        return m;
    };
    std::optional<kinds::TemplateEntree> modele = avec_label("mien");

    GardeBrouillon garde([](const std::string&) {});
    garde.retenir_chargement("DEV-1", modele_);
    garde.apres_changement(modele, "DEV-1", Glissement::Non, t0);
    EXPECT_EQ(charger_brouillon_lu("DEV-1")->empreinte, empreinte_modele(modele_));
    EXPECT_EQ(garde.avis(), AvisBrouillon{});

    // Reopened over a household version saved since from elsewhere: the gap is told, and the
    // draft written from it still says what it was made against.
    GardeBrouillon rouvert([](const std::string&) {});
    rouvert.retenir_chargement("DEV-1", avec_label("ailleurs"));
    rouvert.reprendre("DEV-1", charger_brouillon_lu("DEV-1")->empreinte);
    EXPECT_TRUE(rouvert.avis().ecart);
    modele = avec_label("mien encore");
    rouvert.apres_changement(modele, "DEV-1", Glissement::Non, t0 + 1s);
    EXPECT_EQ(charger_brouillon_lu("DEV-1")->empreinte, empreinte_modele(modele_));
    EXPECT_TRUE(rouvert.avis().ecart);
    // Back to what the household holds: the draft goes, and the gap with it.
    modele = avec_label("ailleurs");
    rouvert.apres_changement(modele, "DEV-1", Glissement::Non, t0 + 2s);
    EXPECT_FALSE(charger_brouillon("DEV-1"));
    EXPECT_FALSE(rouvert.avis().ecart);

    // The same version reopened, and a draft from before the fingerprints: nothing to tell.
    GardeBrouillon meme([](const std::string&) {});
    meme.retenir_chargement("DEV-1", modele_);
    meme.reprendre("DEV-1", empreinte_modele(modele_));
    EXPECT_FALSE(meme.avis().ecart);
    meme.reprendre("DEV-1", std::nullopt);
    EXPECT_FALSE(meme.avis().ecart);
}

// The draft of a catalogue template is its key's, even when the template carries an "id" and a
// piece is open; the opened piece's is its identifier's.
TEST_F(BrouillonFichierTest, UnModeleDuCatalogueGardeSaCle) {
    auto avec_label = [](kinds::TemplateEntree m, std::string label) {
        m.label = std::move(label);
        return m;
    };
    const auto catalogue =
        modele_de(R"({"key":"devis-simple","type":"quote","pages":[],"id":"mdl-x"})");
    const auto piece = modele_de(R"({"key":"devis","type":"quote","pages":[],"id":"mdl-y"})");
    ASSERT_TRUE(ecrire_fichier_brouillon(
        "devis-simple", texte_brouillon(avec_label(catalogue, "brouillon du catalogue"))));
    ASSERT_TRUE(ecrire_fichier_brouillon(
        "DEV-1", texte_brouillon(avec_label(piece, "brouillon de la pièce"))));

    ui::Signal<std::optional<kinds::TemplateEntree>> modele{std::nullopt};
    SuiviBrouillons suivi(modele);
    suivi.cible = plateforme::Cible::document("DEV-1");
    modele.set(suivi.ouvrir(catalogue, Origine::Catalogue));
    EXPECT_EQ(modele.peek()->label, "brouillon du catalogue");
    EXPECT_EQ(suivi.id_courant(), "devis-simple");
    modele.set(suivi.ouvrir(piece, Origine::Piece));
    EXPECT_EQ(modele.peek()->label, "brouillon de la pièce");
    EXPECT_EQ(suivi.id_courant(), "DEV-1");
}

TEST_F(BrouillonFichierTest, EchecDEcritureSignaleUneFois) {
    std::vector<std::string> lignes;
    GardeBrouillon garde([&](const std::string& l) { lignes.push_back(l); });
    const auto t0 = GardeBrouillon::Horloge::time_point{} + 1h;
    std::optional<kinds::TemplateEntree> modele = modele_;
    // A file where the folder should be: works as root too.
    fs::create_directories(etat().parent_path());
    ASSERT_TRUE(systeme::remplacer_fichier(etat(), "pas un dossier"));

    for (int i = 0; i < 3; ++i) {
        modele->label = std::to_string(i);
        garde.apres_changement(modele, "k", Glissement::Non, t0 + i * 1s);
    }
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_TRUE(lignes[0].starts_with("[etabli] Brouillon non enregistré : ")) << lignes[0];
    EXPECT_NE(lignes[0].find("mkdir"), std::string::npos) << lignes[0];

    // Once a write succeeds, the next failure is reported again.
    fs::remove(etat());
    modele->label = "ok";
    garde.apres_changement(modele, "k", Glissement::Non, t0 + 5s);
    EXPECT_EQ(contenu("k"), texte_brouillon(*modele));
    fs::remove_all(etat());
    ASSERT_TRUE(systeme::remplacer_fichier(etat(), "pas un dossier"));
    modele->label = "encore";
    garde.apres_changement(modele, "k", Glissement::Non, t0 + 6s);
    EXPECT_EQ(lignes.size(), 2u);
    ASSERT_TRUE(garde.avis().echec);
    EXPECT_TRUE(garde.avis().echec->starts_with(prefixe_echec_ecriture)) << *garde.avis().echec;
}

// A draft that cannot be deleted stays older than what the user has: said, and kept said until a
// later write or delete goes through.
TEST_F(BrouillonFichierTest, EchecDEffacementSignale) {
    std::vector<std::string> lignes;
    GardeBrouillon garde([&](const std::string& l) { lignes.push_back(l); });
    const auto t0 = GardeBrouillon::Horloge::time_point{} + 1h;
    garde.retenir_chargement("k", modele_);
    // A folder with something in it where the draft is: no one can unlink it, root included.
    fs::create_directories(*fichier_brouillon("k") / "dedans");
    std::optional<kinds::TemplateEntree> modele = modele_;
    garde.apres_changement(modele, "k", Glissement::Non, t0);
    ASSERT_TRUE(garde.avis().echec);
    EXPECT_TRUE(garde.avis().echec->starts_with(prefixe_echec_effacement)) << *garde.avis().echec;
    EXPECT_NE(garde.avis().echec->find("unlink"), std::string::npos) << *garde.avis().echec;
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0], "[etabli] " + *garde.avis().echec);

    fs::remove_all(*fichier_brouillon("k"));
    modele->label = "modifié";
    garde.apres_changement(modele, "k", Glissement::Non, t0 + 1s);
    EXPECT_EQ(garde.avis(), AvisBrouillon{});
}

} // namespace
} // namespace ormelis::designer
