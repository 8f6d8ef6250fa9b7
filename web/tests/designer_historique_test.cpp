// The undo history: its cap, and undo and redo walking the snapshots both ways.

#include "designer/historique.hpp"
#include "essai_designer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

// Snapshots told apart by their key.
Instantane version(int n) {
    // Only the key is set, so a snapshot is identified by its key alone; `cle` reads it back for
    // the comparisons.
    kinds::TemplateEntree modele;
    modele.key = fmt::format("v{}", n);
    return modele;
}

std::string cle(const Instantane& i) {
    // A snapshot holding no template reads as "(aucun)", which no `version` key can equal.
    return i ? i->key : "(aucun)";
}

TEST(HistoriqueTest, LePlafondGardeLesCinquanteDernieres) {
    struct Cas {
        int notes;
        std::size_t gardees;
        std::string plus_ancienne;
    };
    // Sixty notes of v0 to v59 keep the last fifty, so the ten oldest (v0 to v9) drop and the
    // front is v10. Fifty-one notes drop only v0.
    for (const Cas& c :
         {Cas{1, 1, "v0"}, Cas{50, 50, "v0"}, Cas{51, 50, "v1"}, Cas{60, 50, "v10"}}) {
        Historique h;
        for (int i = 0; i < c.notes; ++i)
            noter(h, version(i));
        ASSERT_EQ(h.annulations.size(), c.gardees) << c.notes;
        EXPECT_EQ(cle(h.annulations.front()), c.plus_ancienne) << c.notes;
        EXPECT_EQ(cle(h.annulations.back()), cle(version(c.notes - 1)));
    }
}

TEST(HistoriqueTest, AnnulerCinquanteFoisApresSoixanteModifications) {
    Historique h;
    Instantane courant = version(0);
    // Each pass notes the snapshot it is about to replace, so the current ends as v60 while the
    // capped undo list holds v10 to v59.
    for (int i = 1; i <= 60; ++i) {
        noter(h, courant);
        courant = version(i);
    }
    int annulations = 0;
    // Each undo moves the snapshot it leaves onto the redo list, which is why fifty redos remain
    // once the undo list runs dry.
    while (auto precedent = annuler_etape(h, courant)) {
        courant = std::move(*precedent);
        ++annulations;
    }
    EXPECT_EQ(annulations, 50);
    EXPECT_EQ(cle(courant), "v10");
    EXPECT_EQ(h.retablissements.size(), 50u);
}

TEST(HistoriqueTest, AnnulerPuisRetablirRevientALaDerniere) {
    Historique h;
    noter(h, version(0));
    noter(h, version(1));
    Instantane courant = version(2);
    courant = *annuler_etape(h, courant);
    courant = *annuler_etape(h, courant);
    EXPECT_EQ(cle(courant), "v0");
    courant = *retablir_etape(h, courant);
    courant = *retablir_etape(h, courant);
    EXPECT_EQ(cle(courant), "v2");
    EXPECT_TRUE(h.retablissements.empty());
    // After both redos, nothing is left to redo, and the two snapshots are back on the undo list.
    EXPECT_FALSE(retablir_etape(h, courant).has_value());
    EXPECT_EQ(h.annulations.size(), 2u);
}

TEST(HistoriqueTest, UneNouvelleNoteEffaceLesRetablissements) {
    Historique h;
    noter(h, version(0));
    auto precedent = annuler_etape(h, version(1));
    ASSERT_TRUE(precedent);
    ASSERT_EQ(h.retablissements.size(), 1u);
    // Noting after an undo discards the redo that undo had stored.
    noter(h, *precedent);
    EXPECT_TRUE(h.retablissements.empty());
}

TEST(HistoriqueTest, SansEtapeRienNeRevientEtLeCourantEstPerdu) {
    Historique h;
    EXPECT_FALSE(annuler_etape(h, version(1)).has_value());
    // An undo with nothing to undo keeps the history unchanged, and the current snapshot passed in
    // is not stored as a redo.
    EXPECT_EQ(h, Historique{});
    // A snapshot may hold no template, and comes back as such.
    noter(h, std::nullopt);
    auto precedent = annuler_etape(h, version(1));
    ASSERT_TRUE(precedent.has_value());
    EXPECT_FALSE(precedent->has_value());
}

} // namespace
} // namespace ormelis::designer
