#include "essai_attente.hpp"
#include "systeme/appels.hpp"
#include "vue/contingent.hpp"
#include "vue/decoupeur.hpp"
#include "vue/transport_tube.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ormelis::vue::Decoupeur;
namespace systeme = ormelis::systeme;
namespace vue = ormelis::vue;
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

// A message longer than the limit is not kept: the messages before it come out, none after it,
// and what waits of it never passes the limit. A browser that wrote one message without end made
// the program hold all of it: gigabytes within seconds.
TEST(Decoupeur, UnMessagePlusLongQueLaLimiteNEstPasGarde) {
    struct Cas {
        const char* nom;
        std::vector<std::string> lectures;
        std::vector<std::string> attendus;
        bool depasse;
    };
    const std::vector<Cas> cas{
        {"juste à la limite, en une lecture", {"12345678\0"s}, {"12345678"}, false},
        {"juste à la limite, en trois", {"123", "45678", "\0a\0"s}, {"12345678", "a"}, false},
        {"un octet de trop, en une lecture",
         {"a\0"
          "123456789\0b\0"s},
         {"a"},
         true},
        {"un octet de trop, le NUL à venir",
         {"a\0"
          "1234"s,
          "56789", "\0b\0"s},
         {"a"},
         true},
        {"sans fin", std::vector<std::string>(100, "xxx"), {}, true},
    };
    for (const auto& c : cas) {
        Decoupeur d(8);
        std::vector<std::string> recus;
        for (const auto& l : c.lectures) {
            for (auto& m : d.ajouter(l))
                recus.push_back(std::move(m));
            EXPECT_LE(d.en_attente(), 8U) << c.nom;
        }
        EXPECT_EQ(recus, c.attendus) << c.nom;
        EXPECT_EQ(d.depasse(), c.depasse) << c.nom;
        if (c.depasse) {
            EXPECT_EQ(d.en_attente(), 0U) << c.nom;
        }
    }
}

// The pipe's reader meets a message without end: it says so once, before its end, hands over
// the messages that came before it, reads no more, and the browser still writing learns it at
// once, its write failing.
TEST(Decoupeur, UnMessageSansFinArreteLaLectureDuTube) {
    constexpr std::size_t limite = 1'000'000;
    auto vers = systeme::tube();
    auto depuis = systeme::tube();
    ASSERT_TRUE(vers && depuis);
    std::thread navigateur([fd = std::move(depuis->ecriture)] {
        (void)systeme::ecrire_tout(fd.get(), R"({"id":1,"result":{}})"s + '\0' +
                                                 R"({"method":"x","params":{"v":")");
        const std::string octets(std::size_t{64} * 1024, 'a');
        // Until the program closes its end: the write fails then (SIGPIPE is ignored).
        while (systeme::ecrire_tout(fd.get(), octets)) {
        }
    });
    std::mutex mutex;
    std::condition_variable arrive;
    std::vector<std::string> evenements;
    bool fini = false;
    {
        vue::TransportTube transport(std::move(vers->ecriture), std::move(depuis->lecture), limite);
        transport.demarrer(vue::Recepteur{
            .message =
                [&](std::string m) {
                    std::lock_guard verrou(mutex);
                    evenements.push_back(std::move(m));
                },
            .fin =
                [&] {
                    std::lock_guard verrou(mutex);
                    evenements.emplace_back("fin");
                    fini = true;
                    arrive.notify_one();
                },
            .trop_long =
                [&](std::size_t l) {
                    std::lock_guard verrou(mutex);
                    evenements.push_back("trop long : " + std::to_string(l));
                },
        });
        std::unique_lock verrou(mutex);
        ASSERT_TRUE(
            arrive.wait_for(verrou, ormelis::essai::limite_par_defaut, [&] { return fini; }));
    }
    // The browser's write failed: it is done.
    navigateur.join();
    EXPECT_EQ(evenements,
              (std::vector<std::string>{R"({"id":1,"result":{}})", "trop long : 1000000", "fin"}));
}

// A browser that writes well-formed messages as fast as its pipe takes them, to a program that
// handles them one at a time: the pipe's reader waits while the ceiling's worth are unhandled, so
// the program never holds more of them than that, and the browser, its pipe full, gets no further
// ahead than what the pipe and one read hold. The reader used to read as fast as the browser
// wrote, and the program held every message it could not handle yet: gigabytes in minutes.
TEST(Contingent, LeTubeNEstPasLuPlusVitequeSesMessagesNeSontTraites) {
    constexpr std::size_t plafond = 16;
    constexpr std::size_t a_traiter = 20000;
    const std::string message = std::string(R"({"method":"Essai.deluge","params":{}})") + '\0';
    auto vers = systeme::tube();
    auto depuis = systeme::tube();
    ASSERT_TRUE(vers && depuis);
    std::atomic<std::size_t> ecrits{0};
    std::thread navigateur([&ecrits, &message, fd = std::move(depuis->ecriture)] {
        // Until the program closes its end: the write fails then (SIGPIPE is ignored).
        while (systeme::ecrire_tout(fd.get(), message))
            ++ecrits;
    });

    vue::Contingent contingent(plafond);
    std::mutex mutex;
    std::condition_variable arrive;
    std::deque<std::string> recus;
    bool fini = false;
    {
        vue::TransportTube transport(std::move(vers->ecriture), std::move(depuis->lecture));
        transport.demarrer(vue::Recepteur{
            .message =
                [&](std::string m) {
                    contingent.entrer();
                    std::lock_guard verrou(mutex);
                    recus.push_back(std::move(m));
                    arrive.notify_one();
                },
            .fin =
                [&] {
                    std::lock_guard verrou(mutex);
                    fini = true;
                    arrive.notify_one();
                },
            .attendre_place = [&contingent] { contingent.attendre_place(); },
        });
        // The program's side, one message at a time.
        std::size_t ecart_max = 0;
        for (std::size_t traites = 0; traites < a_traiter; ++traites) {
            std::unique_lock verrou(mutex);
            arrive.wait(verrou, [&] { return !recus.empty() || fini; });
            ASSERT_FALSE(recus.empty());
            EXPECT_EQ(recus.front(), message.substr(0, message.size() - 1));
            recus.pop_front();
            verrou.unlock();
            contingent.sortir();
            ecart_max = std::max(ecart_max, ecrits.load() - traites);
        }
        // At most the ceiling held, and the browser no further ahead than the ceiling, the pipe
        // (64 KiB) and one read (64 KiB) of messages.
        EXPECT_LE(contingent.plus_haut(), plafond);
        EXPECT_LE(ecart_max, plafond + 2 * (std::size_t{64} * 1024 / message.size() + 1) + 1);
        // The reader may wait for room: the pipe closed, it is let go and sees the close.
        transport.fermer();
        contingent.fermer();
    }
    navigateur.join();
}

} // namespace
