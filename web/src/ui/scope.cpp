/*
 * Ties a component's hooks, effects, memos and coroutines to one lifetime. Construction gives each
 * scope a render observer and a shared Lifetime flag; spawn runs coroutines on an executor guarded
 * by that flag. dispose clears the flag, kills observers, makes cells inert, runs drop functions
 * and then cancels tasks. Effects and memos react to invalidation by queuing themselves on the
 * renderer through effect_pending and memo_stale.
 */
#include "ui/scope.hpp"

#include <algorithm>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/error.hpp>
#include <asio/system_error.hpp>
#include <spdlog/spdlog.h>

namespace ormelis::ui {

// depth_ counts ancestors: a root scope has 0, its child 1, a grandchild 2.
Scope::Scope(Renderer& renderer, Scope* parent)
    : renderer_(&renderer), parent_(parent), depth_(parent != nullptr ? parent->depth_ + 1 : 0),
      render_observer_(std::make_shared<RenderObserver>(this)),
      life_(std::make_shared<Lifetime>()) {}

Scope::~Scope() {
    dispose();
}

void Scope::RenderObserver::invalidate() {
    if (!dead) {
        scope->renderer().mark_dirty(*scope);
    }
}

asio::any_io_executor Scope::executor() const {
    // Wraps the renderer's executor with life_, so work posted through it after dispose does not
    // run.
    return GuardedExecutor<asio::any_io_executor>(renderer_->executor(), life_);
}

void Scope::spawn(asio::awaitable<void> task) {
    if (!life_->alive) {
        return;
    }
    auto state = std::make_shared<Task>();
    // Kept so dispose can cancel the task; the completion handler erases it when the task ends.
    tasks_.push_back(state);
    // A task that starts inside an effect or a render must not subscribe that run to what the
    // task reads before its first suspension.
    Tracking untracked(nullptr);
    asio::co_spawn(executor(), std::move(task),
                   asio::bind_cancellation_slot(
                       state->cancel.slot(), [this, state](const std::exception_ptr& e) {
                           // Runs only while the scope lives (guarded executor).
                           std::erase(tasks_, state);
                           if (!e) {
                               return;
                           }
                           try {
                               std::rethrow_exception(e);
                           } catch (const asio::system_error& err) {
                               // Cancellation from dispose ends a task with operation_aborted, so
                               // that case is not logged.
                               if (err.code() != asio::error::operation_aborted) {
                                   spdlog::error("[ui] tâche interrompue : {}", err.what());
                               }
                           } catch (const std::exception& err) {
                               spdlog::error("[ui] tâche interrompue : {}", err.what());
                           } catch (...) {
                               spdlog::error("[ui] tâche interrompue");
                           }
                       }));
}

void Scope::dispose() {
    if (!life_->alive) {
        return;
    }
    // Clearing the flag first makes any later call, such as the destructor's after an earlier
    // dispose, return at once.
    life_->alive = false;
    render_observer_->dead = true;
    for (auto& o : observers_) {
        o->dead = true;
    }
    for (auto& c : cells_) {
        c->inert = true;
    }
    // A drop function added while this loop runs lands in the emptied drops_ and is not run here.
    auto drops = std::move(drops_);
    drops_.clear();
    for (auto& fn : drops) {
        // A slot holding an empty function is skipped.
        if (!*fn) {
            continue;
        }
        // Untracked, so signals read by a drop function subscribe no running effect or render.
        Tracking untracked(nullptr);
        try {
            (*fn)();
        } catch (const std::exception& e) {
            spdlog::error("[ui] fin d'un composant : {}", e.what());
        }
    }
    // Cancelling lets pending operations give back what they hold now; the guarded executor
    // already makes sure none of these tasks runs again.
    auto tasks = std::move(tasks_);
    for (auto& t : tasks) {
        t->cancel.emit(asio::cancellation_type::terminal);
    }
}

Effect::Effect(Renderer* renderer, Scope* scope, std::uint64_t order_, std::function<void()> fn)
    : order(order_), renderer_(renderer), scope_(scope), fn_(std::move(fn)) {}

void Effect::invalidate() {
    if (!dead) {
        renderer_->effect_pending(std::static_pointer_cast<Effect>(shared_from_this()));
    }
}

void Effect::run() {
    if (dead || !scope_->alive()) {
        return;
    }
    ++epoch;
    // Reads made by fn_ are tracked against this effect, so their later writes invalidate it
    // again.
    Tracking tracking(this);
    fn_();
}

void use_effect(Scope& scope, std::function<void()> fn) {
    scope.hook<std::shared_ptr<Effect>>([&] {
        auto e = std::make_shared<Effect>(&scope.renderer(), &scope, scope.renderer().next_order(),
                                          std::move(fn));
        scope.own(std::static_pointer_cast<Observer>(e));
        // Queued at creation, so the first run is left to the renderer rather than made inside
        // this render.
        scope.renderer().effect_pending(e);
        return e;
    });
}

void use_unmount(Scope& scope, std::function<void()> fn) {
    auto& slot = scope.hook<std::shared_ptr<std::function<void()>>>([&] {
        auto made = std::make_shared<std::function<void()>>();
        // Registered once; later renders only reassign the shared function, so the latest one is
        // what runs.
        scope.on_drop(made);
        return made;
    });
    *slot = std::move(fn);
}

void MemoBase::invalidate() {
    // A memo already stale has already been handed to memo_stale, so repeated writes queue it
    // once.
    if (stale || dead) {
        return;
    }
    stale = true;
    if (renderer != nullptr) {
        renderer->memo_stale(std::static_pointer_cast<MemoBase>(shared_from_this()));
    }
}

void MemoBase::refresh() {
    if (!stale) {
        return;
    }
    // Cleared before recomputing, so an invalidation during recompute leaves it stale again
    // instead of being lost.
    stale = false;
    if (recompute()) {
        // Readers are notified only when recompute reports a value different by ==.
        notify();
    }
}

} // namespace ormelis::ui
