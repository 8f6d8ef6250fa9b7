#pragma once

// One input of the pairing callback's fuzz target, shared by the fuzzer and by the test that
// replays the inputs it kept. The bytes are what a client sends to the loopback listener: they go
// through a socket to the listener's own reader, and the line it takes is read for a code. The
// line is the input's first line, or its start when no line feed comes within the limit, only
// ever valid UTF-8; a code comes only with the expected state and only well formed.

#include "plateforme/ecouteur.hpp"
#include "text/unicode.hpp"
#include "verdict.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace ormelis::fuzz {

inline constexpr std::string_view etat_rappel = "etat-attendu_0123";

inline Verdict rappel_input(std::string_view octets) {
    // More than a socket holds could not be written before the reader starts.
    octets = octets.substr(0, 64 * 1024);
    int paire[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, paire) != 0)
        return std::nullopt;
    for (std::string_view reste = octets; !reste.empty();) {
        const auto n = ::send(paire[1], reste.data(), reste.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        reste.remove_prefix(static_cast<std::size_t>(n));
    }
    ::shutdown(paire[1], SHUT_WR);
    const auto ligne = plateforme::lire_ligne_de_requete(
        paire[0], std::chrono::steady_clock::now() + std::chrono::seconds(5));
    ::close(paire[0]);
    ::close(paire[1]);

    const auto lf = octets.find('\n');
    const std::string_view premiere =
        lf == std::string_view::npos ? octets : octets.substr(0, lf + 1);
    const bool attendue =
        premiere.size() < plateforme::taille_ligne_max + (lf != std::string_view::npos ? 1 : 0) &&
        text::is_utf8(premiere);
    if (!ligne)
        return attendue ? Verdict("the first line was not taken") : std::nullopt;
    if (!attendue || *ligne != premiere)
        return "the line taken is not the input's first line";

    const auto code = plateforme::code_de_la_ligne(*ligne, etat_rappel);
    if (!code)
        return std::nullopt;
    if (code->empty() || code->size() > 128 ||
        code->find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
            std::string::npos)
        return "an ill-formed code was taken: " + *code;
    if (!ligne->starts_with("GET ") ||
        ligne->find("state=" + std::string(etat_rappel)) == std::string::npos ||
        ligne->find("code=" + *code) == std::string::npos)
        return "a code was taken from a line without the expected state";
    return std::nullopt;
}

} // namespace ormelis::fuzz
