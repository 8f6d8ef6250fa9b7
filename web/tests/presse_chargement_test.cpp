// Loading the piece to print, against the household stand-in: the demonstration quote, the
// opened template or piece, and every message of a load that fails.
#include "essai_foyer.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/cible_ouverte.hpp"
#include "presse/chargement.hpp"

#include <gtest/gtest.h>

namespace ormelis::presse {
namespace {

using plateforme::Cible;

class Chargement : public essai::FoyerApparie {
protected:
    void TearDown() override {
        plateforme::poser_cible(std::nullopt);
        essai::FoyerApparie::TearDown();
    }

    EtatPiece charger_cible(std::optional<Cible> cible) {
        plateforme::poser_cible(std::move(cible));
        return essai::attendre(charger(sources_du_foyer(essai::services_essai())));
    }

    static std::string message(const EtatPiece& e) {
        EXPECT_EQ(e.genre, EtatPiece::Genre::Erreur);
        return e.message;
    }
};

TEST_F(Chargement, DevisDeDemonstration) {
    for (auto cible : {std::optional<Cible>(), std::optional(Cible::modele("impression"))}) {
        const auto e = charger_cible(cible);
        ASSERT_EQ(e.genre, EtatPiece::Genre::Prete) << e.message;
        EXPECT_EQ(e.piece->modele.pages.size(), 3u);
        EXPECT_EQ(e.piece->donnees.lines.size(), 82u);
        EXPECT_EQ(e.piece->donnees.document_code, "DEV-2025-0142");
    }
    // Only a template of that exact name is the demonstration.
    EXPECT_EQ(message(charger_cible(Cible::modele("Impression"))), "HTTP 404 Not Found");
    EXPECT_EQ(message(charger_cible(Cible::document("impression"))), "HTTP 404 Not Found");
}

TEST_F(Chargement, ModelesEtDocuments) {
    auto e = charger_cible(Cible::document("FAC-2025-0318"));
    ASSERT_EQ(e.genre, EtatPiece::Genre::Prete) << e.message;
    EXPECT_FALSE(e.piece->donnees.lines.empty());

    // A template prints alone, even when its body carries data.
    maison().regle("chemin=/api/modele/mdl-avoir&corps=" +
                   std::string(R"({"key":"a","type":"t","themeConfig":["1","2","3","4","5","B",9,)"
                               R"(10,10,10,10],"pages":[],"data":{"lines":[{"type":"line"}]}})"));
    e = charger_cible(Cible::modele("mdl-avoir"));
    ASSERT_EQ(e.genre, EtatPiece::Genre::Prete) << e.message;
    EXPECT_TRUE(e.piece->donnees.lines.empty());

    // A document without data prints its template with none.
    maison().regle("chemin=/api/document/SANS&corps=" +
                   std::string(R"({"key":"a","type":"t","themeConfig":["1","2","3","4","5","B",9,)"
                               R"(10,10,10,10],"pages":[]})"));
    e = charger_cible(Cible::document("SANS"));
    ASSERT_EQ(e.genre, EtatPiece::Genre::Prete) << e.message;
    EXPECT_TRUE(e.piece->donnees.lines.empty());
}

TEST_F(Chargement, MessagesDesEchecs) {
    const std::string modele = R"({"key":"a","type":"t","themeConfig":["1","2","3","4","5","B",9,)"
                               R"(10,10,10,10],"pages":[])";
    maison().regle("chemin=/api/document/NUL&corps=" + modele + R"(,"data":null})");
    EXPECT_TRUE(message(charger_cible(Cible::document("NUL")))
                    .starts_with("Les données du document sont illisibles : "));
    maison().regle("chemin=/api/document/TEXTE&corps=" + modele + R"(,"data":"rien"})");
    EXPECT_TRUE(message(charger_cible(Cible::document("TEXTE")))
                    .starts_with("Les données du document sont illisibles : "));

    // A body that is not one JSON value, or not a template: the reader's words alone.
    maison().regle("chemin=/api/document/COUPE&illisible=1");
    auto m = message(charger_cible(Cible::document("COUPE")));
    EXPECT_FALSE(m.empty());
    EXPECT_FALSE(m.starts_with("Les données")) << m;
    maison().regle("chemin=/api/modele/VIDE&corps={}");
    m = message(charger_cible(Cible::modele("VIDE")));
    EXPECT_NE(m.find("key"), std::string::npos) << m;

    maison().regle("chemin=/api/modele/PANNE&statut=500");
    EXPECT_EQ(message(charger_cible(Cible::modele("PANNE"))), "HTTP 500 Internal Server Error");

    // A refused pass is forgotten, and the piece is the household's to print.
    maison().regle("chemin=/api/document/DEV-2025-0142&statut=401&fois=1");
    EXPECT_EQ(message(charger_cible(Cible::document("DEV-2025-0142"))), message_sans_session);
    EXPECT_FALSE(plateforme::lire_laissez_passer());
    EXPECT_EQ(message(charger_cible(Cible::document("DEV-2025-0142"))), message_sans_session);
    // The demonstration needs no pass.
    EXPECT_EQ(charger_cible(std::nullopt).genre, EtatPiece::Genre::Prete);
}

TEST_F(Chargement, MaisonInjoignable) {
    // Fetched once: the content files are kept.
    ASSERT_EQ(charger_cible(std::nullopt).genre, EtatPiece::Genre::Prete);
    maison().arreter();

    EXPECT_TRUE(message(charger_cible(Cible::document("DEV-2025-0142")))
                    .starts_with("La maison ne répond pas : cet appareil est bien appairé, c'est "
                                 "la connexion qui manque. ("));
    // The demonstration still prints from the kept copies.
    EXPECT_EQ(charger_cible(std::nullopt).genre, EtatPiece::Genre::Prete);

    // Without them, the template's download says what went wrong.
    std::filesystem::remove_all(domicile.dossier_donnees() / "contenu");
    const auto m = message(charger_cible(std::nullopt));
    EXPECT_TRUE(m.starts_with("default-quote.json: ")) << m;
    EXPECT_TRUE(m.ends_with(" (aucune copie locale)")) << m;
}

} // namespace
} // namespace ormelis::presse
