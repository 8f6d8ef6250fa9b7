#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ormelis::vue {

// Cuts the DevTools pipe's byte stream into messages: each message ends with a NUL byte, and a
// read may end anywhere, inside a message or between several.
class Decoupeur {
public:
    // The whole messages that these bytes complete, in order, without their NUL.
    [[nodiscard]] std::vector<std::string> ajouter(std::string_view octets);
    // Bytes of a message not finished yet.
    [[nodiscard]] std::size_t en_attente() const { return reste_.size(); }

private:
    std::string reste_;
};

} // namespace ormelis::vue
