#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::vue {

// The longest message the browser may send, in bytes. The largest it sends the program, a
// 5,000-line piece's measurements and the pages of its PDF read back, are a few megabytes: this
// leaves room for pieces far larger, and bounds what a browser that never ends its message makes
// the program hold.
inline constexpr std::size_t taille_message_max = 64'000'000;

// A size in the lines' words: "64 Mo" (a million bytes each), "512 octets".
[[nodiscard]] std::string texte_taille(std::size_t octets);

// Cuts the DevTools pipe's byte stream into messages: each message ends with a NUL byte, and a
// read may end anywhere, inside a message or between several. A message longer than `limite` is
// not kept: from it on, nothing more is cut (depasse()).
class Decoupeur {
public:
    explicit Decoupeur(std::size_t limite = taille_message_max) : limite_(limite) {}

    // The whole messages that these bytes complete, in order, without their NUL; those before a
    // message past the limit, and none after it.
    [[nodiscard]] std::vector<std::string> ajouter(std::string_view octets);
    // Bytes of a message not finished yet; never more than the limit.
    [[nodiscard]] std::size_t en_attente() const { return reste_.size(); }
    // A message went past the limit.
    [[nodiscard]] bool depasse() const { return depasse_; }

private:
    // Appends a piece of the current message, or notes that it goes past the limit.
    bool prolonger(std::string_view morceau);

    std::size_t limite_;
    std::string reste_;
    bool depasse_ = false;
};

} // namespace ormelis::vue
