// Local drafts: their ids and files, their text, and when the workbench's tracker writes them.

#include "designer/brouillons.hpp"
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
using plateforme::Cible;
using Modele = std::optional<kinds::TemplateEntree>;
using namespace std::chrono_literals;

kinds::TemplateEntree avec_label(kinds::TemplateEntree modele, std::string label) {
    modele.label = std::move(label);
    return modele;
}

TEST(BrouillonTest, IdentifiantDuModele) {
    const json::Extra avec = {{"id", "mdl-1"}};
    const json::Extra vide = {{"id", ""}};
    const json::Extra nombre = {{"id", 12}};
    EXPECT_EQ(id_chaine(avec), "mdl-1");
    EXPECT_EQ(id_chaine(vide), std::nullopt);
    EXPECT_EQ(id_chaine(nombre), std::nullopt);
    EXPECT_EQ(id_chaine({}), std::nullopt);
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
        Brouillon{.modele = modele}.texte(),
        R"({"version":1,"template":{"key":"k","type":"quote","themeConfig":{"primaryColor":"111111",)"
        R"("secondaryColor":"222222","accentColor":"333333","textColor":"444444","lightBgColor":"555555",)"
        R"("fontFamily":"Barlow","baseFontSize":9.0,"pageMarginTop":10.0,"pageMarginBottom":10.5,)"
        R"("pageMarginLeft":0.0,"pageMarginRight":12.0},"pages":[{"pageType":"content","title":"P",)"
        R"("enabled":true,"elements":[{"id":"t","x":10.0,"y":20.0,"w":30.0,"h":4.5,"type":"text",)"
        R"("html":"<p>a</p>","fontSize":9.0,"fontSize":9,"html":"<p>a</p>","type":"text","zz":1},)"
        R"({"id":"m","type":"mystere","x":1}],"id":"p1"}],"id":"mdl-1","zeta":[1,2.5]}})");
}

// The fingerprint is of the version, not of the bytes it came in: what a household may change
// in serving back what it stored (layout, member order, whole numbers, escapes, an element's
// members written twice) leaves it alone; any change of content gives another.
TEST(BrouillonTest, EmpreinteDeLaVersionPasDesOctets) {
    const std::string version = R"({"key":"k","type":"quote","id":"mdl-1","pages":[
        {"pageType":"content","title":"Détail","enabled":true,"id":"p1","elements":[
          {"id":"t","type":"text","x":12.5,"y":20,"w":30,"h":4,"fontSize":9,"zz":{"b":1,"a":[2.5]}},
          {"type":"mystere","id":"m","n":3}]}]})";
    const std::string empreinte = Brouillon::empreinte_de(modele_de(version));
    struct Cas {
        std::string texte;
        bool meme;
    };
    const auto remplace = [&](std::string_view avant, std::string_view apres) {
        std::string t = version;
        const auto i = t.find(avant);
        EXPECT_NE(i, std::string::npos) << avant;
        return i == std::string::npos ? t : t.replace(i, avant.size(), apres);
    };
    const Cas cas[] = {
        // The same version served otherwise.
        {R"({"pages":[{"elements":[{"zz":{"a":[2.5],"b":1},"y":20.0,"x":12.5,"w":30.0,
           "type":"text","id":"t","h":4.0,"fontSize":9.0},{"n":3.0,"id":"m","type":"mystere"}],
           "title":"D\u00e9tail","pageType":"content","id":"p1","enabled":true}],
           "type":"quote","key":"k","id":"mdl-1"})",
         true},
        {remplace(R"("y":20)", R"("y":2e1)"), true},
        {remplace(R"("fontSize":9)", R"("fontSize":9,"fontSize":9.0)"), true},
        {json::to_text(modele_de(version), json::Layout::Compact), true},
        {json::to_text(modele_de(version), json::Layout::Indented), true},
        // Another version.
        {remplace(R"("x":12.5)", R"("x":12.25)"), false},
        {remplace(R"("fontSize":9)", R"("fontSize":9.5)"), false},
        {remplace(R"("b":1)", R"("b":true)"), false},
        {remplace(R"("b":1)", R"("b":"1")"), false},
        {remplace(R"("n":3)", R"("n":3.5)"), false},
        {remplace(R"("title":"Détail")", R"("title":"Details")"), false},
        {remplace(R"("id":"mdl-1")", R"("id":"mdl-1","updatedAt":"2025-06-01T10:00:00Z")"), false},
        {remplace(R"("enabled":true)", R"("enabled":false)"), false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Brouillon::empreinte_de(modele_de(c.texte)) == empreinte, c.meme) << c.texte;
    // The elements' order is part of the version.
    auto inverse = modele_de(version);
    std::swap(inverse.pages[0].elements[0], inverse.pages[0].elements[1]);
    EXPECT_NE(Brouillon::empreinte_de(inverse), empreinte);
}

TEST(BrouillonTest, LectureDuTexte) {
    auto modele = modele_de(R"({"key":"k","label":"L","type":"quote","id":"x","pages":[
        {"pageType":"cover","title":"C","enabled":false,"enabledForTypes":["PRDP"],"id":"p",
         "elements":[{"id":"t","type":"text","x":1,"y":2,"w":3,"h":4,"autre":{"a":null}},
                     {"type":"mystere","n":1.0},[1]]}]})");
    // Written then read: the same template, retained members included.
    auto relu = Brouillon::lire(Brouillon{.modele = modele}.texte());
    ASSERT_TRUE(relu);
    EXPECT_EQ(relu->modele, modele);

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
        EXPECT_EQ(Brouillon::lire(c.texte).has_value(), c.lu) << c.texte;

    // The fingerprint of the version a draft was made against: drafts from before it, and a
    // fingerprint that is not a text, still open, with none.
    struct Empreinte {
        std::string texte;
        std::optional<std::string> empreinte;
    };
    const Empreinte empreintes[] = {
        {Brouillon{.modele = modele_de(t), .empreinte = "abc"}.texte(), "abc"},
        {R"({"version":1,"template":)" + t + R"(,"fingerprint":"abc"})", "abc"},
        {R"({"fingerprint":"abc","version":1,"template":)" + t + "}", "abc"},
        {R"({"version":1,"template":)" + t + "}", std::nullopt},
        {"[1," + t + "]", std::nullopt},
        {R"({"version":1,"template":)" + t + R"(,"fingerprint":3})", std::nullopt},
    };
    for (const Empreinte& e : empreintes) {
        auto lu = Brouillon::lire(e.texte);
        ASSERT_TRUE(lu) << e.texte;
        EXPECT_EQ(lu->modele, modele_de(t)) << e.texte;
        EXPECT_EQ(lu->empreinte, e.empreinte) << e.texte;
    }
    EXPECT_EQ((Brouillon{.modele = modele_de(t), .empreinte = "abc"}.texte()),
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

    // A tracker of the template in `modele_en_memoire`, on the test's clock, its lines kept.
    std::unique_ptr<SuiviBrouillons> suivi(std::chrono::milliseconds cadence = 500ms) {
        return std::make_unique<SuiviBrouillons>(
            modele_en_memoire, avis,
            ReglagesBrouillons{.journal = [this](const std::string& l) { lignes.push_back(l); },
                               .cadence = cadence,
                               .horloge = [this] { return maintenant; }});
    }

    // The template in memory becomes `modele` at `t`, and its tracker follows.
    auto changer(SuiviBrouillons& s, Modele modele, std::chrono::milliseconds t,
                 EnGlissement glissement = EnGlissement::Non) {
        modele_en_memoire.set(std::move(modele));
        maintenant = t0 + t;
        return s.apres_changement(glissement);
    }

    const kinds::TemplateEntree modele_ = modele_de(R"({"key":"k","type":"quote","pages":[]})");
    // A household piece: its "id" makes the opened piece's identifier name its draft.
    const kinds::TemplateEntree piece_ =
        modele_de(R"({"key":"k","type":"quote","pages":[],"id":"mdl-1"})");

    const SuiviBrouillons::Horloge::time_point t0 = SuiviBrouillons::Horloge::time_point{} + 1h;
    SuiviBrouillons::Horloge::time_point maintenant = t0;
    ui::Signal<Modele> modele_en_memoire{Modele{}};
    ui::Signal<AvisBrouillon> avis{AvisBrouillon{}};
    std::vector<std::string> lignes;
};

// The draft id: the opened piece's identifier for a template with an "id", whatever that "id"
// is; the key for a template without one, or from the catalogue.
TEST_F(BrouillonFichierTest, IdentifiantsEtFichiers) {
    struct Cas {
        std::string modele;
        std::optional<Cible> piece; // none: from the catalogue
        std::string id;
    };
    const Cas cas[] = {
        {R"({"key":"devis","type":"quote","pages":[],"id":"mdl-autre"})", Cible::document("DEV-1"),
         "DEV-1"},
        {R"({"key":"devis","type":"quote","pages":[],"id":""})", Cible::document("DEV-1"), "devis"},
        {R"({"key":"devis","type":"quote","pages":[],"id":12})", Cible::document("DEV-1"), "devis"},
        {R"({"key":"devis","type":"quote","pages":[]})", Cible::modele("mdl-1"), "devis"},
        {R"({"key":"devis","type":"quote","pages":[],"id":"mdl-autre"})", std::nullopt, "devis"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.modele);
        auto s = suivi();
        const auto version = modele_de(c.modele);
        modele_en_memoire.set(c.piece ? s->ouvrir_piece(version, *c.piece)
                                      : s->ouvrir_catalogue(version));
        EXPECT_EQ(s->id_brouillon(*modele_en_memoire.peek()), c.id);
    }
    // The file: "morvelin:brouillon:" and the id, unchanged.
    EXPECT_EQ(fichier_brouillon("DEV-1")->filename(), "morvelin:brouillon:DEV-1.json");
    EXPECT_EQ(fichier_brouillon("a:b c")->filename(), "morvelin:brouillon:a:b c.json");
}

TEST_F(BrouillonFichierTest, EcrireChargerEffacer) {
    auto s = suivi();
    modele_en_memoire.set(s->ouvrir_piece(piece_, Cible::document("DEV-1")));
    const auto modifie = avec_label(piece_, "modifié");
    changer(*s, modifie, 1ms);
    EXPECT_EQ(fichiers(), std::vector<std::string>{"morvelin:brouillon:DEV-1.json"});
    ASSERT_TRUE(charger_brouillon("DEV-1"));
    EXPECT_EQ(charger_brouillon("DEV-1")->modele, modifie);
    EXPECT_EQ(charger_brouillon("DEV-2"), std::nullopt);
    changer(*s, piece_, 2ms);
    changer(*s, piece_, 3ms); // already gone: nothing to say
    EXPECT_TRUE(fichiers().empty());
    EXPECT_EQ(charger_brouillon("DEV-1"), std::nullopt);
    EXPECT_EQ(avis.peek(), AvisBrouillon{});
    EXPECT_TRUE(lignes.empty());

    // A foreign or broken file counts as no draft.
    for (std::string_view texte : {"{\"version\":1,\"template\":", "\xFF\xFE"}) {
        essai::deposer_brouillon("DEV-1", texte);
        EXPECT_EQ(charger_brouillon("DEV-1"), std::nullopt);
        EXPECT_EQ(suivi()->ouvrir_piece(piece_, Cible::document("DEV-1")), piece_);
    }
}

TEST_F(BrouillonFichierTest, CleTropLonguePourUnNomDeFichier) {
    const std::string long_id(300, 'x');
    const std::string autre_id = std::string(299, 'x') + "y";
    auto long_modele = modele_;
    long_modele.key = long_id;
    auto autre_modele = modele_;
    autre_modele.key = autre_id;
    auto s = suivi();
    changer(*s, long_modele, 1ms);
    changer(*s, autre_modele, 2ms);
    auto noms = fichiers();
    ASSERT_EQ(noms.size(), 2u);
    for (const auto& nom : noms) {
        EXPECT_TRUE(nom.starts_with("morvelin:brouillon#")) << nom;
        EXPECT_EQ(nom.size(), std::string_view("morvelin:brouillon#.json").size() + 64) << nom;
    }
    ASSERT_TRUE(charger_brouillon(long_id));
    EXPECT_EQ(charger_brouillon(long_id)->modele, long_modele);
    // Opened as its loaded version, then back to it: that draft goes, the other stays.
    modele_en_memoire.set(s->ouvrir_catalogue(long_modele));
    changer(*s, long_modele, 3ms);
    EXPECT_EQ(fichiers().size(), 1u);
    ASSERT_TRUE(charger_brouillon(autre_id));
    EXPECT_EQ(charger_brouillon(autre_id)->modele, autre_modele);

    // The longest id kept as it is and the shortest hashed one, on either side of the limit.
    const std::string garde(200 - std::string_view("morvelin:brouillon:.json").size(), 'g');
    EXPECT_EQ(fichier_brouillon(garde)->filename(), "morvelin:brouillon:" + garde + ".json");
    EXPECT_TRUE(
        fichier_brouillon(garde + "g")->filename().string().starts_with("morvelin:brouillon#"));
}

TEST_F(BrouillonFichierTest, IdentifiantQuiSortiraitDuDossier) {
    for (std::string_view id : {"../x", "a/b", "a\\b", "a\nb"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fichier_brouillon(id), std::nullopt);
        auto modele = modele_;
        modele.key = std::string(id);
        auto s = suivi();
        // Written: refused.
        changer(*s, modele, 1ms);
        ASSERT_TRUE(avis.peek().echec);
        EXPECT_TRUE(avis.peek().echec->starts_with(prefixe_echec_ecriture)) << *avis.peek().echec;
        EXPECT_EQ(charger_brouillon(id), std::nullopt);
        // Deleted: nothing to delete.
        modele_en_memoire.set(s->ouvrir_catalogue(modele));
        changer(*s, modele, 2ms);
        EXPECT_EQ(avis.peek(), AvisBrouillon{});
    }
    EXPECT_TRUE(fichiers().empty());
}

TEST_F(BrouillonFichierTest, PasDeBrouillonTantQueLeModeleEstCeluiCharge) {
    auto s = suivi();
    modele_en_memoire.set(s->ouvrir_piece(piece_, Cible::document("DEV-1")));
    changer(*s, piece_, 0ms);
    EXPECT_TRUE(fichiers().empty());

    // The draft records the version it was made against.
    const std::string empreinte = Brouillon::empreinte_de(piece_);
    const auto modifie = avec_label(piece_, "modifié");
    changer(*s, modifie, 1ms);
    EXPECT_EQ(contenu("DEV-1"), (Brouillon{.modele = modifie, .empreinte = empreinte}.texte()));

    // Back to the loaded version (an undo): the draft goes; the next change writes it again.
    changer(*s, piece_, 2ms);
    EXPECT_TRUE(fichiers().empty());
    changer(*s, modifie, 3ms);
    EXPECT_EQ(contenu("DEV-1"), (Brouillon{.modele = modifie, .empreinte = empreinte}.texte()));

    // A template whose loaded version is not known is written at its first change.
    const auto autre = modele_de(R"({"key":"z","type":"q","pages":[]})");
    changer(*s, autre, 4ms);
    EXPECT_EQ(contenu("z"), Brouillon{.modele = autre}.texte());
    changer(*s, std::nullopt, 5ms);
    EXPECT_EQ(fichiers().size(), 2u);
    EXPECT_TRUE(lignes.empty());
}

TEST_F(BrouillonFichierTest, UneEcriturePourCinqCentsMillisecondesPendantUnGlissement) {
    auto s = suivi();
    auto modele = modele_;
    auto bouger = [&](double x, std::chrono::milliseconds t, EnGlissement g) {
        modele.label = "x=" + std::to_string(x);
        return changer(*s, modele, t, g);
    };

    // The press's first move is written at once (nothing was written for a while).
    EXPECT_EQ(bouger(1, 0ms, EnGlissement::Oui), std::nullopt);
    const std::string premier = Brouillon{.modele = modele}.texte();
    EXPECT_EQ(contenu("k"), premier);

    // Moves within the half-second are held back until then.
    EXPECT_EQ(bouger(2, 100ms, EnGlissement::Oui), t0 + 500ms);
    EXPECT_EQ(bouger(3, 499ms, EnGlissement::Oui), t0 + 500ms);
    EXPECT_TRUE(s->retient());
    EXPECT_EQ(contenu("k"), premier);
    maintenant = t0 + 500ms;
    s->vider();
    EXPECT_FALSE(s->retient());
    EXPECT_EQ(contenu("k"), Brouillon{.modele = modele}.texte());

    // Held back again, then the release: the write goes out at once.
    EXPECT_EQ(bouger(4, 600ms, EnGlissement::Oui), t0 + 1000ms);
    EXPECT_EQ(bouger(5, 650ms, EnGlissement::Non), std::nullopt);
    EXPECT_FALSE(s->retient());
    EXPECT_EQ(contenu("k"), Brouillon{.modele = modele}.texte());

    // Emptying with nothing held back writes nothing.
    const auto avant = fs::last_write_time(*fichier_brouillon("k"));
    maintenant = t0 + 2s;
    s->vider();
    EXPECT_EQ(fs::last_write_time(*fichier_brouillon("k")), avant);
}

TEST_F(BrouillonFichierTest, CeQuiEstRetenuPartQuandLEtabliSeFerme) {
    auto modele = modele_;
    {
        auto s = suivi(1h);
        EXPECT_EQ(changer(*s, avec_label(modele, "a"), 0ms, EnGlissement::Oui), std::nullopt);
        EXPECT_TRUE(changer(*s, avec_label(modele, "b"), 10ms, EnGlissement::Oui).has_value());
        EXPECT_EQ(Brouillon::lire(contenu("k"))->modele.label, "a");
    }
    // The workbench's last owner let it go: the move held back is on disk.
    EXPECT_EQ(Brouillon::lire(contenu("k"))->modele.label, "b");
}

TEST_F(BrouillonFichierTest, LeBrouillonDitSurQuelleVersionIlAEteFait) {
    const auto dev_1 = Cible::document("DEV-1");
    const std::string empreinte = Brouillon::empreinte_de(piece_);
    {
        auto s = suivi();
        modele_en_memoire.set(s->ouvrir_piece(piece_, dev_1));
        changer(*s, avec_label(piece_, "mien"), 0ms);
        EXPECT_EQ(charger_brouillon("DEV-1")->empreinte, empreinte);
        EXPECT_EQ(avis.peek(), AvisBrouillon{});
    }

    // Reopened over a household version saved since from elsewhere: the gap is told, and the
    // draft written from it still says what it was made against.
    auto rouvert = suivi();
    modele_en_memoire.set(rouvert->ouvrir_piece(avec_label(piece_, "ailleurs"), dev_1));
    EXPECT_EQ(modele_en_memoire.peek()->label, "mien");
    EXPECT_TRUE(avis.peek().ecart);
    changer(*rouvert, avec_label(piece_, "mien encore"), 1s);
    EXPECT_EQ(charger_brouillon("DEV-1")->empreinte, empreinte);
    EXPECT_TRUE(avis.peek().ecart);
    // Back to what the household holds: the draft goes, and the gap with it.
    changer(*rouvert, avec_label(piece_, "ailleurs"), 2s);
    EXPECT_FALSE(charger_brouillon("DEV-1"));
    EXPECT_FALSE(avis.peek().ecart);

    // The same version reopened, and a draft from before the fingerprints: nothing to tell.
    const auto mien = avec_label(piece_, "mien");
    essai::deposer_brouillon("DEV-1", Brouillon{.modele = mien, .empreinte = empreinte}.texte());
    EXPECT_EQ(suivi()->ouvrir_piece(piece_, dev_1), mien);
    EXPECT_FALSE(avis.peek().ecart);
    essai::deposer_brouillon("DEV-1", Brouillon{.modele = mien}.texte());
    EXPECT_EQ(suivi()->ouvrir_piece(piece_, dev_1), mien);
    EXPECT_FALSE(avis.peek().ecart);
}

// The draft of a catalogue template is its key's, even when the template carries an "id" and a
// piece is open; the opened piece's is its identifier's.
TEST_F(BrouillonFichierTest, UnModeleDuCatalogueGardeSaCle) {
    const auto catalogue =
        modele_de(R"({"key":"devis-simple","type":"quote","pages":[],"id":"mdl-x"})");
    const auto piece = modele_de(R"({"key":"devis","type":"quote","pages":[],"id":"mdl-y"})");
    essai::deposer_brouillon(
        "devis-simple",
        Brouillon{.modele = avec_label(catalogue, "brouillon du catalogue")}.texte());
    essai::deposer_brouillon(
        "DEV-1", Brouillon{.modele = avec_label(piece, "brouillon de la pièce")}.texte());

    auto s = suivi();
    modele_en_memoire.set(s->ouvrir_piece(piece, Cible::document("DEV-1")));
    EXPECT_EQ(modele_en_memoire.peek()->label, "brouillon de la pièce");
    EXPECT_EQ(s->id_brouillon(*modele_en_memoire.peek()), "DEV-1");
    modele_en_memoire.set(s->ouvrir_catalogue(catalogue));
    EXPECT_EQ(modele_en_memoire.peek()->label, "brouillon du catalogue");
    EXPECT_EQ(s->id_brouillon(*modele_en_memoire.peek()), "devis-simple");
}

// The draft file as the program writes it, byte for byte, and such a file left by an earlier run
// opened again: drafts already on disk must keep opening, and what is written must not drift.
constexpr std::string_view VERSION_CHARGEE = R"({"key":"devis-été","label":"Devis « été »",
    "type":"quote","id":"mdl-7","zeta":{"b":[true,null,-0.5,1e300,12],"a":"\u0001\"\\/\n"},
    "themeConfig":{"primaryColor":"111111","secondaryColor":"222222","accentColor":"333333",
      "textColor":"444444","lightBgColor":"555555","fontFamily":"Barlow","baseFontSize":9,
      "pageMarginTop":10,"pageMarginBottom":10.5,"pageMarginLeft":0,"pageMarginRight":12},
    "pages":[{"pageType":"cover","title":"Garde","enabled":false,"enabledForTypes":["PRDP"],
      "id":"p1","elements":[
        {"id":"t","type":"text","x":10,"y":20.25,"w":30,"h":4.5,"fontSize":9,
         "html":"<p>é — 😀 \"x\"</p>","zz":1},
        {"type":"mystere","x":1,"id":"m","o":{"b":[],"a":null}}]},
      {"pageType":"content","title":"Détail","enabled":true,"elements":[]}]})";

// The file without its fingerprint and closing brace.
constexpr std::string_view DEBUT_DU_FICHIER =
    R"({"version":1,"template":{"key":"devis-été","label":"Devis « automne »",)"
    R"("type":"quote","themeConfig":{"primaryColor":"111111","secondaryColor":"222222",)"
    R"("accentColor":"333333","textColor":"444444","lightBgColor":"555555",)"
    R"("fontFamily":"Barlow","baseFontSize":9.0,"pageMarginTop":10.0,)"
    R"("pageMarginBottom":10.5,"pageMarginLeft":0.0,"pageMarginRight":12.0},)"
    R"("pages":[{"pageType":"cover","title":"Garde","enabled":false,)"
    R"("enabledForTypes":["PRDP"],"elements":[{"id":"t","x":10.0,"y":20.25,"w":30.0,)"
    R"("h":4.5,"type":"text","html":"<p>é — 😀 \"x\"</p>","fontSize":9.0,"fontSize":9,)"
    R"("html":"<p>é — 😀 \"x\"</p>","type":"text","zz":1}],"id":"p1"},{"pageType":"content",)"
    R"("title":"Détail","enabled":true,"elements":[]}],"id":"mdl-7",)"
    R"("zeta":{"a":"\u0001\"\\/\n","b":[true,null,-0.5,1e+300,12]}},)";

// The loaded version's fingerprint: that of its value form with whole numbers as integers, the
// SHA-256 of the text that Python's json.dumps(sort_keys=True, separators=(',', ':'),
// ensure_ascii=False) gives of it. Earlier builds took it of the compact text; their drafts must
// open without a gap over the same version.
constexpr std::string_view EMPREINTE =
    "934fec37c92afe931c30958f6f5ad835e3e2b2947fb6777830b0097e29ac7195";
constexpr std::string_view EMPREINTE_ANCIENNE =
    "181da181434ab0709d194e958832e1ce09f81bc2b0079ca38d49e1bc7486e12a";

std::string fichier_de_brouillon(std::string_view empreinte) {
    return std::string(DEBUT_DU_FICHIER) + R"("fingerprint":")" + std::string(empreinte) + "\"}";
}

TEST_F(BrouillonFichierTest, LeFichierOctetPourOctet) {
    const auto chargee = modele_de(VERSION_CHARGEE);
    auto editee = avec_label(chargee, "Devis « automne »");
    editee.pages[0].elements.pop_back();
    const auto dev_7 = Cible::document("DEV-7");
    {
        auto s = suivi();
        modele_en_memoire.set(s->ouvrir_piece(chargee, dev_7));
        changer(*s, editee, 1ms);
        EXPECT_EQ(contenu("DEV-7"), fichier_de_brouillon(EMPREINTE));
    }

    // The file of an earlier run, of this build or an older one: the edited template, made
    // against the version loaded then.
    for (std::string_view empreinte : {EMPREINTE, EMPREINTE_ANCIENNE}) {
        SCOPED_TRACE(empreinte);
        fs::remove_all(etat());
        essai::deposer_brouillon("DEV-7", fichier_de_brouillon(empreinte));
        {
            auto s = suivi();
            modele_en_memoire.set(s->ouvrir_piece(chargee, dev_7));
            EXPECT_EQ(modele_en_memoire.peek(), editee);
            EXPECT_FALSE(avis.peek().ecart);
            // Written again, it records the fingerprint in today's form.
            changer(*s, avec_label(editee, "Devis de printemps"), 1ms);
            EXPECT_EQ(charger_brouillon("DEV-7")->empreinte, EMPREINTE);
        }
        // Opened over another version of the household's, the gap is told.
        essai::deposer_brouillon("DEV-7", fichier_de_brouillon(empreinte));
        EXPECT_EQ(suivi()->ouvrir_piece(avec_label(chargee, "Devis d'hiver"), dev_7), editee);
        EXPECT_TRUE(avis.peek().ecart);
    }
}

TEST_F(BrouillonFichierTest, EchecDEcritureSignaleUneFois) {
    auto s = suivi();
    auto modele = modele_;
    // A file where the folder should be: works as root too.
    fs::create_directories(etat().parent_path());
    ASSERT_TRUE(systeme::remplacer_fichier(etat(), "pas un dossier"));

    for (int i = 0; i < 3; ++i)
        changer(*s, avec_label(modele, std::to_string(i)), i * 1s);
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_TRUE(lignes[0].starts_with("[etabli] Brouillon non enregistré : ")) << lignes[0];
    EXPECT_NE(lignes[0].find("mkdir"), std::string::npos) << lignes[0];

    // Once a write succeeds, the next failure is reported again.
    fs::remove(etat());
    changer(*s, avec_label(modele, "ok"), 5s);
    EXPECT_EQ(contenu("k"), Brouillon{.modele = avec_label(modele, "ok")}.texte());
    fs::remove_all(etat());
    ASSERT_TRUE(systeme::remplacer_fichier(etat(), "pas un dossier"));
    changer(*s, avec_label(modele, "encore"), 6s);
    EXPECT_EQ(lignes.size(), 2u);
    ASSERT_TRUE(avis.peek().echec);
    EXPECT_TRUE(avis.peek().echec->starts_with(prefixe_echec_ecriture)) << *avis.peek().echec;
}

// A draft that cannot be deleted stays older than what the user has: said, and kept said until a
// later write or delete goes through.
TEST_F(BrouillonFichierTest, EchecDEffacementSignale) {
    auto s = suivi();
    modele_en_memoire.set(s->ouvrir_catalogue(modele_));
    // A folder with something in it where the draft is: no one can unlink it, root included.
    fs::create_directories(*fichier_brouillon("k") / "dedans");
    changer(*s, modele_, 0ms);
    ASSERT_TRUE(avis.peek().echec);
    EXPECT_TRUE(avis.peek().echec->starts_with(prefixe_echec_effacement)) << *avis.peek().echec;
    EXPECT_NE(avis.peek().echec->find("unlink"), std::string::npos) << *avis.peek().echec;
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0], "[etabli] " + *avis.peek().echec);

    fs::remove_all(*fichier_brouillon("k"));
    changer(*s, avec_label(modele_, "modifié"), 1s);
    EXPECT_EQ(avis.peek(), AvisBrouillon{});
}

} // namespace
} // namespace ormelis::designer
