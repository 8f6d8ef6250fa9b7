// The embedded style sheet: its parts in order, the print rules to the letter, and every class
// that the markup uses.
#include "assets/feuille_de_style.hpp"
#include "vue/configuration_fenetre.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ormelis::assets::feuille_de_style;

// Counts matches by restarting the search one character past each hit, so overlapping matches all
// count: "aaa" holds "aa" twice.
std::size_t compter(std::string_view texte, std::string_view motif) {
    std::size_t n = 0;
    for (auto i = texte.find(motif); i != std::string_view::npos; i = texte.find(motif, i + 1))
        ++n;
    return n;
}

// A class as its selector reads in the sheet: ".text-\[8px\]", ".hover\:underline".
std::string selecteur(std::string_view classe) {
    // Builds the selector by putting a backslash before each character of the set below and
    // copying the rest as it is: "text-muted-foreground/70" becomes ".text-muted-foreground\/70".
    std::string s = ".";
    for (char c : classe) {
        if (std::string_view("[]:/.()%#,").find(c) != std::string_view::npos)
            s += '\\';
        s += c;
    }
    return s;
}

// Checks where each part of the sheet sits: font faces first, then the :root variables, the
// tailwind build, the morvelin rules, and the print rules last.
TEST(FeuilleDeStyle, TientSesPartiesDansLOrdre) {
    const std::string_view f = feuille_de_style;
    ASSERT_TRUE(f.starts_with("@font-face{font-family:\"Barlow\";"));
    // The text faces, then the two faces of the few symbols they lack.
    EXPECT_EQ(compter(f, "@font-face"), 10u);
    for (const char* face :
         {"\"Barlow\";font-style:normal;font-display:swap;font-weight:400;",
          "\"Barlow\";font-style:normal;font-display:swap;font-weight:500;",
          "\"Barlow\";font-style:normal;font-display:swap;font-weight:600;",
          "\"Barlow\";font-style:normal;font-display:swap;font-weight:700;",
          "\"Barlow\";font-style:normal;font-display:swap;font-weight:800;",
          "\"Barlow Condensed\";font-style:normal;font-display:swap;font-weight:600;",
          "\"Barlow Condensed\";font-style:normal;font-display:swap;font-weight:700;",
          "\"Caveat\";font-style:normal;font-display:swap;font-weight:400 700;"})
        EXPECT_NE(f.find(std::string("@font-face{font-family:") + face +
                         "src:url(data:font/woff2;base64,d09GMg"),
                  std::string_view::npos)
            << face;
    // The two symbol faces differ only after "unicode-range:U+", so this prefix must match exactly
    // twice.
    EXPECT_EQ(compter(f, "@font-face{font-family:\"Morvelin Symboles\";font-style:normal;"
                         "font-display:block;font-weight:100 900;unicode-range:U+"),
              2u);
    // Nothing is fetched at run time.
    EXPECT_EQ(f.find("url(http"), std::string_view::npos);
    EXPECT_EQ(f.find("@import"), std::string_view::npos);

    // The variables block is matched whole, so any change to a family list or to its order fails
    // here.
    const auto variables =
        f.find(":root{--font-geist-sans:\"Barlow\",\"Morvelin Symboles\";--font-barlow-condensed:"
               "\"Barlow Condensed\",\"Morvelin Symboles\";--font-caveat:\"Caveat\",\"Morvelin "
               "Symboles\";}");
    // The tailwind build is located by its banner comment, version included.
    const auto tailwind = f.find("/*! tailwindcss v4.3.3 ");
    const auto morvelin = f.find("--morvelin-ombre-feuille: 0 1px 2px #1e19141a, 0 12px 40px "
                                 "-12px #1e191440;");
    // The first print rule marks where the print section starts.
    const auto impression = f.find("@page { size: A4; margin: 0; }");
    // Each position must be found before it is compared, since npos would otherwise compare above
    // everything and the order checks would mean nothing.
    ASSERT_NE(variables, std::string_view::npos);
    ASSERT_NE(tailwind, std::string_view::npos);
    ASSERT_NE(morvelin, std::string_view::npos);
    ASSERT_NE(impression, std::string_view::npos);
    // Comparing with the last @font-face puts every face, text and symbol alike, before the
    // variables.
    EXPECT_GT(variables, f.rfind("@font-face"));
    EXPECT_LT(variables, tailwind);
    EXPECT_LT(tailwind, morvelin);
    EXPECT_LT(morvelin, impression);

    // The window's head is this sheet in one <style>.
    const auto tete = ormelis::vue::configuration_fenetre().tete;
    // The head must be nothing but this sheet in a style element, with no other markup.
    EXPECT_EQ(tete, "<style>" + std::string(f) + "</style>");
}

// Each print rule is matched word for word, spaces and line breaks included.
TEST(FeuilleDeStyle, PorteLesReglesDImpressionALaLettre) {
    const std::string_view f = feuille_de_style;
    const char* regles[] = {
        "@page { size: A4; margin: 0; }",
        ".morvelin-impression .morvelin-titre,\n.morvelin-impression .morvelin-sous-titre { "
        "display: none; }",
        "body:has(.morvelin-impression) { min-height: 0; padding: 0; margin: 0; background: "
        "#ffffff; }",
        ".morvelin-impression .morvelin-rotative { max-width: none; padding: 0; margin: 0; }",
        ".morvelin-impression .morvelin-page { width: 210mm; height: 297mm; aspect-ratio: auto; "
        "padding: 0; margin: 0; border: 0; border-radius: 0; box-shadow: none; break-after: "
        "page; }",
        ".morvelin-impression .morvelin-page:last-child { break-after: auto; }",
    };
    // A rule whose spacing or line breaks differ from the text here is not found.
    for (const char* r : regles)
        EXPECT_NE(f.find(r), std::string_view::npos) << r;
    // They come last, so nothing before them can override them.
    EXPECT_TRUE(f.ends_with(".morvelin-impression .morvelin-page:last-child { break-after: auto; "
                            "}\n"));
}

// Checks for the morvelin declarations that the markup depends on, each as an exact piece of text.
TEST(FeuilleDeStyle, PorteLesReglesMorvelinDontLeBalisageSeSert) {
    const std::string_view f = feuille_de_style;
    for (const char* r :
         {"--morvelin-mono: ui-monospace, \"SFMono-Regular\", \"Menlo\", "
          "\"Consolas\", monospace;",
          ".morvelin-page {", "aspect-ratio: 210/297;", "color: #111827;",
          "box-shadow: var(--morvelin-ombre-feuille);", "border-radius: .125rem;",
          ".morvelin-titre {", ".morvelin-sous-titre {", "font-family: var(--morvelin-mono);",
          "font-size: .65rem;", ".morvelin-patience,\n.morvelin-panne {", "padding: 3rem 0;"})
        EXPECT_NE(f.find(r), std::string_view::npos) << r;
}

// Every utility class that the page renderer and the screens write is in the built sheet, with
// its theme values, variants and plugin behind it.
TEST(FeuilleDeStyle, ContientChaqueClasseDuBalisage) {
    // The list is read from the assets folder given at build time by ORMELIS_WEB_ASSETS.
    std::ifstream liste(ORMELIS_WEB_ASSETS "/classes_utilisees.txt");
    ASSERT_TRUE(liste);
    std::vector<std::string> classes;
    // Stream extraction splits on any white space, so each word of the list is read as one class.
    for (std::string c; liste >> c;)
        classes.push_back(c);
    // More than 200 classes shows that the list was read in full; an empty or cut-short file fails
    // here before any class is checked.
    ASSERT_GT(classes.size(), 200u);
    // And a few that must be there whatever the list says.
    for (const char* c :
         {"text-muted-foreground", "text-destructive", "bg-primary", "text-primary-foreground",
          "text-accent", "border-border", "font-handwriting", "tabular-nums", "text-[11px]",
          "text-muted-foreground/70", "prose", "print:hidden"})
        classes.emplace_back(c);
    const std::string_view f = feuille_de_style;
    // Each class is looked up as its escaped selector, because the sheet writes characters such as
    // "[" or "/" with a backslash before them.
    for (const auto& c : classes)
        EXPECT_NE(f.find(selecteur(c)), std::string_view::npos) << c;
}

} // namespace
