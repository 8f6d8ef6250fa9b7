#include "vue/transport_tube.hpp"

#include "systeme/appels.hpp"
#include "vue/decoupeur.hpp"

#include <array>
#include <span>
#include <spdlog/spdlog.h>

namespace ormelis::vue {

TransportTube::TransportTube(systeme::Descripteur vers_navigateur,
                             systeme::Descripteur depuis_navigateur, std::size_t limite)
    : limite_(limite), ecriture_(std::move(vers_navigateur)),
      lecture_(std::move(depuis_navigateur)) {
    if (auto arret = systeme::tube()) {
        arret_lecture_ = std::move(arret->lecture);
        arret_ecriture_ = std::move(arret->ecriture);
    }
}

TransportTube::~TransportTube() {
    fermer();
    if (lecteur_.joinable())
        lecteur_.join();
}

void TransportTube::demarrer(Recepteur recepteur) {
    lecteur_ = std::thread([this, r = std::move(recepteur)] { lire_en_boucle(r); });
}

bool TransportTube::envoyer(std::string_view message) {
    if (ferme_ || !ecriture_)
        return false;
    // The message, then its NUL: only the main thread sends, so nothing comes between the two,
    // and a message of megabytes (an edit batch) is not copied once more to append one byte.
    constexpr char nul = '\0';
    auto ecrit = systeme::ecrire_tout(ecriture_.get(), message);
    if (ecrit)
        ecrit = systeme::ecrire_tout(ecriture_.get(), std::string_view(&nul, 1));
    if (!ecrit) {
        spdlog::debug("[navigateur] envoi impossible : {}", ecrit.error().texte());
        return false;
    }
    return true;
}

void TransportTube::fermer() {
    if (ferme_.exchange(true))
        return;
    ecriture_.fermer();
    if (arret_ecriture_)
        (void)systeme::ecrire_tout(arret_ecriture_.get(), "x");
}

void TransportTube::lire_en_boucle(const Recepteur& recepteur) {
    Decoupeur decoupeur(limite_);
    std::array<char, std::size_t{64} * 1024> tampon{};
    for (;;) {
        std::array<pollfd, 2> attente{pollfd{lecture_.get(), POLLIN, 0},
                                      pollfd{arret_lecture_.get(), POLLIN, 0}};
        if (!systeme::attendre(std::span(attente).first(arret_lecture_ ? 2 : 1), -1))
            break;
        if (attente[1].revents != 0 || ferme_)
            break;
        auto lu = systeme::lire(lecture_.get(), tampon);
        if (!lu || *lu == 0)
            break;
        for (auto& message : decoupeur.ajouter(std::string_view(tampon.data(), *lu))) {
            // Held back while the receiver is behind: the browser, its pipe full, waits too.
            if (recepteur.attendre_place)
                recepteur.attendre_place();
            if (ferme_)
                break;
            recepteur.message(std::move(message));
        }
        if (decoupeur.depasse() && !ferme_) {
            spdlog::debug("[navigateur] message de plus de {} octets : plus rien n'est lu",
                          limite_);
            if (recepteur.trop_long)
                recepteur.trop_long(limite_);
            break;
        }
    }
    // Nothing more is read: a browser still writing learns it at once (its write fails) instead
    // of waiting on a full pipe until it is stopped.
    lecture_.fermer();
    recepteur.fin();
}

} // namespace ormelis::vue
