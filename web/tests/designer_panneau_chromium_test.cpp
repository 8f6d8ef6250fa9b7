// The element panel, the saves and the drafts in a user's hands: the program's root in headless
// Chromium against the household stand-in, driven by real keys and clicks. Where a burst of input
// must reach the program before it renders again, its answers are held back (essai_retenue.hpp)
// and let go at once. What the drafts and the household hold is read back, not only the page.

#include "designer/brouillons.hpp"
#include "designer/editeurs.hpp"
#include "designer/element.hpp"
#include "designer/schema.hpp"
#include "essai_chromium.hpp"
#include "essai_designer.hpp"
#include "essai_foyer.hpp"
#include "essai_retenue.hpp"
#include "kinds/element.hpp"
#include "plateforme/ecrans.hpp"
#include "plateforme/requetes.hpp"
#include "racine.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;
using essai::attendre;

constexpr std::string_view CODE_PIECE = "DEV-2025-0142";
// The catalogue's first template, which the demonstration catalogue opens on, and its draft id.
constexpr std::string_view DEVIS_SIMPLE = "devis-simple";

std::string par_testid(std::string_view testid) {
    return fmt::format(R"(document.querySelector('[data-testid="{}"]'))", testid);
}

std::string boite(std::string_view id) {
    return fmt::format(
        R"(document.querySelector('[data-testid="boite-element"][data-element-id="{}"]'))", id);
}

// The element of that id on the first page of a template.
std::optional<kinds::TemplateElement> element_de(const std::optional<kinds::TemplateEntree>& modele,
                                                 std::string_view id) {
    if (modele && !modele->pages.empty())
        for (const auto& e : modele->pages[0].elements)
            if (identifiant_element(e) == id)
                return e;
    return std::nullopt;
}

// A folder nothing can be created in or deleted from, root included: read-only, and for root
// immutable as well (root writes into a read-only folder). Put back as it was at the end.
class DossierFige {
public:
    explicit DossierFige(fs::path dossier) : dossier_(std::move(dossier)) {
        fs::permissions(dossier_, fs::perms::owner_read | fs::perms::owner_exec);
        tient_ = ::geteuid() != 0 || immuable(true);
    }
    ~DossierFige() {
        if (::geteuid() == 0)
            (void)immuable(false);
        fs::permissions(dossier_, fs::perms::owner_all);
    }
    DossierFige(const DossierFige&) = delete;
    DossierFige& operator=(const DossierFige&) = delete;

    bool tient() const { return tient_; }

private:
    bool immuable(bool oui) const {
        const int fd = ::open(dossier_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int attributs = 0;
        bool fait = ::ioctl(fd, FS_IOC_GETFLAGS, &attributs) == 0;
        if (fait) {
            attributs = oui ? (attributs | FS_IMMUTABLE_FL) : (attributs & ~FS_IMMUTABLE_FL);
            fait = ::ioctl(fd, FS_IOC_SETFLAGS, &attributs) == 0;
        }
        ::close(fd);
        return fait;
    }

    fs::path dossier_;
    bool tient_ = false;
};

class PanneauChromium : public essai::ChromiumSansTete<essai::FoyerApparie> {
protected:
    void SetUp() override {
        plateforme::compteur_accueil.set(0);
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        renderer->mount(
            ui::component(essai::AvecServices, essai::ProprietesAvecServices{&services_, Racine}));
        // The shelves filled: the buttons below them stay where they are measured.
        ASSERT_TRUE(
            attendre_la_page("return !!" + bouton_catalogue() + " && !!" + ligne_piece() + ";"));
    }

    static std::string ligne_piece() {
        return fmt::format(
            R"([...document.querySelectorAll('li')].find(l => l.textContent.includes('{}')))",
            CODE_PIECE);
    }

    static std::string bouton_catalogue() {
        return R"([...document.querySelectorAll('button')].find(b => b.textContent === 'Ouvrir le catalogue de démonstration'))";
    }

    void cliquer_sur(const std::string& expression) {
        // Brought into view first.
        const auto [x, y] = centre_de(expression, essai::Defilement::AuMilieu);
        cliquer(x, y);
    }

    // Each character of the text as a key of its own.
    void taper(std::string_view texte) {
        for (char c : texte)
            touche(std::string(1, c));
    }

    // The field emptied and the text typed in its place.
    void remplacer_par(const std::string& champ, std::string_view texte) {
        cliquer_sur(champ);
        touche("a", {.ctrl = true});
        taper(texte);
    }

    void ouvrir_catalogue() {
        cliquer_sur(bouton_catalogue());
        ASSERT_TRUE(attendre_la_page("return !!" + par_testid("palette") + ";"))
            << page("return document.body.innerText.slice(0, 600);");
    }

    void ouvrir_la_piece() {
        ASSERT_TRUE(attendre_la_page("return !!" + ligne_piece() + ";"));
        cliquer_sur(ligne_piece() + "?.querySelector('button')"); // "Ouvrir" comes first
        ASSERT_TRUE(attendre_la_page("return !!" + par_testid("piece-ouverte") + ";"));
    }

    // The box of that element clicked, and its panel shown.
    void choisir(std::string_view id) {
        cliquer_sur(boite(id));
        ASSERT_TRUE(attendre_la_page("return !!" + par_testid("panneau-element") + ";"));
    }

    std::string texte_de(const std::string& expression) {
        auto v = page(fmt::format("const e = {}; return e ? e.textContent : null;", expression));
        return v.is_string() ? v.get<std::string>() : std::string();
    }

    // The status line, under the header's commands.
    std::string statut() { return texte_de(par_testid("statut-enregistrement")); }

    bool enregistrer_desactive() {
        return page("return " + par_testid("enregistrer") + ".disabled;") == json::Value(true);
    }

    essai::ReponsesRetenues retenir() { return essai::ReponsesRetenues(*backend, *renderer); }

    kinds::TemplateEntree piece_de_la_maison() {
        auto corps = attendre(plateforme::requete_authentifiee(
            services_, "/api/document/" + std::string(CODE_PIECE)));
        EXPECT_TRUE(corps) << (corps ? "" : corps.error().message);
        return essai::modele_de(corps ? *corps : std::string());
    }

    std::size_t retenues_de_la_maison() {
        auto reponse = maison().controle("GET", "/controle/retenues", std::nullopt);
        auto valeur = json::parse(reponse.corps);
        return valeur ? valeur->value("retenues", std::size_t{0}) : 0;
    }

    // Save, export, a text added, save again, all held in the page; then the first save reaches
    // the household and is held there, and only then the rest, whose save is answered 500.
    void deux_enregistrements_le_second_en_echec() {
        const std::string chemin = "/api/document/" + std::string(CODE_PIECE);
        auto retenue = retenir();
        cliquer_sur(par_testid("enregistrer"));
        cliquer_sur(par_testid("exporter"));
        cliquer_sur(par_testid("palette-text"));
        cliquer_sur(par_testid("enregistrer"));
        ASSERT_TRUE(tourner_jusqu_a([&] { return retenue.nombre("click") == 4; }));
        maison().regle("chemin=" + chemin + "&methode=PUT&delai=600000&fois=1");
        retenue.relacher("click", 1);
        ASSERT_TRUE(tourner_jusqu_a([&] { return retenues_de_la_maison() == 1; }));
        maison().regle("chemin=" + chemin + "&methode=PUT&statut=500&fois=1");
    }

    plateforme::Services services_ = essai::services_essai();
};

// Twelve keys typed into a column's label, then "+ Ajouter", all before the program answers: the
// label keeps its twelve characters and the new column comes after it.
TEST_F(PanneauChromium, DouzeTouchesPuisAjouterDansUneListe) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    ASSERT_NO_FATAL_FAILURE(choisir("lignes"));
    const std::string libelle = "document.querySelectorAll('[data-testid=\"ligne-libelle\"]')[0]";
    cliquer_sur(libelle);
    touche("a", {.ctrl = true});
    {
        auto retenue = retenir();
        taper("essai2xyzuvw");
        cliquer_sur(par_testid("liste-ajouter"));
        ASSERT_TRUE(tourner_jusqu_a([&] { return retenue.nombre("click") == 1; }));
        EXPECT_EQ(retenue.nombre("input"), 12u);
    }
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e = element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "lignes");
        auto colonnes = e ? lire_config(*e, "columns") : std::nullopt;
        return colonnes && colonnes->size() == 9;
    }));
    const auto colonnes =
        *lire_config(*element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "lignes"), "columns");
    EXPECT_EQ(colonnes[0]["label"], "essai2xyzuvw");
    EXPECT_EQ(colonnes[8]["label"], "Nouvelle colonne");
    ASSERT_TRUE(attendre_la_page("return " + libelle + ".value === 'essai2xyzuvw';"));
}

// "+ Ajouter" in each list, then a name typed at once, spaces included: it lands in the new row's
// label and the list has one row more (a space pressing the button again would add more). Added
// again, the row goes at the first Control+Z, typed where the focus then is.
TEST_F(PanneauChromium, AjouterPuisTaperNommeLaNouvelleLigne) {
    auto devis =
        lire_catalogue_templates(essai::fichier_maison("base-templates.json"))->templates[0];
    devis.pages[0].elements.push_back(essai::element_de(
        R"({"id":"signatures","type":"signatures","x":20,"y":248,"w":80,"h":20,
            "blocks":[{"title":"Client","showDate":true}]})"));
    devis.pages[0].elements.push_back(essai::element_de(
        R"({"id":"infos","type":"documentInfo","x":110,"y":248,"w":80,"h":20,
            "rows":[{"label":"N°","variable":"document.number"}]})"));
    essai::deposer_brouillon(DEVIS_SIMPLE, Brouillon{.modele = devis}.texte());
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    struct Cas {
        std::string_view element;
        std::string_view liste;
        std::string_view libelle;
    };
    const Cas cas[] = {
        {"lignes", "columns", "label"},
        {"signatures", "blocks", "title"},
        {"infos", "rows", "label"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.element);
        auto liste = [&]() -> json::Value {
            auto e = element_de(essai::brouillon_stocke(DEVIS_SIMPLE), c.element);
            auto l = e ? lire_config(*e, c.liste) : std::nullopt;
            return l && l->is_array() ? *l : json::Value::array();
        };
        auto lignes_montrees = [&] {
            return page("return document.querySelectorAll('[data-testid=\"liste-ligne\"]')"
                        ".length;")
                .get<std::size_t>();
        };
        // The focus in the label of the row at that place, its whole text selected.
        auto focus_dans = [&](std::size_t rang) {
            return attendre_la_page(fmt::format(
                R"(const f = document.getElementById('ligne-libelle-{}');
return !!f && document.activeElement === f && f.selectionStart === 0 &&
       f.selectionEnd === f.value.length;)",
                rang));
        };
        ASSERT_NO_FATAL_FAILURE(choisir(c.element));
        const std::size_t avant = lignes_montrees();
        ASSERT_GT(avant, 0u);

        cliquer_sur(par_testid("liste-ajouter"));
        ASSERT_TRUE(focus_dans(avant));
        taper("Prix net HT");
        ASSERT_TRUE(tourner_jusqu_a([&] {
            const auto l = liste();
            return l.size() > avant && l[avant].value(std::string(c.libelle), "") == "Prix net HT";
        })) << liste().dump();
        EXPECT_EQ(liste().size(), avant + 1) << liste().dump();
        EXPECT_EQ(lignes_montrees(), avant + 1);

        cliquer_sur(par_testid("liste-ajouter"));
        ASSERT_TRUE(focus_dans(avant + 1));
        ASSERT_TRUE(tourner_jusqu_a([&] { return liste().size() == avant + 2; }));
        touche("z", {.ctrl = true});
        // Undone, nothing is selected any more: the panel goes.
        ASSERT_TRUE(attendre_la_page("return !" + par_testid("panneau-element") + ";"));
        ASSERT_TRUE(tourner_jusqu_a([&] { return liste().size() == avant + 1; })) << liste().dump();
        EXPECT_EQ(liste()[avant].value(std::string(c.libelle), ""), "Prix net HT");
    }
}

// Twelve keys typed into a variable's label, then another variable's box, before the program
// answers: both changes are in the mapping.
TEST_F(PanneauChromium, DouzeTouchesPuisUneCaseDansLesVariables) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    ASSERT_NO_FATAL_FAILURE(choisir("entreprise"));
    cliquer_sur(par_testid("variable-label-name"));
    {
        auto retenue = retenir();
        taper("Prefixe-nom:");
        cliquer_sur(par_testid("variable-phone"));
        ASSERT_TRUE(tourner_jusqu_a([&] { return retenue.nombre("change") == 1; }));
        EXPECT_EQ(retenue.nombre("input"), 12u);
    }
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e = element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "entreprise");
        auto m = e ? lire_config(*e, "variableMappings") : std::nullopt;
        return m && m->contains("phone");
    }));
    const auto m = *lire_config(*element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "entreprise"),
                                "variableMappings");
    EXPECT_EQ(m, json::Value::parse(R"({"name":{"visible":true,"label":"Prefixe-nom:"},
                                        "phone":{"visible":false}})"));
}

// The size select of a text that has no size: "12" is stored as the number 12.
TEST_F(PanneauChromium, LaTailleDUnTexteSansTailleEstUnNombre) {
    auto devis =
        lire_catalogue_templates(essai::fichier_maison("base-templates.json"))->templates[0];
    devis.pages[0].elements.push_back(essai::element_de(
        R"({"id":"sans-taille","type":"text","x":20,"y":255,"w":80,"h":10,"html":"<p>Sans taille</p>"})"));
    essai::deposer_brouillon(DEVIS_SIMPLE, Brouillon{.modele = devis}.texte());
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    ASSERT_NO_FATAL_FAILURE(choisir("sans-taille"));
    ASSERT_TRUE(attendre_la_page("return " + par_testid("champ-fontSize") + "?.value === '';"));
    page(par_testid("champ-fontSize") + ".focus(); return true;");
    touche("End"); // the last option, "12 px", straight from no size at all
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto e = element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "sans-taille");
        return e && lire_config(*e, "fontSize").has_value();
    }));
    const auto taille =
        lire_config(*element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "sans-taille"), "fontSize");
    EXPECT_EQ(taille, json::Value(12.0));
    EXPECT_TRUE(taille->is_number_float());
    ASSERT_TRUE(attendre_la_page("return " + par_testid("champ-fontSize") + ".value === '12';"));
}

// A lines table added without its own columns shows the ten it prints; "+ Ajouter" leaves eleven,
// and undoing that leaves the table with no columns of its own again.
TEST_F(PanneauChromium, UnTableauSansColonnesEnMontreDixEtEnGardeOnze) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    cliquer_sur(par_testid("palette-invoiceLinesTable"));
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelectorAll('[data-testid=\"liste-ligne\"]').length === 10;"));
    EXPECT_EQ(texte_de(par_testid("colonnes-somme")), "Total 186,0 mm ✓");
    auto ajoute = [&] {
        const auto b = essai::brouillon_stocke(DEVIS_SIMPLE);
        std::optional<kinds::TemplateElement> e;
        if (b)
            for (const auto& x : b->pages[0].elements)
                if (kinds::element_type_name(x) == "invoiceLinesTable")
                    e = x;
        return e;
    };
    ASSERT_TRUE(tourner_jusqu_a([&] { return ajoute().has_value(); }));
    EXPECT_FALSE(lire_config(*ajoute(), "columns"));

    cliquer_sur(par_testid("liste-ajouter"));
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto c = ajoute() ? lire_config(*ajoute(), "columns") : std::nullopt;
        return c && c->size() == 11;
    }));
    EXPECT_EQ((*lire_config(*ajoute(), "columns"))[0]["label"], "Réf.");

    cliquer_sur(par_testid("annuler"));
    ASSERT_TRUE(tourner_jusqu_a([&] { return ajoute() && !lire_config(*ajoute(), "columns"); }));
    // Chosen again (the undo left nothing selected), it shows the ten it prints.
    ASSERT_NO_FATAL_FAILURE(choisir(identifiant_element(*ajoute())));
    ASSERT_TRUE(attendre_la_page(
        "return document.querySelectorAll('[data-testid=\"liste-ligne\"]').length === 10;"));
}

// Save (held by the household), export, a text added, save again (answered 500), then the first
// let go: the button waits for both, and the line ends on the failure of the newest save while
// the household holds the older page.
TEST_F(PanneauChromium, DeuxEnregistrementsLeStatutEstCeluiDuDernier) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_la_piece());
    const auto chargee = piece_de_la_maison();
    ASSERT_NO_FATAL_FAILURE(deux_enregistrements_le_second_en_echec());
    ASSERT_TRUE(tourner_jusqu_a([&] { return statut() != "en cours"; })) << statut();
    const std::string echec = statut();
    EXPECT_NE(echec, "page enregistrée");
    EXPECT_FALSE(echec.empty());
    EXPECT_TRUE(enregistrer_desactive());
    // An export while the first is still on its way does not free the button either.
    cliquer_sur(par_testid("exporter"));
    ASSERT_TRUE(tourner_jusqu_a([&] { return statut().starts_with("Modèle exporté : "); }));
    EXPECT_TRUE(enregistrer_desactive());

    ASSERT_EQ(maison().controle("POST", "/controle/relacher", "").statut, 200);
    ASSERT_TRUE(tourner_jusqu_a([&] { return !enregistrer_desactive(); }));
    EXPECT_TRUE(statut().starts_with("Modèle exporté : ")) << statut();
    // The household holds the page of the first save, without the text; the draft holds it.
    auto textes = [](const kinds::PageEntree& p) {
        return std::ranges::count_if(p.elements, [](const kinds::TemplateElement& e) {
            return kinds::element_type_name(e) == "text";
        });
    };
    EXPECT_EQ(textes(piece_de_la_maison().pages[0]), textes(chargee.pages[0]));
    const auto brouillon = essai::brouillon_stocke(CODE_PIECE);
    ASSERT_TRUE(brouillon);
    EXPECT_EQ(textes(brouillon->pages[0]), textes(chargee.pages[0]) + 1);
}

// Save/export/save(500)/release without the export between the ends: the line says the failure.
TEST_F(PanneauChromium, LEchecDuDernierEnregistrementResteAffiche) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_la_piece());
    ASSERT_NO_FATAL_FAILURE(deux_enregistrements_le_second_en_echec());
    ASSERT_TRUE(tourner_jusqu_a([&] { return statut() != "en cours"; })) << statut();
    const std::string echec = statut();
    EXPECT_NE(echec, "page enregistrée");
    EXPECT_FALSE(echec.starts_with("Modèle exporté"));
    EXPECT_TRUE(enregistrer_desactive());
    ASSERT_EQ(maison().controle("POST", "/controle/relacher", "").statut, 200);
    ASSERT_TRUE(tourner_jusqu_a([&] { return !enregistrer_desactive(); }));
    EXPECT_EQ(statut(), echec);
}

// A text added to "Devis simple", "Page vierge" chosen, a shape added there, "Annuler" twice:
// the undo stays on "Page vierge", and "Devis simple" keeps its draft with its text.
TEST_F(PanneauChromium, UnChangementDeModeleNeSeDefaitPas) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    const auto catalogue = lire_catalogue_templates(essai::fichier_maison("base-templates.json"));
    const std::size_t avant = catalogue->templates[0].pages[0].elements.size();
    cliquer_sur(par_testid("palette-text"));
    ASSERT_TRUE(tourner_jusqu_a([&] {
        auto b = essai::brouillon_stocke(DEVIS_SIMPLE);
        return b && b->pages[0].elements.size() == avant + 1;
    }));
    page(R"(document.getElementById('choix-modele').focus(); return true;)");
    touche("ArrowDown"); // "Page vierge", the next in the catalogue
    ASSERT_TRUE(attendre_la_page(
        "return document.getElementById('choix-modele').value === 'page-vierge' && "
        "document.querySelectorAll('[data-testid=\"boite-element\"]').length === 0;"));
    cliquer_sur(par_testid("palette-shape"));
    ASSERT_TRUE(
        tourner_jusqu_a([&] { return essai::brouillon_stocke("page-vierge").has_value(); }));
    cliquer_sur(par_testid("annuler"));
    ASSERT_TRUE(
        tourner_jusqu_a([&] { return !essai::brouillon_stocke("page-vierge").has_value(); }));
    ASSERT_TRUE(attendre_la_page("return " + par_testid("annuler") + ".disabled;"));
    cliquer_sur(par_testid("annuler"));
    laisser_passer();
    EXPECT_EQ(page("return document.getElementById('choix-modele').value;"),
              json::Value("page-vierge"));
    const auto devis = essai::brouillon_stocke(DEVIS_SIMPLE);
    ASSERT_TRUE(devis);
    EXPECT_EQ(devis->pages[0].elements.size(), avant + 1);
    EXPECT_EQ(kinds::element_type_name(devis->pages[0].elements.back()), "text");
}

// One edit (the draft says x = 13), the drafts folder made read-only, five more edits and a save:
// the household holds x = 18, the draft could be neither rewritten nor deleted, and the status
// line says so. Reopened, the draft wins and the line says the household has changed since; the
// household keeps x = 18 until the user saves. In a window of 1,024 × 768, each of these long
// lines is read whole.
TEST_F(PanneauChromium, UnBrouillonQuiNePeutSuivreLeDit) {
    fenetre(1024, 768);
    auto statut_entier = [&](const char* quand) {
        const json::Value coupes = page(essai::STATUT_ENTIER);
        EXPECT_EQ(coupes, json::Value::array()) << quand << ": " << json::write_compact(coupes);
    };
    ASSERT_NO_FATAL_FAILURE(ouvrir_la_piece());
    auto x_de = [](const std::optional<kinds::TemplateEntree>& m) {
        auto e = element_de(m, "mention-acompte");
        return e ? geometrie_element(*e).x : -1.0;
    };
    ASSERT_EQ(x_de(piece_de_la_maison()), 12);
    ASSERT_NO_FATAL_FAILURE(choisir("mention-acompte"));
    remplacer_par(par_testid("position-x"), "13");
    ASSERT_TRUE(tourner_jusqu_a([&] { return x_de(essai::brouillon_stocke(CODE_PIECE)) == 13; }));

    const fs::path etat = domicile.dossier_donnees() / "etat";
    {
        DossierFige fige(etat);
        if (!fige.tient())
            GTEST_SKIP() << "this file system cannot make a folder immutable";
        for (int x = 14; x <= 18; ++x)
            remplacer_par(par_testid("position-x"), std::to_string(x));
        ASSERT_TRUE(attendre_la_page("return " + par_testid("position-x") + ".value === '18';"));
        ASSERT_TRUE(tourner_jusqu_a([&] {
            return statut().find(prefixe_echec_ecriture) != std::string::npos;
        })) << statut();
        cliquer_sur(par_testid("enregistrer"));
        ASSERT_TRUE(tourner_jusqu_a([&] { return statut().starts_with("page enregistrée"); }))
            << statut();
        EXPECT_NE(statut().find(prefixe_echec_effacement), std::string::npos) << statut();
        statut_entier("the draft neither written nor deleted");
        EXPECT_EQ(x_de(piece_de_la_maison()), 18);
        EXPECT_EQ(x_de(essai::brouillon_stocke(CODE_PIECE)), 13);

        // Reopened: the draft wins, and the line says the household has changed since.
        cliquer_sur(par_testid("retour-bibliotheque"));
        ASSERT_NO_FATAL_FAILURE(ouvrir_la_piece());
        ASSERT_TRUE(attendre_la_page("return !!" + par_testid("avis-ecart") + ";")) << statut();
        statut_entier("the draft made on an older version");
        EXPECT_EQ(x_de(piece_de_la_maison()), 18);
        ASSERT_NO_FATAL_FAILURE(choisir("mention-acompte"));
        EXPECT_EQ(page("return " + par_testid("position-x") + ".value;"), json::Value("13"));
    }
    // The save that follows sends what the user sees, and the gap has been dealt with.
    cliquer_sur(par_testid("enregistrer"));
    ASSERT_TRUE(tourner_jusqu_a([&] { return statut().starts_with("page enregistrée"); }))
        << statut();
    EXPECT_EQ(x_de(piece_de_la_maison()), 13);
    EXPECT_EQ(page("return !!" + par_testid("avis-ecart") + ";"), json::Value(false));
}

} // namespace
} // namespace ormelis::designer

namespace ormelis::designer {
namespace {

// The language the web view runs in: the machine's (its environment, which Chromium reads at its
// start) and the page's own (Emulation.setLocaleOverride).
struct Langue {
    const char* nom;
    const char* environnement; // LANG, LC_ALL
    const char* langue;        // LANGUAGE
    const char* locale;        // the page's
    const char* un_et_demi;    // 1.5 as the page writes it, to see the language took
};

void PrintTo(const Langue& langue, std::ostream* sortie) {
    *sortie << langue.locale;
}

class PanneauChromiumLangue : public PanneauChromium, public ::testing::WithParamInterface<Langue> {
protected:
    void SetUp() override {
        for (const char* nom : VARIABLES)
            if (const char* v = std::getenv(nom))
                anciennes_[nom] = v;
        ::setenv("LANG", GetParam().environnement, 1);
        ::setenv("LC_ALL", GetParam().environnement, 1);
        ::setenv("LANGUAGE", GetParam().langue, 1);
        PanneauChromium::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        auto r =
            essai::executer(io, navigateur->appeler("Emulation.setLocaleOverride",
                                                    json::Value{{"locale", GetParam().locale}}));
        ASSERT_TRUE(r) << r.error().texte;
        ASSERT_EQ(page("return (1.5).toLocaleString();"), json::Value(GetParam().un_et_demi));
    }

    void TearDown() override {
        PanneauChromium::TearDown();
        for (const char* nom : VARIABLES) {
            if (auto v = anciennes_.find(nom); v != anciennes_.end())
                ::setenv(nom, v->second.c_str(), 1);
            else
                ::unsetenv(nom);
        }
    }

private:
    static constexpr const char* VARIABLES[] = {"LANG", "LC_ALL", "LANGUAGE"};
    std::map<std::string, std::string> anciennes_;
};

// X and a column's width typed with a comma and with a point give the same number, in either
// language, shown back the French way ("12,5"); a text that is not a number changes nothing, and
// the field shows the element's value again once left.
TEST_P(PanneauChromiumLangue, LaVirguleEtLePointDonnentLeMemeNombre) {
    ASSERT_NO_FATAL_FAILURE(ouvrir_catalogue());
    ASSERT_NO_FATAL_FAILURE(choisir("lignes"));
    using Lecture = std::function<std::optional<double>(const kinds::TemplateElement&)>;
    struct Champ {
        std::string expression;
        Lecture lire;
    };
    const Champ champs[] = {
        {par_testid("position-x"),
         [](const kinds::TemplateElement& e) -> std::optional<double> {
             return geometrie_element(e).x;
         }},
        {"document.querySelectorAll('[data-testid=\"ligne-largeur\"]')[0]",
         [](const kinds::TemplateElement& e) -> std::optional<double> {
             auto colonnes = lire_config(e, "columns");
             if (!colonnes || !colonnes->is_array() || colonnes->empty() ||
                 !(*colonnes)[0].contains("width") || !(*colonnes)[0]["width"].is_number())
                 return std::nullopt;
             return (*colonnes)[0]["width"].get<double>();
         }},
    };
    struct Saisie {
        std::string_view texte;
        double attendu;
    };
    const Saisie saisies[] = {{"12,5", 12.5}, {"3", 3}, {"12.5", 12.5}, {"abc", 12.5}};
    for (const Champ& champ : champs) {
        for (const Saisie& s : saisies) {
            SCOPED_TRACE(fmt::format("{} <- {}", champ.expression, s.texte));
            remplacer_par(champ.expression, s.texte);
            touche("Tab");
            ASSERT_TRUE(attendre_la_page(fmt::format("return {}.value === '{}';", champ.expression,
                                                     nombre_affiche(s.attendu))))
                << page("return " + champ.expression + ".value;").dump();
            ASSERT_TRUE(tourner_jusqu_a([&] {
                auto e = element_de(essai::brouillon_stocke(DEVIS_SIMPLE), "lignes");
                return e && champ.lire(*e) == s.attendu;
            }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Langues, PanneauChromiumLangue,
    ::testing::Values(Langue{"Anglais", "en_US.UTF-8", "en_US:en", "en-US", "1.5"},
                      Langue{"Francais", "fr_FR.UTF-8", "fr_FR:fr", "fr-FR", "1,5"}),
    [](const ::testing::TestParamInfo<Langue>& cas) { return std::string(cas.param.nom); });

} // namespace
} // namespace ormelis::designer
