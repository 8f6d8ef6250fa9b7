#pragma once

// One input of the DevTools pipe's fuzz target, shared by the fuzzer and by the test that
// replays the inputs it kept. The first byte says how many read lengths follow, then come those
// lengths (0 to 255 bytes each, used in turn), then the bytes the browser wrote. Cut into reads
// of those lengths, the stream must come back whole: each message once, in order, without its
// NUL, and the unfinished rest still waiting. Each message is then read as the program reads it.

#include "verdict.hpp"
#include "vue/decoupeur.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::fuzz {

inline Verdict tube_input(std::string_view input) {
    std::vector<std::size_t> longueurs;
    if (!input.empty()) {
        std::size_t n = static_cast<unsigned char>(input.front()) % 16;
        input.remove_prefix(1);
        // A read of nothing is the end of the stream: it never reaches the cutter.
        for (; n > 0 && !input.empty(); --n) {
            const std::size_t longueur = static_cast<unsigned char>(input.front());
            longueurs.push_back(std::max<std::size_t>(1, longueur));
            input.remove_prefix(1);
        }
    }
    if (longueurs.empty())
        longueurs.push_back(std::max<std::size_t>(1, input.size()));

    vue::Decoupeur decoupeur;
    std::string rendu;
    std::size_t messages = 0;
    std::string_view reste = input;
    for (std::size_t k = 0; !reste.empty(); ++k) {
        const std::size_t n = std::min(longueurs[k % longueurs.size()], reste.size());
        for (std::string& message : decoupeur.ajouter(reste.substr(0, n))) {
            if (message.find('\0') != std::string::npos)
                return "a message holds a NUL";
            rendu += message;
            rendu += '\0';
            ++messages;
            (void)json::parse(message);
        }
        reste.remove_prefix(n);
    }
    const std::size_t nuls = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\0'));
    if (messages != nuls)
        return "messages: " + std::to_string(messages) + " for " + std::to_string(nuls) + " NULs";
    const std::size_t fin = input.rfind('\0');
    const std::size_t attendu =
        fin == std::string_view::npos ? input.size() : input.size() - fin - 1;
    if (decoupeur.en_attente() != attendu)
        return "bytes waiting: " + std::to_string(decoupeur.en_attente()) + " instead of " +
               std::to_string(attendu);
    if (rendu != input.substr(0, input.size() - attendu))
        return "the messages do not give the stream back";
    return std::nullopt;
}

} // namespace ormelis::fuzz
