#include "vue/web_view_backend.hpp"

#include "assets/applier_js.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <algorithm>
#include <spdlog/spdlog.h>

namespace ormelis::vue {

namespace {

// The text from `debut` on made fit to stand between apostrophes in a script, in place: a
// backslash before each backslash and each apostrophe. JSON text holds no raw line break, and the
// line and paragraph separators that it may hold raw are allowed in a script's strings.
void chaine_entre_apostrophes(std::string& texte, std::size_t debut) {
    const auto a_echapper = [](char c) { return c == '\\' || c == '\''; };
    const auto n = static_cast<std::size_t>(
        std::count_if(texte.begin() + static_cast<std::ptrdiff_t>(debut), texte.end(), a_echapper));
    if (n == 0)
        return;
    // From the end backwards, each byte moves once.
    std::size_t lu = texte.size();
    texte.resize(texte.size() + n);
    std::size_t ecrit = texte.size();
    while (lu > debut) {
        const char c = texte[--lu];
        texte[--ecrit] = c;
        if (a_echapper(c))
            texte[--ecrit] = '\\';
    }
}

} // namespace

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
    // The batch goes in as JSON text in a string, which JSON.parse reads: the page takes a batch
    // of page previews (megabytes) in two thirds of the time it takes the same JSON as a literal
    // of arrays, which its script compiler builds node by node.
    // Written straight after the call's opening and escaped where it lies: such a batch weighs
    // megabytes, and each copy of it is one more.
    std::string expression = "window.__ormelisApplier.appliquer(JSON.parse('";
    const auto debut = expression.size();
    {
        const auto lot = ui::to_json(std::move(batch));
        json::TextWriter(expression, json::Layout::Compact).value(lot);
    }
    chaine_entre_apostrophes(expression, debut);
    expression += "'))";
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
