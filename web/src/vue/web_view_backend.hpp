#pragma once

#include "ui/backend.hpp"
#include "vue/navigateur.hpp"

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ormelis::vue {

// The name of the page function through which the applier sends events.
inline constexpr std::string_view event_binding = "ormelisEvenement";

// The back end in the web view: each batch goes to the page's applier as one DevTools message;
// the page's events come back through the binding, are read with our JSON reader and checked
// before they reach the renderer. After a reload the web view lays the shell and the applier
// again, and the renderer lays the whole tree again.
class WebViewBackend : public ui::Backend {
public:
    // Adds the binding and puts the applier in the page. The navigator must outlive the back end.
    [[nodiscard]] static asio::awaitable<
        std::expected<std::unique_ptr<WebViewBackend>, std::string>>
    attach(Navigateur& navigateur);

    ~WebViewBackend() override;

    void apply(ui::EditBatch batch) override;

    // For the navigator's binding: one event as the page sent it.
    void receive(std::string_view text);

private:
    explicit WebViewBackend(Navigateur& navigateur);

    Navigateur& navigateur_;
    // The binding and the reload callback live in the navigator and may outlast this object.
    std::shared_ptr<WebViewBackend*> self_;
};

} // namespace ormelis::vue
