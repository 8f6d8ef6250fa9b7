#pragma once

#include "ui/edit.hpp"
#include "ui/event.hpp"

#include <cstdint>
#include <functional>

namespace ormelis::ui {

// Where the edits go and where events come from: the web view's page, or an in-memory document
// in tests. A back end applies batches in the order given.
class Backend {
public:
    using EventSink = std::function<void(std::uint32_t handler, std::uint64_t seq, const Event&)>;

    virtual ~Backend() = default;
    virtual void apply(EditBatch batch) = 0;

    // The renderer connects itself here to receive the page's events, and to lay the whole
    // tree again when the page lost its document (a reload).
    void connect(EventSink sink, std::function<void()> redraw = {}) {
        sink_ = std::move(sink);
        redraw_ = std::move(redraw);
    }

protected:
    void deliver(std::uint32_t handler, std::uint64_t seq, const Event& event) const {
        if (sink_) {
            sink_(handler, seq, event);
        }
    }

    void request_redraw() const {
        if (redraw_) {
            redraw_();
        }
    }

private:
    EventSink sink_;
    std::function<void()> redraw_;
};

} // namespace ormelis::ui
