/*
 * Tests of the reactive core against the in-memory document, each mounting on UiTest's renderer
 * and calling settle() to let queued passes, effects and answers run before checking. Signal
 * writes from handlers, effects or the test itself are gathered into one render pass and one batch
 * of edits; only `get` subscribes, `peek` does not. Effects run after their pass's edits reach the
 * document, memos wake readers only when their value changes, context crosses plain elements, and
 * stable callbacks spare children a render. Handlers can be swapped without edits, clicks bubble
 * unless stopped, and controlled inputs keep the typing while showing what the app holds.
 */
#include "essai_ui.hpp"

#include <gmock/gmock.h>

namespace ormelis::ui {
namespace {

using essai::UiTest;
using ::testing::ElementsAre;

// The label reads `count` with `get`, so the render subscribes to it; the handler uses `peek`,
// which reads without subscribing.
Node Counter(Scope& s) {
    auto count = use_signal(s, 0);
    return el("button")
        .testid("compteur")
        .on("click", [count](const Event&) { count.set(count.peek() + 1); })
        .text("Clics : " + std::to_string(count.get()));
}

class Reactive : public UiTest {};

TEST_F(Reactive, ClickWritesSignalAndOnePassUpdatesTheText) {
    renderer.mount(component(Counter));
    auto& button = by_testid("compteur");
    EXPECT_EQ(MemoryDocument::text_content(button), "Clics : 0");
    // Drops the mount's batch so the checks below see only what the click caused.
    doc.clear_batches();

    doc.click(button);
    settle();
    EXPECT_EQ(MemoryDocument::text_content(button), "Clics : 1");
    ASSERT_EQ(doc.batches().size(), 1U);
    // One edit replacing one node's text: the button's attributes and listener are not sent again.
    EXPECT_THAT(last_edits(), ElementsAre("text 2 \"Clics : 1\""));
}

} // namespace
} // namespace ormelis::ui

namespace ormelis::ui {
namespace {

using essai::UiTest;
using ::testing::ElementsAre;

// --- batching and subscriptions -------------------------------------------------------------

struct PairProps {
    Signal<int> a;
    Signal<int> b;
    bool operator==(const PairProps&) const = default;
};

// Counts renders across the whole namespace and is never reset by the fixture, so the test zeroes
// it after mounting and counts only re-renders.
int pair_renders = 0;

// Subscribes to `a` through `get` but only peeks at `b`, so only writes to `a` make it render
// again.
Node Pair(Scope&, const PairProps& p) {
    ++pair_renders;
    return el("p").testid("paire").text(std::to_string(p.a.get()) + "+" +
                                        std::to_string(p.b.peek()));
}

TEST_F(UiTest, WritesOfOneStepMakeOnePassAndPeekDoesNotSubscribe) {
    Signal<int> a(0);
    Signal<int> b(0);
    renderer.mount(component(Pair, PairProps{a, b}));
    pair_renders = 0;
    doc.clear_batches();

    // Three writes before one settle(): one render and one batch. `b` is still read at that
    // render, so the text shows its new value, 2+5.
    a.set(1);
    a.set(2);
    b.set(5);
    settle();
    EXPECT_EQ(pair_renders, 1);
    EXPECT_EQ(doc.batches().size(), 1U);
    EXPECT_EQ(MemoryDocument::text_content(by_testid("paire")), "2+5");

    // `b` was only peeked: writing it alone renders nothing.
    b.set(6);
    // Only `b` changed and nothing subscribes to it, so no pass runs and the text keeps saying
    // 2+5.
    settle();
    EXPECT_EQ(pair_renders, 1);
}

// --- effects ---------------------------------------------------------------------------------

struct EffectLog {
    std::vector<std::string> lines;
};

struct EffectProps {
    EffectLog* log;
    MemoryDocument* doc;
    Signal<int> watched;
    bool operator==(const EffectProps&) const = default;
};

Node WithEffects(Scope& s, const EffectProps& p) {
    auto local = use_signal(s, 0);
    // Reads no signal, so it runs once, after the first pass, when the div is already in the
    // document.
    use_effect(s, [p] {
        // Runs after the first render's edits reached the page.
        p.log->lines.push_back(std::string("once, rendered=") +
                               (p.doc->find_testid("effets") != nullptr ? "yes" : "no"));
    });
    use_effect(s, [p] { p.log->lines.push_back("watch " + std::to_string(p.watched.get())); });
    // On the first run `local` is 0: it is set to 1 and `peek` already returns 1, but the
    // re-render waits for the next pass. That pass logs "render 1", and this effect runs again
    // because it read `local` with `get`.
    use_effect(s, [p, local] {
        if (local.get() == 0) {
            local.set(1); // a write in an effect lands in the next pass
        }
        p.log->lines.push_back("local " + std::to_string(local.peek()));
    });
    p.log->lines.push_back("render " + std::to_string(local.get()));
    return el("div").testid("effets");
}

// Trace: "render 0", then the three effects in order ("once, rendered=yes", "watch 0", "local 1"),
// then the pass the write caused ("render 1"), then only the effect that read `local` ("local 1").
TEST_F(UiTest, EffectsRunAfterTheEditsInRegistrationOrderAndAgainOnChange) {
    EffectLog log;
    Signal<int> watched(0);
    renderer.mount(component(WithEffects, EffectProps{&log, &doc, watched}));
    settle();
    EXPECT_THAT(log.lines, ElementsAre("render 0", "once, rendered=yes", "watch 0", "local 1",
                                       "render 1", "local 1"));
    log.lines.clear();

    // The render never reads `watched`, so writing it reruns only the effect that read it, with no
    // render.
    watched.set(3);
    settle();
    EXPECT_THAT(log.lines, ElementsAre("watch 3"));
}

// Lives outside any test, so its value carries over from test to test; the test below sets it back
// to 0 first.
GlobalSignal<std::uint32_t> test_counter{0};

Node CounterWatcher(Scope& s) {
    auto seen = use_signal(s, std::string("-"));
    // Writes nothing while the counter is 0, so right after mounting the text keeps its "-".
    use_effect(s, [seen] {
        auto n = test_counter.get();
        if (n != 0) {
            seen.set("vu " + std::to_string(n));
        }
    });
    return el("p").testid("veilleur").text(seen.get());
}

TEST_F(UiTest, GlobalSignalsWakeTheEffectsThatReadThem) {
    test_counter.set(0);
    renderer.mount(component(CounterWatcher));
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("veilleur")), "-");
    test_counter.update([](auto& n) { ++n; });
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("veilleur")), "vu 1");
    test_counter.update([](auto& n) { ++n; });
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("veilleur")), "vu 2");
}

// --- memos -----------------------------------------------------------------------------------

struct MemoProps {
    Signal<int> n;
    int* computed;
    int* renders;
    bool operator==(const MemoProps&) const = default;
};

Node Parity(Scope& s, const MemoProps& p) {
    ++*p.renders;
    // The memo function reruns whenever `n` changes, counted in `computed`, but the render depends
    // only on its boolean result.
    auto even = use_memo(s, [p] {
        ++*p.computed;
        return p.n.get() % 2 == 0;
    });
    return el("p").testid("parite").text(even.get() ? "pair" : "impair");
}

TEST_F(UiTest, MemosNotifyTheirReadersOnlyWhenTheirValueChanges) {
    Signal<int> n(0);
    int computed = 0;
    int renders = 0;
    renderer.mount(component(Parity, MemoProps{n, &computed, &renders}));
    // Mounting renders at once: the memo and the render have each run once without a settle().
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(renders, 1);

    // 0 to 2 keeps the result true: the memo recomputes (computed 2) yet the render is not woken
    // (renders 1). Then 3 flips it to false and both run.
    n.set(2); // still even
    settle();
    EXPECT_EQ(computed, 2);
    EXPECT_EQ(renders, 1);

    n.set(3);
    settle();
    EXPECT_EQ(computed, 3);
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(MemoryDocument::text_content(by_testid("parite")), "impair");
}

// --- context and callbacks -------------------------------------------------------------------

struct Theme {
    std::string colour;
};

Node ThemedLeaf(Scope& s) {
    // The provided Theme sits two elements above (div, section); use_context still finds it.
    return el("span").testid("feuille").text(use_context<Theme>(s).colour);
}

Node ThemeProvider(Scope& s) {
    provide_context(s, Theme{"1f2937"});
    return el("div").child(el("section").child(component(ThemedLeaf)));
}

TEST_F(UiTest, ContextReachesDescendantsThroughElements) {
    renderer.mount(component(ThemeProvider));
    EXPECT_EQ(MemoryDocument::text_content(by_testid("feuille")), "1f2937");
}

struct ButtonProps {
    Callback<> on_press;
    int* renders;
    bool operator==(const ButtonProps&) const = default;
};

Node PressButton(Scope&, const ButtonProps& p) {
    ++*p.renders;
    return el("button").testid("presser").on("click", [cb = p.on_press](const Event&) { cb(); });
}

struct ParentProps {
    int* button_renders;
    bool operator==(const ParentProps&) const = default;
};

Node CallbackParent(Scope& s, const ParentProps& p) {
    auto presses = use_signal(s, 0);
    int now = presses.get();
    // The callback sees this render's value, yet its handle stays the same across renders.
    auto press = use_callback<>(s, std::function<void()>([presses, now] { presses.set(now + 1); }));
    return el("div").children(el("p").testid("presses").text(std::to_string(now)),
                              component(PressButton, ButtonProps{press, p.button_renders}));
}

TEST_F(UiTest, CallbacksKeepTheirIdentitySoChildrenAreNotRenderedAgain) {
    int button_renders = 0;
    renderer.mount(component(CallbackParent, ParentProps{&button_renders}));
    for (int i = 0; i < 3; ++i) {
        doc.click(by_testid("presser"));
        settle();
    }
    EXPECT_EQ(MemoryDocument::text_content(by_testid("presses")), "3");
    // Only the mount rendered the button: three parent renders left it alone.
    EXPECT_EQ(button_renders, 1);
}

// --- handlers --------------------------------------------------------------------------------

struct HandlerProps {
    Signal<int> version;
    std::vector<int>* seen;
    bool operator==(const HandlerProps&) const = default;
};

Node Versioned(Scope&, const HandlerProps& p) {
    int v = p.version.get();
    // Each render makes a new closure holding that render's `v`; the click must reach the newest
    // one.
    return el("button").testid("versionne").on("click", [p, v](const Event&) {
        p.seen->push_back(v);
    });
}

TEST_F(UiTest, NewHandlersReplaceOldOnesWithoutEditsAndStaleIdsAreDropped) {
    Signal<int> version(1);
    std::vector<int> seen;
    renderer.mount(component(Versioned, HandlerProps{version, &seen}));
    // Keeps the listener's handler id so it can be delivered again once the tree is gone.
    auto handler = by_testid("versionne").listeners.at("click").handler;
    doc.clear_batches();
    version.set(2);
    settle();
    // The listener's event and options did not change, so the closure is swapped in place and no
    // batch goes out.
    EXPECT_TRUE(doc.batches().empty()); // same listener, same options: nothing to send
    doc.click(by_testid("versionne"));
    EXPECT_THAT(seen, ElementsAre(2));

    renderer.unmount();
    // An event already in flight for a removed node reaches nothing. `deliver` is protected: a
    // pointer to it taken through a derived class calls it on the document itself, which is no
    // such class.
    struct Late : MemoryDocument {
        using MemoryDocument::deliver;
    };
    Event click;
    click.type = "click";
    (static_cast<MemoryDocument&>(doc).*(&Late::deliver))(handler, 99, click);
    EXPECT_THAT(seen, ElementsAre(2));
}

struct StopProps {
    std::vector<std::string>* log;
    bool operator==(const StopProps&) const = default;
};

Node Nested(Scope&, const StopProps& p) {
    // The link's listener prevents the default and stops propagation, so the div never hears its
    // click. The span's click bubbles up, giving "stop", "inner", "outer".
    return el("div")
        .on("click", [log = p.log](const Event&) { log->push_back("outer"); })
        .children(el("a")
                      .testid("lien")
                      .attr("href", "#x")
                      .on("click", [log = p.log](const Event&) { log->push_back("stop"); },
                          {.prevent_default = true, .stop_propagation = true}),
                  el("span").testid("libre").on(
                      "click", [log = p.log](const Event&) { log->push_back("inner"); }));
}

TEST_F(UiTest, EventsBubbleAndStopWhereTheListenerSaysSo) {
    std::vector<std::string> log;
    renderer.mount(component(Nested, StopProps{&log}));
    auto stopped = doc.click(by_testid("lien"));
    EXPECT_TRUE(stopped.default_prevented);
    doc.click(by_testid("libre"));
    EXPECT_THAT(log, ElementsAre("stop", "inner", "outer"));
}

// --- controlled inputs -----------------------------------------------------------------------

struct FieldProps {
    Signal<std::string> text;
    bool upper;
    bool operator==(const FieldProps&) const = default;
};

Node Field(Scope&, const FieldProps& p) {
    return el("input")
        .testid("saisie")
        .attr("type", "text")
        .attr("value", p.text.get())
        .on("input", [p](const Event& e) {
            std::string v = e.value.value_or("");
            if (p.upper) {
                for (auto& c : v) {
                    // The cast to unsigned char keeps negative chars out of std::toupper, which
                    // takes only unsigned char values or EOF.
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
            }
            p.text.set(v);
        });
}

TEST_F(UiTest, TypingFasterThanTheRoundTripLosesNoCharacter) {
    Signal<std::string> text{std::string()};
    renderer.mount(component(Field, FieldProps{text, false}));
    auto& input = by_testid("saisie");
    // While held, each keystroke's answer is delivered one keystroke late. A late answer holding
    // the older text must not wipe out the characters typed since.
    doc.hold(true);
    // Each keystroke's answer reaches the page only after the next keystroke.
    for (char c : std::string("bonjour")) {
        doc.type(input, std::string(1, c));
        doc.release();
        settle();
    }
    // Stops holding and settles so the last answer arrives and the field and signal agree.
    doc.hold(false);
    settle();
    EXPECT_EQ(input.value, "bonjour");
    EXPECT_EQ(text.peek(), "bonjour");
}

TEST_F(UiTest, ControlledInputsShowWhatTheAppHolds) {
    Signal<std::string> text{std::string()};
    renderer.mount(component(Field, FieldProps{text, true}));
    auto& input = by_testid("saisie");
    // The handler upper-cases what was typed, and the answer writes "AB" back into the field.
    doc.type(input, "ab");
    settle();
    EXPECT_EQ(input.value, "AB");

    // The app refuses the change: the page goes back to the app's value.
    renderer.unmount();
    Signal<std::string> fixed(std::string("fixe"));
    // A bare element whose value was read with `peek` and whose handler writes nothing: the typed
    // "fixeX" is replaced by the value the app still holds.
    renderer.mount(
        el("input").testid("fige").attr("value", fixed.peek()).on("input", [](const Event&) {}));
    auto& frozen = by_testid("fige");
    doc.input(frozen, "fixeX");
    settle();
    EXPECT_EQ(frozen.value, "fixe");
}

} // namespace
} // namespace ormelis::ui
