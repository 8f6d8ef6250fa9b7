// The system layer's text module: lines, ASCII case, hex digits, percent-encoding and the safe
// file name.
#include "systeme/texte.hpp"

#include <gtest/gtest.h>

namespace ormelis::systeme {
namespace {

using namespace std::string_literals;

TEST(Lignes, CoupeesAChaqueSautDeLigne) {
    using Lignes = std::vector<std::string_view>;
    const std::pair<std::string_view, Lignes> cas[] = {
        {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"\n", {""}}, {"a\r\n\nb", {"a\r", "", "b"}},
    };
    for (const auto& [texte, attendues] : cas)
        EXPECT_EQ(lignes(texte), attendues) << texte;
}

TEST(CasseAscii, SeulesLesLettresAsciiChangent) {
    EXPECT_EQ(minuscules_ascii("HKCU\\Software\\ÉTÉ"), "hkcu\\software\\ÉtÉ");
    EXPECT_TRUE(egal_sans_casse("HKEY_CURRENT_USER", "hkey_current_user"));
    EXPECT_FALSE(egal_sans_casse("Été", "été"));
    EXPECT_FALSE(egal_sans_casse("https", "http"));
    EXPECT_EQ(minuscule_ascii('['), '['); // just past Z
    EXPECT_EQ(minuscule_ascii('@'), '@'); // just before A
}

TEST(Hexa, AllerRetourEtRefus) {
    const std::vector<unsigned char> octets = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(en_hexa(octets, Casse::Minuscules), "000fa5ff");
    EXPECT_EQ(en_hexa(octets, Casse::Majuscules), "000FA5FF");
    EXPECT_EQ(depuis_hexa("000fa5ff"), octets);
    EXPECT_EQ(depuis_hexa(""), std::vector<unsigned char>{});
    for (std::string_view refuse : {"0", "000FA5FF", "0g", "0x"})
        EXPECT_EQ(depuis_hexa(refuse), std::nullopt) << refuse;
}

TEST(EncoderPourcent, OctetsNonReserves) {
    const std::pair<std::string, std::string> cas[] = {
        {"Poste de Zoé", "Poste%20de%20Zo%C3%A9"},
        {"Préparation d'essai", "Pr%C3%A9paration%20d%27essai"},
        {"azAZ09-._~", "azAZ09-._~"},
        {"a/b?c&d=e+f#g%h", "a%2Fb%3Fc%26d%3De%2Bf%23g%25h"},
        {"", ""},
        {std::string("\x00\x7f\xff", 3), "%00%7F%FF"},
        {"😀", "%F0%9F%98%80"},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(encoder_pourcent(texte), attendu) << texte;
}

TEST(SegmentChemin, UnSeulSegmentMemeAvecDesPoints) {
    const std::pair<std::string_view, std::string_view> cas[] = {
        {"abcXYZ019-_.~", "abcXYZ019-_.~"},
        {"", ""},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"a/b", "a%2Fb"},
        {"%2F", "%252F"},
        {std::string_view("\xFF\x00", 2), "%FF%00"},
    };
    for (const auto& [entree, sortie] : cas)
        EXPECT_EQ(segment_chemin(std::string(entree)), sortie) << entree;
}

// Names of household items as they come: whatever they hold, the file name made of them reads
// as it is and is never hidden.
TEST(NomDeFichier, ListeDesNoms) {
    const std::pair<std::string_view, std::string_view> cas[] = {
        {"Devis DEV-2025-0142 — Rénovation", "Devis DEV-2025-0142 — Rénovation"},
        {"Devis: client/chantier", "Devis  client chantier"},
        {"a\"b*c<d>e?f\\g|h", "a b c d e f g h"},
        {"ligne\nsuite\ttab\x7F\u0085fin", "ligne suite tab  fin"},
        // Bidirectional controls: marks, embeddings, overrides, isolates, the Arabic letter mark.
        {"facture\u202Efdp.exe", "facturefdp.exe"},
        {"\u200Ea\u200Fb\u061Cc", "abc"},
        {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"},
        {"\u2066a\u2067b\u2068c\u2069", "abc"},
        // Zero-width characters.
        {"fac\u200Btu\u200Cr\u200De", "facture"},
        {"\uFEFFDevis\u2060", "Devis"},
        {"\u202E\u200B", ""},
        // Never a hidden file, ".", or "..": leading dots go, with the blanks among them.
        {".bashrc", "bashrc"},
        {"..", ""},
        {".", ""},
        {"...devis", "devis"},
        {" . .\u00A0.\u200B. avoir", "avoir"},
        {"\u200B.cache", "cache"},
        {"./x", "x"},
        // Dots elsewhere stay.
        {"v1.2 .final.", "v1.2 .final."},
        // Blanks inside stay, two in a row included; those at the ends go.
        {"\u00A0 deux  blancs \u3000", "deux  blancs"},
        {"", ""},
        {std::string_view("\xFF\x00z", 3), "\uFFFD z"},
    };
    for (const auto& [nom, attendu] : cas) {
        EXPECT_EQ(nom_de_fichier(nom), attendu) << nom;
        if (!attendu.empty()) {
            EXPECT_TRUE(nom_de_fichier_sur(nom_de_fichier(nom))) << nom;
        }
    }
}

TEST(NomDeFichierSur, UneEntreeSimpleDuDossier) {
    for (std::string_view bon : {"devis 12.pdf", "...", ".cache", "Été — avoir.pdf", "a~b"})
        EXPECT_TRUE(nom_de_fichier_sur(bon)) << bon;
    for (std::string_view mauvais : {"", ".", "..", "a/b", "a\\b", "/", "\x01", "a\x7F"})
        EXPECT_FALSE(nom_de_fichier_sur(mauvais)) << mauvais;
    EXPECT_FALSE(nom_de_fichier_sur("a\0b"s));
    // The file systems' limit, in bytes.
    EXPECT_TRUE(nom_de_fichier_sur(std::string(255, 'x')));
    EXPECT_FALSE(nom_de_fichier_sur(std::string(256, 'x')));
}

} // namespace
} // namespace ormelis::systeme
