#include "vue/decoupeur.hpp"

namespace ormelis::vue {

std::string texte_taille(std::size_t octets) {
    constexpr std::size_t mega = 1'000'000;
    if (octets >= mega && octets % mega == 0)
        return std::to_string(octets / mega) + " Mo";
    return std::to_string(octets) + " octets";
}

bool Decoupeur::prolonger(std::string_view morceau) {
    const std::size_t besoin = reste_.size() + morceau.size();
    if (besoin > limite_) {
        depasse_ = true;
        reste_ = std::string();
        return false;
    }
    // A message that goes on over several reads grows by halves of the limit (the limit, a half of
    // it, a quarter…): one that nears the limit is moved once from a room of half the limit, so
    // that the program never holds more than the limit for it, even while it moves. Doubling from
    // its first read's size would hold up to half as much again. One that a read holds whole is
    // held at its own size.
    if (!reste_.empty() && besoin > reste_.capacity()) {
        std::size_t place = limite_;
        while (place / 2 >= besoin)
            place /= 2;
        reste_.reserve(place);
    }
    reste_.append(morceau);
    return true;
}

std::vector<std::string> Decoupeur::ajouter(std::string_view octets) {
    std::vector<std::string> messages;
    while (!depasse_) {
        const auto nul = octets.find('\0');
        if (nul == std::string_view::npos) {
            (void)prolonger(octets);
            break;
        }
        if (!prolonger(octets.substr(0, nul)))
            break;
        messages.push_back(std::move(reste_));
        reste_ = std::string();
        octets.remove_prefix(nul + 1);
    }
    return messages;
}

} // namespace ormelis::vue
