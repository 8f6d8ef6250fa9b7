#include "ui/renderer.hpp"

#include "ui/fiber.hpp"
#include "ui/scope.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <spdlog/spdlog.h>

namespace ormelis::ui {

namespace {
// The renderers of this thread, for after_render(). Only the main thread renders.
thread_local std::vector<Renderer*> renderers_here;
} // namespace

Renderer::Renderer(asio::any_io_executor executor, Backend& backend)
    : executor_(std::move(executor)), backend_(backend), alive_(std::make_shared<bool>(true)) {
    backend_.connect([this](std::uint32_t handler, std::uint64_t seq,
                            const Event& event) { dispatch(handler, seq, event); },
                     [this] { redraw(); });
    renderers_here.push_back(this);
}

Renderer::~Renderer() {
    std::erase(renderers_here, this);
    *alive_ = false;
    backend_.connect(nullptr);
    if (root_) {
        // Components dropped with the window still run their use_unmount functions.
        dispose(*root_);
        root_.reset();
    }
}

asio::awaitable<void> after_render() {
    // A copy: a pass may run code that makes or drops a renderer.
    auto renderers = renderers_here;
    for (Renderer* r : renderers) {
        if (std::find(renderers_here.begin(), renderers_here.end(), r) != renderers_here.end()) {
            r->flush_if_due();
        }
    }
    co_return;
}

void Renderer::flush_if_due() {
    if (flush_scheduled_ && !in_flush_) {
        flush();
    }
}

void Renderer::mount(Node root) {
    if (root_) {
        unmount();
    }
    root_ = std::make_unique<Fiber>();
    std::vector<Node> one;
    one.push_back(std::move(root));
    diff_children(*root_, one, 0, 0, nullptr);
    send();
    run_effects();
}

void Renderer::unmount() {
    if (!root_) {
        return;
    }
    std::vector<Node> none;
    diff_children(*root_, none, 0, 0, nullptr);
    send();
    root_.reset();
}

void Renderer::redraw() {
    if (!root_) {
        return;
    }
    // The page's own event counter started again with the page.
    ack_ = 0;
    replay(*root_, 0);
    send();
}

void Renderer::schedule_flush() {
    if (flush_scheduled_) {
        return;
    }
    flush_scheduled_ = true;
    asio::post(executor_, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); a && *a) {
            flush();
        }
    });
}

void Renderer::mark_dirty(Scope& scope) {
    if (!scope.alive()) {
        return;
    }
    scope.dirty_ = true;
    dirty_.insert(&scope);
    schedule_flush();
}

void Renderer::memo_stale(const std::shared_ptr<MemoBase>& memo) {
    stale_memos_[memo->order] = memo;
    schedule_flush();
}

void Renderer::effect_pending(const std::shared_ptr<Effect>& effect) {
    pending_effects_[effect->order] = effect;
    schedule_flush();
}

void Renderer::flush() {
    flush_scheduled_ = false;
    if (!root_) {
        return;
    }
    in_flush_ = true;
    refresh_memos();
    render_dirty();
    resync_controlled();
    send();
    in_flush_ = false;
    run_effects();
}

void Renderer::refresh_memos() {
    // A memo that changes may make later memos stale: take them in creation order until none is
    // left. Each memo is refreshed at most once per write, so this ends.
    while (!stale_memos_.empty()) {
        auto it = stale_memos_.begin();
        auto memo = it->second.lock();
        stale_memos_.erase(it);
        if (memo && !memo->dead) {
            memo->refresh();
        }
    }
}

void Renderer::render_dirty() {
    if (dirty_.empty()) {
        return;
    }
    // Parents first: rendering a parent renders the dirty children it reaches, which then drop
    // out of the set. A render that writes what it reads lands in the next pass, not this one.
    std::vector<Scope*> order(dirty_.begin(), dirty_.end());
    std::sort(order.begin(), order.end(),
              [](const Scope* a, const Scope* b) { return a->depth_ < b->depth_; });
    for (Scope* s : order) {
        // Checked before touching `s`: an earlier render may have unmounted it.
        if (!dirty_.contains(s)) {
            continue;
        }
        rerender(*s);
    }
}

void Renderer::resync_controlled() {
    if (resync_.empty()) {
        return;
    }
    std::sort(resync_.begin(), resync_.end());
    resync_.erase(std::unique(resync_.begin(), resync_.end()), resync_.end());
    for (auto id : resync_) {
        auto it = controlled_.find(id);
        if (it == controlled_.end()) {
            continue;
        }
        const Fiber& f = *it->second;
        for (const auto& a : f.attrs) {
            if (a.name == "value" || a.name == "checked") {
                emit_attr(f, a);
            }
        }
    }
    resync_.clear();
}

void Renderer::send() {
    if (edits_.empty() && !answer_due_) {
        return;
    }
    answer_due_ = false;
    EditBatch batch;
    batch.ack = ack_;
    batch.edits = std::move(edits_);
    edits_.clear();
    backend_.apply(std::move(batch));
}

void Renderer::run_effects() {
    // Effects made due by these effects' own writes wait for the pass those writes cause.
    auto due = std::move(pending_effects_);
    pending_effects_.clear();
    for (auto& [order, weak] : due) {
        if (auto e = weak.lock()) {
            e->run();
        }
    }
}

void Renderer::dispatch(std::uint32_t handler, std::uint64_t seq, const Event& event) {
    ack_ = seq;
    if (event.type == "pointermove") {
        // The page holds the next moves of this handler until a batch acknowledges this one,
        // even one without edits (or for a handler already gone).
        answer_due_ = true;
        schedule_flush();
    }
    auto it = handlers_.find(handler);
    if (it == handlers_.end()) {
        return;
    }
    Handler fn = it->second.fn;
    std::uint32_t dom = it->second.element->dom;
    {
        Tracking untracked(nullptr);
        try {
            fn(event);
        } catch (const std::exception& e) {
            spdlog::error("[ui] gestionnaire de « {} » : {}", event.type, e.what());
        }
    }
    if (controlled_.contains(dom) &&
        (event.type == "input" || event.type == "change" || event.type == "click")) {
        resync_.push_back(dom);
        schedule_flush();
    }
}

} // namespace ormelis::ui
