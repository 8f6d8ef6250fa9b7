#pragma once

#include "systeme/descripteur.hpp"
#include "vue/decoupeur.hpp"
#include "vue/transport.hpp"

#include <atomic>
#include <cstddef>
#include <thread>

namespace ormelis::vue {

// The DevTools pipe: we write to the browser's fd 3 and read its fd 4. One reader thread splits
// the stream into messages and hands them to the Recepteur, each once it has room for it
// (attendre_place); sends are written from the caller's thread, whole, in call order. A message
// longer than `limite` ends the reading (Recepteur::trop_long).
class TransportTube final : public Transport {
public:
    TransportTube(systeme::Descripteur vers_navigateur, systeme::Descripteur depuis_navigateur,
                  std::size_t limite = taille_message_max);
    ~TransportTube() override;

    void demarrer(Recepteur recepteur) override;
    bool envoyer(std::string_view message) override;
    void fermer() override;

private:
    void lire_en_boucle(const Recepteur& recepteur);

    std::size_t limite_;
    systeme::Descripteur ecriture_;
    systeme::Descripteur lecture_;
    // Wakes the reader out of poll() when we close, whatever the browser does.
    systeme::Descripteur arret_lecture_;
    systeme::Descripteur arret_ecriture_;
    std::atomic<bool> ferme_{false};
    std::thread lecteur_;
};

} // namespace ormelis::vue
