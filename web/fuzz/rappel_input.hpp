#pragma once

// One input of the pairing callback's fuzz target, shared by the fuzzer and by the test that
// replays the inputs it kept. The bytes are what a client sends to the loopback listener: they go
// through a socket, in pieces of growing lengths (1, 2, 3… bytes, so that a line feed or a
// character falls anywhere in a read), to the reader of request lines that pairing and the
// browser self-test share, read as they arrive; the line it takes is read for a code. The line is
// the input's first line, or all of the input when it ends within the limit without a line feed,
// only ever valid UTF-8; a code comes only with the expected state and only well formed.

#include "plateforme/ecouteur.hpp"
#include "text/unicode.hpp"
#include "verdict.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace ormelis::fuzz {

inline constexpr std::string_view etat_rappel = "etat-attendu_0123";

inline Verdict rappel_input(std::string_view octets) {
    using Etat = plateforme::LigneDeRequete::Etat;
    int paire[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, paire) != 0)
        return std::nullopt;
    plateforme::LigneDeRequete lecteur;
    std::string_view reste = octets;
    // Each piece is read once sent: a read takes all that waits. The reader is done at the latest
    // when the limit is reached or the stream ends.
    for (std::size_t longueur = 1; lecteur.etat() == Etat::EnCours && longueur < 1000; ++longueur) {
        if (reste.empty())
            ::shutdown(paire[1], SHUT_WR);
        for (std::string_view morceau = reste.substr(0, longueur); !morceau.empty();) {
            const auto n = ::send(paire[1], morceau.data(), morceau.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            morceau.remove_prefix(static_cast<std::size_t>(n));
        }
        reste.remove_prefix(std::min(longueur, reste.size()));
        (void)lecteur.lire(paire[0]);
    }
    ::close(paire[0]);
    ::close(paire[1]);
    if (lecteur.etat() == Etat::EnCours)
        return "the reader never ended";
    const std::optional<std::string> ligne =
        lecteur.etat() == Etat::Lue ? std::optional(lecteur.texte()) : std::nullopt;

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
