#include "vue/web_view_backend.hpp"

#include "assets/applier_js.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <spdlog/spdlog.h>

namespace ormelis::vue {

WebViewBackend::WebViewBackend(Navigateur& navigateur)
    : navigateur_(navigateur), self_(std::make_shared<WebViewBackend*>(this)) {}

WebViewBackend::~WebViewBackend() {
    *self_ = nullptr;
}

asio::awaitable<std::expected<std::unique_ptr<WebViewBackend>, std::string>>
WebViewBackend::attach(Navigateur& navigateur) {
    std::unique_ptr<WebViewBackend> backend(new WebViewBackend(navigateur));
    std::weak_ptr<WebViewBackend*> self = backend->self_;
    auto on_event = [self](std::string_view text) {
        if (auto s = self.lock(); s && *s != nullptr) {
            (*s)->receive(text);
        }
    };
    auto bound = co_await navigateur.ajouter_liaison(std::string(event_binding), on_event);
    if (!bound) {
        co_return std::unexpected(bound.error());
    }
    auto placed = co_await navigateur.poser_applier(std::string(assets::applier_js));
    if (!placed) {
        co_return std::unexpected(placed.error());
    }
    navigateur.sur_rechargement([self] {
        if (auto s = self.lock(); s && *s != nullptr) {
            (*s)->request_redraw();
        }
    });
    co_return backend;
}

void WebViewBackend::apply(ui::EditBatch batch) {
    // JSON text is a JavaScript expression: the batch goes in as a literal.
    // Written straight after the call's opening: a batch of page previews weighs megabytes, and
    // each copy of it is one more.
    std::string expression = "window.__ormelisApplier.appliquer(";
    {
        const auto lot = ui::to_json(std::move(batch));
        json::TextWriter(expression, json::Layout::Compact).value(lot);
    }
    expression += ")";
    navigateur_.envoyer("Runtime.evaluate", json::Value{{"expression", std::move(expression)}});
}

void WebViewBackend::receive(std::string_view text) {
    auto value = json::parse(text);
    if (!value) {
        spdlog::warn("[ui] événement illisible : {}", value.error().to_string());
        return;
    }
    auto event = ui::event_from_json(*value);
    if (!event) {
        spdlog::warn("[ui] {}", event.error());
        return;
    }
    deliver(event->handler, event->seq, event->event);
}

} // namespace ormelis::vue
