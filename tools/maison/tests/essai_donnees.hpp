#pragma once

#include "json/reader.hpp"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::essai {

// The stand-in's sample papers.
inline const std::filesystem::path donnees = MAISON_DONNEES;

// A file of the samples read as JSON; one that does not read fails the test.
inline json::Value lire_json(const std::filesystem::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << flux.rdbuf();
    auto valeur = json::parse(texte.str());
    EXPECT_TRUE(valeur.has_value())
        << chemin << " : " << (valeur ? "" : valeur.error().to_string());
    return valeur ? *valeur : json::Value();
}

} // namespace ormelis::essai
