#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ormelis::vue {

// What the browser sends, delivered from the transport's own thread: each message, then the end
// once (the browser closed its side, the transport was closed, or it stopped reading).
struct Recepteur {
    std::function<void(std::string message)> message;
    std::function<void()> fin;
    // Called on a transport's own reader thread before each message it hands over, when set: it
    // returns once the receiver has room for one more, so that the reader reads no faster than
    // the receiver handles what it was given. A transport that hands its messages over on the
    // receiver's own thread never calls it.
    std::function<void()> attendre_place = {};
    // Called once, before `fin`, when the browser sent a message longer than the transport takes
    // (its limit, in bytes): the transport reads nothing more, and the browser is to be stopped.
    std::function<void(std::size_t limite)> trop_long = {};
};

// Carries DevTools messages, one JSON text each, between us and the browser. Only the
// Navigateur and its tests know it; nothing else knows about pipes.
class Transport {
public:
    virtual ~Transport() = default;

    // Starts delivering incoming messages. Called once.
    virtual void demarrer(Recepteur recepteur) = 0;
    // Sends one message; messages reach the browser in the order of the calls. False when the
    // browser's side is gone.
    virtual bool envoyer(std::string_view message) = 0;
    // Closes our side (the browser takes it as the order to quit) and stops the deliveries;
    // `fin` is still called once. A receiver's attendre_place that waits must then be let go.
    virtual void fermer() = 0;
};

} // namespace ormelis::vue
