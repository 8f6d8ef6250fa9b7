#pragma once

// The program's answers held back, for tests in headless Chromium: while held, the page's events
// wait here instead of reaching their handlers, so the page keeps showing what the program last
// rendered. Let go, they are handled one after the other with no render between them, as events
// queued while the program is busy are: each handler then acts on the state the one before it
// left, never on a fresh render. No timing is involved.

#include "ui/event.hpp"
#include "ui/renderer.hpp"
#include "vue/web_view_backend.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

namespace ormelis::essai {

class ReponsesRetenues {
public:
    ReponsesRetenues(vue::WebViewBackend& backend, ui::Renderer& renderer)
        : backend_(backend), renderer_(renderer) {
        backend_.connect(
            [this](std::uint32_t handler, std::uint64_t seq, const ui::Event& event) {
                retenus_.push_back({handler, seq, event});
            },
            [r = &renderer_] { r->redraw(); });
    }
    // What is still held goes, and the page's events reach the program directly again.
    ~ReponsesRetenues() {
        relacher();
        backend_.connect(
            [r = &renderer_](std::uint32_t handler, std::uint64_t seq, const ui::Event& event) {
                r->dispatch(handler, seq, event);
            },
            [r = &renderer_] { r->redraw(); });
    }
    ReponsesRetenues(const ReponsesRetenues&) = delete;
    ReponsesRetenues& operator=(const ReponsesRetenues&) = delete;

    // The held events of that type ("click", "input", "change"…).
    [[nodiscard]] std::size_t nombre(std::string_view type) const {
        std::size_t n = 0;
        for (const auto& r : retenus_)
            n += r.event.type == type ? 1 : 0;
        return n;
    }

    // Handles the held events, oldest first, up to and including the `jusqu_a`-th one of that
    // type (all of them without a type); the later ones stay held.
    void relacher(std::string_view type = {}, std::size_t jusqu_a = 0) {
        std::size_t vus = 0;
        while (!retenus_.empty()) {
            Retenu r = std::move(retenus_.front());
            retenus_.pop_front();
            const bool dernier = !type.empty() && r.event.type == type && ++vus == jusqu_a;
            renderer_.dispatch(r.handler, r.seq, r.event);
            if (dernier)
                return;
        }
    }

private:
    struct Retenu {
        std::uint32_t handler = 0;
        std::uint64_t seq = 0;
        ui::Event event;
    };

    vue::WebViewBackend& backend_;
    ui::Renderer& renderer_;
    std::deque<Retenu> retenus_;
};

} // namespace ormelis::essai
