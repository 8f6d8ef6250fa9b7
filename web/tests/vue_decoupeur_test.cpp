#include "vue/decoupeur.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using ormelis::vue::Decoupeur;
using namespace std::string_literals;

namespace {

struct CasDecoupe {
    const char* nom;
    std::vector<std::string> lectures;
    std::vector<std::string> attendus;
    std::size_t reste;
};

// However the pipe's reads fall, the messages come out whole and in order.
TEST(Decoupeur, RendLesMessagesEntiersQuelleQueSoitLaCoupe) {
    const std::vector<CasDecoupe> cas{
        {"un message en une lecture", {"{\"id\":1}\0"s}, {"{\"id\":1}"}, 0},
        {"deux messages en une lecture", {"a\0b\0"s}, {"a", "b"}, 0},
        {"un message coupé en trois", {"{\"i", "d\":", "2}\0"s}, {"{\"id\":2}"}, 0},
        {"la coupe juste avant le NUL", {"abc", "\0"s}, {"abc"}, 0},
        {"la coupe juste après le NUL", {"abc\0"s, "de"}, {"abc"}, 2},
        {"un message vide", {"\0"s}, {""}, 0},
        {"un reste sans fin", {"abc"}, {}, 3},
        {"fin d'un message et début du suivant", {"ab", "c\0de"s, "f\0"s}, {"abc", "def"}, 0},
        {"octets UTF-8 coupés", {"\xC3", "\xA9\0"s}, {"\xC3\xA9"}, 0},
    };
    for (const auto& c : cas) {
        Decoupeur d;
        std::vector<std::string> recus;
        for (const auto& l : c.lectures)
            for (auto& m : d.ajouter(l))
                recus.push_back(std::move(m));
        EXPECT_EQ(recus, c.attendus) << c.nom;
        EXPECT_EQ(d.en_attente(), c.reste) << c.nom;
    }
}

} // namespace
