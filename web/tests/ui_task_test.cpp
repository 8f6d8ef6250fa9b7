#include "essai_attente.hpp"
#include "essai_ui.hpp"
#include "ui/guarded_executor.hpp"
#include "ui/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <gmock/gmock.h>
#include <memory>
#include <thread>

namespace ormelis::ui {
namespace {

using namespace std::chrono_literals;
using essai::UiTest;

struct Trace {
    int started = 0;
    int resumed = 0;
    std::optional<Signal<std::string>> state; // the dropped component's signal, kept by the test
    // Handed to a blocking job, which holds it to its very end: once it has expired, the job has
    // run and handed on whatever it was going to hand on.
    std::shared_ptr<int> job_token;
};

asio::awaitable<void> slow_write(Signal<std::string> state, Trace* trace) {
    ++trace->started;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(20ms);
    co_await timer.async_wait(asio::use_awaitable);
    ++trace->resumed;
    state.set("écrit trop tard");
}

struct WorkerProps {
    Trace* trace;
    bool operator==(const WorkerProps&) const = default;
};

Node Worker(Scope& s, const WorkerProps& p) {
    auto state = use_signal(s, std::string("attente"));
    p.trace->state = state;
    use_effect(s, [&s, state, trace = p.trace] { spawn(s, slow_write(state, trace)); });
    return el("p").testid("travail").text(state.get());
}

struct HostProps {
    Signal<bool> shown;
    Trace* trace;
    bool operator==(const HostProps&) const = default;
};

Node Host(Scope&, const HostProps& p) {
    return el("div").testid("hote").child(p.shown.get() ? component(Worker, WorkerProps{p.trace})
                                                        : text("parti"));
}

void run_for(asio::io_context& io, std::chrono::milliseconds d) {
    io.restart();
    io.run_for(d);
}

TEST_F(UiTest, TaskRunsOnAndWritesItsComponentsState) {
    Trace trace;
    Signal<bool> shown(true);
    renderer.mount(component(Host, HostProps{shown, &trace}));
    // Wait for the timer by its effect, not by the clock: a loaded machine may take longer.
    (void)essai::attendre_que([&] { return trace.resumed != 0; }, essai::limite_par_defaut,
                              [this] { run_for(io, 10ms); });
    run_for(io, 10ms);
    EXPECT_EQ(trace.resumed, 1);
    EXPECT_EQ(MemoryDocument::text_content(by_testid("hote")), "écrit trop tard");
}

TEST_F(UiTest, UnmountCancelsTasksAndTheirLateWritesChangeNothing) {
    Trace trace;
    Signal<bool> shown(true);
    renderer.mount(component(Host, HostProps{shown, &trace}));
    settle();
    EXPECT_EQ(trace.started, 1);

    shown.set(false);
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("hote")), "parti");
    auto renders = renderer.render_count();
    doc.clear_batches();

    run_for(io, 60ms);
    EXPECT_EQ(trace.resumed, 0);
    // Whoever still holds the dropped component's signal cannot write through it.
    ASSERT_TRUE(trace.state.has_value());
    EXPECT_TRUE(trace.state->inert());
    trace.state->set("après coup");
    settle();
    EXPECT_EQ(trace.state->peek(), "attente");
    EXPECT_EQ(renderer.render_count(), renders);
    EXPECT_TRUE(doc.batches().empty());
}

// A task awaiting a blocking job: leaving the screen must not let the job's late result reach
// the task (a pairing listener answering after the user gave up stores nothing).
asio::awaitable<void> await_blocking(Runtime* rt, std::shared_future<void> gate, Trace* trace) {
    ++trace->started;
    // Named first: g++ 12 destroys a lambda temporary twice when it is an argument inside a
    // co_await expression.
    auto job = [gate, token = std::move(trace->job_token)] {
        gate.wait();
        return 7;
    };
    int v = co_await rt->spawn_blocking(std::move(job));
    trace->resumed += v;
}

struct BlockingProps {
    Runtime* rt;
    std::shared_future<void> gate;
    Trace* trace;
    bool operator==(const BlockingProps& o) const { return trace == o.trace; }
};

Node BlockingWorker(Scope& s, const BlockingProps& p) {
    use_effect(s, [&s, p] { spawn(s, await_blocking(p.rt, p.gate, p.trace)); });
    return el("p");
}

struct BlockingHost {
    Signal<bool> shown;
    BlockingProps inner;
    bool operator==(const BlockingHost& o) const { return shown == o.shown; }
};

Node BlockingHostView(Scope&, const BlockingHost& p) {
    return el("div").child(p.shown.get() ? component(BlockingWorker, p.inner) : Node());
}

// Runs what is ready on the main loop, and nothing that would wait for the clock.
void run_ready(asio::io_context& io) {
    io.restart();
    io.poll();
}

// Each step waits for the event it needs, never for a length of time: the job's result is handed
// on from the blocking pool's thread, and only once the job is over is the main loop drained.
TEST(UiRuntime, LateBlockingResultsNeverReachADroppedTask) {
    Runtime rt(2);
    MemoryDocument doc;
    Renderer renderer(rt.main_executor(), doc);
    std::promise<void> open;
    Trace trace;
    trace.job_token = std::make_shared<int>(0);
    const std::weak_ptr<int> job_running = trace.job_token;
    Signal<bool> shown(true);
    renderer.mount(
        component(BlockingHostView, BlockingHost{shown, {&rt, open.get_future().share(), &trace}}));
    auto& io = rt.main_context();
    ASSERT_TRUE(essai::attendre_que([&] { return trace.started == 1; }, essai::limite_par_defaut,
                                    [&] { run_ready(io); }));
    shown.set(false);
    run_ready(io);
    open.set_value();
    ASSERT_TRUE(essai::attendre_que([&] { return job_running.expired(); }));
    run_ready(io);
    EXPECT_EQ(trace.resumed, 0);
}

// The runtime goes while a blocking job runs, the job's task waiting on the runtime's own workers
// (the pairing listener's, as the program ends): the job ends after the runtime and touches
// nothing it held; the task is dropped, never resumed.
TEST(UiRuntime, AJobThatOutlivesItsRuntimeTouchesNothingOfIt) {
    std::promise<void> open;
    auto gate = open.get_future().share();
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> job_held = token;
    std::atomic<bool> started = false;
    std::atomic<bool> resumed = false;
    {
        Runtime rt(1);
        asio::co_spawn(
            rt.worker_executor(),
            [&rt, &started, &resumed, gate, token = std::move(token)]() -> asio::awaitable<void> {
                auto job = [&started, gate, token] {
                    started = true;
                    gate.wait();
                };
                co_await rt.spawn_blocking(job);
                resumed = true;
            },
            asio::detached);
        ASSERT_TRUE(essai::attendre_que([&] { return started.load(); }));
    }
    open.set_value();
    ASSERT_TRUE(essai::attendre_que([&] { return job_held.expired(); }));
    EXPECT_FALSE(resumed);
}

asio::awaitable<void> blocking_roundtrip(Runtime* rt, std::thread::id* job_thread,
                                         std::thread::id* resumed_on, std::string* error) {
    co_await rt->spawn_blocking([job_thread] { *job_thread = std::this_thread::get_id(); });
    *resumed_on = std::this_thread::get_id();
    try {
        co_await rt->spawn_blocking([]() -> int { throw std::runtime_error("port occupé"); });
    } catch (const std::exception& e) {
        *error = e.what();
    }
    rt->stop();
}

TEST(UiRuntime, BlockingJobsRunOffTheMainThreadAndResumeOnIt) {
    Runtime rt;
    EXPECT_EQ(rt.worker_count(), std::max(1U, std::thread::hardware_concurrency()));
    std::thread::id job_thread;
    std::thread::id resumed_on;
    std::string error;
    asio::co_spawn(rt.main_executor(), blocking_roundtrip(&rt, &job_thread, &resumed_on, &error),
                   asio::detached);
    rt.run();
    EXPECT_NE(job_thread, std::this_thread::get_id());
    EXPECT_EQ(resumed_on, std::this_thread::get_id());
    EXPECT_EQ(error, "port occupé");
}

// A loop that ends as soon as a blocking job's result is in, and is destroyed at once (a test's
// own loop, a short-lived context): the job's thread must be out of the post that hands the
// result on before the loop goes, whether the result resumes its task or is dropped with the
// task's component. Each round is one chance for the thread sanitizer to see the two overlap.
TEST(UiRuntime, ALoopMayGoAsSoonAsABlockingResultIsIn) {
    Runtime rt(1);
    for (int round = 0; round < 50; ++round) {
        int got = 0;
        {
            asio::io_context loop;
            asio::co_spawn(
                loop,
                [&rt, &got]() -> asio::awaitable<void> {
                    auto job = [] { return 7; };
                    got = co_await rt.spawn_blocking(job);
                },
                asio::detached);
            loop.run();
        }
        EXPECT_EQ(got, 7);

        bool resumed = false;
        {
            asio::io_context loop;
            auto life = std::make_shared<Lifetime>();
            std::promise<void> open;
            auto gate = open.get_future().share();
            asio::co_spawn(
                asio::any_io_executor(GuardedExecutor(loop.get_executor(), life)),
                [&rt, &resumed, gate]() -> asio::awaitable<void> {
                    auto job = [gate] { gate.wait(); };
                    co_await rt.spawn_blocking(job);
                    resumed = true;
                },
                asio::detached);
            loop.poll(); // the task hands its job to the blocking pool
            life->alive = false;
            open.set_value();
            loop.run(); // until the job's result is in, and dropped
        }
        EXPECT_FALSE(resumed);
    }
}

TEST(UiRuntime, BlockingPoolGrowsWithJobsThatWaitTogether) {
    BlockingPool pool;
    std::atomic<int> arrived = 0;
    std::promise<void> open;
    auto gate = open.get_future().share();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pool.submit([&arrived, gate] {
            ++arrived;
            gate.wait();
        }));
    }
    (void)essai::attendre_que([&] { return arrived == 5; });
    EXPECT_EQ(arrived.load(), 5); // five jobs blocked at once: five threads
    EXPECT_EQ(pool.thread_count(), 5U);
    open.set_value();
}

// Thread creation that fails while `fail` holds, as the system's does when the process has made
// too many.
struct FailingThreads {
    std::atomic<bool> fail = false;
    std::atomic<int> refused = 0;

    BlockingPool::StartThread start() {
        return
            [this](std::move_only_function<void()> body) -> std::expected<void, std::error_code> {
                if (fail) {
                    ++refused;
                    return std::unexpected(
                        std::make_error_code(std::errc::resource_unavailable_try_again));
                }
                return BlockingPool::start_detached_thread(std::move(body));
            };
    }
};

// A thread that could not be made is not counted, and its job is neither run nor kept waiting for
// ever: with no other thread, it is dropped and the failure given back; once threads can be made
// again, the next job gets one.
TEST(UiRuntime, BlockingPoolWithoutAThreadRefusesTheJob) {
    FailingThreads threads;
    threads.fail = true;
    BlockingPool pool(threads.start());
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> alive = captured;
    std::atomic<bool> ran = false;
    const auto refused = pool.submit([&ran, captured = std::move(captured)] { ran = true; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::errc::resource_unavailable_try_again);
    EXPECT_EQ(threads.refused.load(), 1);
    EXPECT_EQ(pool.thread_count(), 0U);
    EXPECT_TRUE(alive.expired()); // dropped, not queued
    EXPECT_FALSE(ran);

    threads.fail = false;
    std::promise<void> done;
    ASSERT_TRUE(pool.submit([&done] { done.set_value(); }));
    EXPECT_EQ(done.get_future().wait_for(essai::limite_par_defaut), std::future_status::ready);
    EXPECT_EQ(pool.thread_count(), 1U);
    EXPECT_FALSE(ran);
}

// With a thread busy, a job whose own thread could not be made waits for that one, which takes it
// once free: the count stays that of the threads that exist.
TEST(UiRuntime, BlockingPoolLeavesTheJobToAThreadThatExists) {
    FailingThreads threads;
    BlockingPool pool(threads.start());
    std::promise<void> open;
    std::atomic<bool> busy = false;
    ASSERT_TRUE(pool.submit([&busy, gate = open.get_future()] {
        busy = true;
        gate.wait();
    }));
    ASSERT_TRUE(essai::attendre_que([&] { return busy.load(); }));

    threads.fail = true;
    std::promise<std::thread::id> second;
    ASSERT_TRUE(pool.submit([&second] { second.set_value(std::this_thread::get_id()); }));
    EXPECT_EQ(threads.refused.load(), 1);
    EXPECT_EQ(pool.thread_count(), 1U);
    auto taken = second.get_future();
    EXPECT_EQ(taken.wait_for(10ms), std::future_status::timeout); // the one thread is busy
    open.set_value();
    EXPECT_EQ(taken.wait_for(essai::limite_par_defaut), std::future_status::ready);
    EXPECT_EQ(pool.thread_count(), 1U);
}

asio::awaitable<void> blocking_without_thread(Runtime* rt, std::string* error, bool* ran) {
    try {
        co_await rt->spawn_blocking([ran] { *ran = true; });
    } catch (const std::system_error& e) {
        *error = e.what();
    }
    rt->stop();
}

// The task that awaits a blocking job no thread could take hears it, as a failure of the job.
TEST(UiRuntime, ABlockingJobWithoutAThreadFailsItsTask) {
    FailingThreads threads;
    threads.fail = true;
    Runtime rt(1, threads.start());
    std::string error;
    bool ran = false;
    asio::co_spawn(rt.main_executor(), blocking_without_thread(&rt, &error, &ran), asio::detached);
    rt.run();
    EXPECT_FALSE(ran);
    EXPECT_THAT(error, ::testing::StartsWith("aucun fil d'exécution pour la tâche bloquante: "));
}

} // namespace
} // namespace ormelis::ui
