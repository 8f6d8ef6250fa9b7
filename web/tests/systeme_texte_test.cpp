// The system layer's text module: UTF-8, white space, ASCII case, hex digits, percent-encoding
// and the safe file name.
#include "systeme/texte.hpp"

#include <gtest/gtest.h>

namespace ormelis::systeme {
namespace {

using namespace std::string_literals;

TEST(Utf8, SequencesInvalidesRemplaceesParFaute) {
    struct Cas {
        std::string octets;
        std::string texte;
        bool valide;
    };
    const Cas cas[] = {
        {"", "", true},
        {"Zoé 😀", "Zoé 😀", true},
        {"\xFF", "\uFFFD", false},
        // A cut sequence is one fault, then what follows is read again.
        {"a\xE2\x82z", "a\uFFFDz", false},
        // Overlong forms, surrogates and code points above U+10FFFF are never valid.
        {"\xC0\xAF", "\uFFFD\uFFFD", false},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", false},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\x00"s, "\x00"s, true},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(utf8_avec_remplacement(c.octets), c.texte) << c.octets;
        EXPECT_EQ(est_utf8(c.octets), c.valide) << c.octets;
    }
}

TEST(Utf8, PointDeCodeEtLongueur) {
    const std::string texte = "aé€😀";
    std::vector<std::pair<char32_t, std::size_t>> lus;
    for (std::size_t i = 0; i < texte.size();) {
        const auto p = point_de_code_a(texte, i);
        lus.emplace_back(p.valeur, p.longueur);
        i += p.longueur;
    }
    const std::vector<std::pair<char32_t, std::size_t>> attendus = {
        {U'a', 1}, {U'é', 2}, {U'€', 3}, {U'😀', 4}};
    EXPECT_EQ(lus, attendus);
}

// Whatever the bytes, stepping from character to character reads each broken sequence as one
// U+FFFD, as long as the lossy decoding's fault, and stops at the end: the text is copied to a
// buffer of its exact size, so a read past it shows under the address sanitizer.
TEST(Utf8, PointDeCodeDesOctetsInvalides) {
    using Lus = std::vector<std::pair<char32_t, std::size_t>>;
    constexpr char32_t R = U'\uFFFD';
    struct Cas {
        std::string octets;
        Lus lus;
    };
    const Cas cas[] = {
        // Cut short, at the end or before another character.
        {"\xC3", {{R, 1}}},
        {"\xE2\x82", {{R, 2}}},
        {"\xF0\x9F\x98", {{R, 3}}},
        {"\xC3(", {{R, 1}, {U'(', 1}}},
        {"\xE2\x82z", {{R, 2}, {U'z', 1}}},
        // Overlong forms: each byte a fault.
        {"\xC0\xAF", {{R, 1}, {R, 1}}},
        {"\xE0\x80\xAF", {{R, 1}, {R, 1}, {R, 1}}},
        {"\xF0\x8F\xBF\xBF", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        // Surrogates, and code points above U+10FFFF.
        {"\xED\xA0\x80", {{R, 1}, {R, 1}, {R, 1}}},
        {"\xF4\x90\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        {"\xF5\x80\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        // Stray bytes: a continuation byte is not the Latin-1 character of its value.
        {"\x85\xA0", {{R, 1}, {R, 1}}},
        {"\xFF", {{R, 1}}},
        // The valid sequences at the edges of those ranges.
        {"\xC2\x80", {{U'\u0080', 2}}},
        {"\xE0\xA0\x80", {{U'\u0800', 3}}},
        {"\xED\x9F\xBF", {{U'\uD7FF', 3}}},
        {"\xEE\x80\x80", {{U'\uE000', 3}}},
        {"\xF0\x90\x80\x80", {{U'\U00010000', 4}}},
        {"\xF4\x8F\xBF\xBF", {{U'\U0010FFFF', 4}}},
    };
    for (const auto& c : cas) {
        const std::vector<char> tampon(c.octets.begin(), c.octets.end());
        const std::string_view texte(tampon.data(), tampon.size());
        Lus lus;
        std::string remplace;
        for (std::size_t i = 0; i < texte.size();) {
            const auto p = point_de_code_a(texte, i);
            lus.emplace_back(p.valeur, p.longueur);
            remplace += p.valeur == R ? "\uFFFD" : std::string(texte.substr(i, p.longueur));
            i += p.longueur;
        }
        EXPECT_EQ(lus, c.lus) << c.octets;
        EXPECT_EQ(remplace, utf8_avec_remplacement(c.octets)) << c.octets;
    }
}

TEST(Lignes, CoupeesAChaqueSautDeLigne) {
    using Lignes = std::vector<std::string_view>;
    const std::pair<std::string_view, Lignes> cas[] = {
        {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"\n", {""}}, {"a\r\n\nb", {"a\r", "", "b"}},
    };
    for (const auto& [texte, attendues] : cas)
        EXPECT_EQ(lignes(texte), attendues) << texte;
}

TEST(Blancs, UnicodeAuxDeuxBoutsSeulement) {
    struct Cas {
        std::string_view texte;
        std::string_view net;
        std::string_view sans_fin;
    };
    const Cas cas[] = {
        {"", "", ""},
        {" \t\n", "", ""},
        {"\u00A0\u3000 Poste de Zoé\u2009\u2028", "Poste de Zoé", "\u00A0\u3000 Poste de Zoé"},
        // A zero-width space is not white space.
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(sans_blancs(c.texte), c.net) << c.texte;
        EXPECT_EQ(sans_blancs_a_la_fin(c.texte), c.sans_fin) << c.texte;
    }
    EXPECT_TRUE(est_blanc(U'\u0085'));
    EXPECT_FALSE(est_blanc(U'\u200B'));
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
