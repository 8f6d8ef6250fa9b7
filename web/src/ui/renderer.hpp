#pragma once

#include "ui/backend.hpp"
#include "ui/edit.hpp"
#include "ui/node.hpp"
#include "ui/reactive.hpp"
#include "ui/signal.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ormelis::ui {

class Scope;
struct Fiber;

// An effect: runs after the edits of the pass that registered it are sent, then again after
// each pass that follows a change of something it read.
class Effect : public Observer {
public:
    Effect(Renderer* renderer, Scope* scope, std::uint64_t order, std::function<void()> fn);
    void invalidate() override;
    void run();

    const std::uint64_t order;

private:
    Renderer* renderer_;
    Scope* scope_;
    std::function<void()> fn_;
};

// Keeps the mounted tree, turns signal writes into render passes and passes into edit batches.
// Everything here runs on the main thread. Writes only mark what is stale and schedule one pass;
// the pass recomputes stale memos, renders dirty components parents first, sends one batch, then
// runs the effects that are due, in registration order.
class Renderer {
public:
    Renderer(asio::any_io_executor executor, Backend& backend);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Mounts `root` into the container (node 0) and sends the first batch.
    void mount(Node root);
    // Drops the whole tree: its components' tasks are cancelled and their signals made inert.
    void unmount();
    // The page lost its DOM (a reload): lays the whole mounted tree again in one batch.
    void redraw();

    // Runs a pass now (tests; the executor runs it otherwise).
    void flush();
    // Runs a pass now if one is scheduled and none is under way.
    void flush_if_due();

    // A page event: runs its handler, if still mounted. Events of removed nodes are dropped.
    void dispatch(std::uint32_t handler, std::uint64_t seq, const Event& event);

    asio::any_io_executor executor() const { return executor_; }
    std::uint64_t next_order() { return ++order_; }
    std::uint64_t render_count() const { return render_count_; }

    // Used by observers and hooks.
    void mark_dirty(Scope& scope);
    void memo_stale(const std::shared_ptr<MemoBase>& memo);
    void effect_pending(const std::shared_ptr<Effect>& effect);

private:
    friend class Scope;

    struct HandlerEntry {
        Handler fn;
        Fiber* element = nullptr;
    };

    void schedule_flush();
    void refresh_memos();
    void render_dirty();
    void resync_controlled();
    void send();
    void run_effects();

    // Rendering and diffing (diff.cpp).
    Node render_scope(Scope& scope);
    std::unique_ptr<Fiber> create(Node& node, Fiber* parent, Scope* owner);
    void patch(Fiber& fiber, Node& node, std::uint32_t dom_parent, std::uint32_t anchor,
               Scope* owner);
    void diff_children(Fiber& parent, std::vector<Node>& nodes, std::uint32_t dom_parent,
                       std::uint32_t anchor, Scope* owner);
    void patch_element(Fiber& fiber, Node& node, Scope* owner);
    void emit_attr(const Fiber& fiber, const Attr& attr);
    void emit_unset(const Fiber& fiber, const Attr& attr);
    void listen(Fiber& fiber, Listener& listener);
    void track_controlled(Fiber& fiber);
    void insert_fiber(Fiber& fiber, std::uint32_t dom_parent, std::uint32_t before);
    void remove_fiber(std::unique_ptr<Fiber> fiber);
    void dispose(Fiber& fiber);
    void rerender(Scope& scope);
    void replay(Fiber& fiber, std::uint32_t dom_parent);
    std::uint32_t next_dom_after(const Fiber& fiber) const;
    std::uint32_t dom_parent_of(const Fiber& fiber) const;

    asio::any_io_executor executor_;
    Backend& backend_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<Fiber> root_;

    std::vector<Edit> edits_;
    std::uint32_t next_dom_ = 0;
    std::uint32_t next_handler_ = 0;
    std::uint64_t order_ = 0;
    std::uint64_t ack_ = 0;
    std::uint64_t render_count_ = 0;
    bool flush_scheduled_ = false;
    bool in_flush_ = false;
    // A pointer move was handled: the next pass is sent even without edits.
    bool answer_due_ = false;

    std::unordered_map<std::uint32_t, HandlerEntry> handlers_;
    // Elements that declare `value` or `checked`, by DOM id: after an event on one of them the
    // declared state is sent again, so the page shows what the app holds.
    std::unordered_map<std::uint32_t, Fiber*> controlled_;
    std::vector<std::uint32_t> resync_;
    std::unordered_set<Scope*> dirty_;
    std::map<std::uint64_t, std::weak_ptr<MemoBase>> stale_memos_;
    std::map<std::uint64_t, std::weak_ptr<Effect>> pending_effects_;
};

// In a task: `co_await after_render();` after writing signals renders what those writes made
// due and sends it to the page now, instead of in the pass the executor would run next. A
// script evaluated afterwards (a measure, a capture) then sees the page with those writes, since
// the page takes batches and evaluations in the order they are sent.
asio::awaitable<void> after_render();

} // namespace ormelis::ui
