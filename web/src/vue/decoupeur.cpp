#include "vue/decoupeur.hpp"

namespace ormelis::vue {

std::vector<std::string> Decoupeur::ajouter(std::string_view octets) {
    std::vector<std::string> messages;
    for (;;) {
        const auto nul = octets.find('\0');
        if (nul == std::string_view::npos)
            break;
        reste_.append(octets.substr(0, nul));
        messages.push_back(std::move(reste_));
        reste_.clear();
        octets.remove_prefix(nul + 1);
    }
    reste_.append(octets);
    return messages;
}

} // namespace ormelis::vue
