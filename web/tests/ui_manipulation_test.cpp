// Direct manipulation on the in-memory document: pointer capture, coalesced moves, key rules,
// focus, controlled fields while typed into, resize, use_unmount and after_render. The same
// rules hold in the page (ui_manipulation_chromium_test.cpp).
#include "essai_ui.hpp"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <memory>

namespace ormelis::ui::manipulation {
namespace {

using essai::UiTest;
using ::testing::ElementsAre;

using Log = std::vector<std::string>;

struct SheetProps {
    Log* log;
    bool operator==(const SheetProps&) const = default;
};

Handler logging(Log* log, std::string name) {
    return [log, name](const Event& e) {
        log->push_back(fmt::format("{} {},{} b{}", name, e.client_x, e.client_y, e.buttons));
    };
}

// A block that takes keys, holding a sheet with a box to drag, and a place outside the sheet.
Node Sheet(Scope&, const SheetProps& p) {
    return el("div")
        .id("bloc")
        .testid("bloc")
        .attr("tabindex", "0")
        .on("keydown", [log = p.log](const Event& e) { log->push_back("key " + e.key); },
            {.key_rules = {{"ArrowLeft", KeyRule::Held::Any, KeyRule::Default::Prevent},
                           {"Delete"},
                           {"z", KeyRule::Held::ControlOrMeta, KeyRule::Default::Prevent},
                           {"Tab", KeyRule::Held::Any, KeyRule::Default::Prevent}}})
        .children(el("div")
                      .id("feuille")
                      .testid("feuille")
                      .on("pointermove", logging(p.log, "move"))
                      .on("pointerup", logging(p.log, "up"))
                      .on("lostpointercapture", logging(p.log, "lost"))
                      .child(el("div").testid("boite").on("pointerdown", logging(p.log, "down"),
                                                          {.prevent_default = true,
                                                           .stop_propagation = true,
                                                           .capture_pointer = "feuille",
                                                           .focus = "bloc"})),
                  el("div").testid("dehors"));
}

class Manipulation : public UiTest {
protected:
    void SetUp() override { renderer.mount(component(Sheet, SheetProps{&log})); }

    MemoryDocument::Dispatched pointer(std::string_view testid, std::string type, double x,
                                       double y, int buttons) {
        return doc.dispatch(by_testid(testid),
                            MemoryDocument::pointer(std::move(type), x, y, buttons));
    }

    Log log;
};

TEST_F(Manipulation, ThePressCapturesThePointerOnTheSheetUntilItsRelease) {
    auto down = pointer("boite", "pointerdown", 10, 10, 1);
    EXPECT_TRUE(down.default_prevented);
    EXPECT_EQ(doc.capturing(1), &by_testid("feuille"));
    settle();
    // Outside the sheet, the pressed pointer's events still reach it; its release ends the
    // capture and says so.
    pointer("dehors", "pointermove", 500, 600, 1);
    settle();
    pointer("dehors", "pointerup", 501, 601, 0);
    settle();
    EXPECT_EQ(doc.capturing(1), nullptr);
    // Hover moves outside no longer reach the sheet; over it, they say no button is held.
    pointer("dehors", "pointermove", 502, 602, 0);
    settle();
    pointer("feuille", "pointermove", 20, 20, 0);
    settle();
    EXPECT_THAT(log, ElementsAre("down 10,10 b1", "move 500,600 b1", "up 501,601 b0",
                                 "lost 501,601 b0", "move 20,20 b0"));
}

TEST_F(Manipulation, AMoveWithoutAButtonHeldCapturesNothing) {
    struct HoverProps {
        bool operator==(const HoverProps&) const = default;
    };
    renderer.mount(component(
        +[](Scope&, const HoverProps&) {
            return el("div").id("zone").testid("zone").on("pointermove", [](const Event&) {},
                                                          {.capture_pointer = "zone"});
        },
        HoverProps{}));
    pointer("zone", "pointermove", 1, 1, 0);
    EXPECT_EQ(doc.capturing(1), nullptr);
    settle();
    pointer("zone", "pointermove", 2, 2, 1);
    EXPECT_EQ(doc.capturing(1), &by_testid("zone"));
}

TEST_F(Manipulation, PressingABoxFocusesItsBlock) {
    EXPECT_EQ(doc.focused(), nullptr);
    pointer("boite", "pointerdown", 10, 10, 1);
    ASSERT_NE(doc.focused(), nullptr);
    EXPECT_EQ(*doc.focused()->attr("id"), "bloc");
}

TEST_F(Manipulation, KeyRulesChooseWhatReachesTheHandlerAndWhatIsPrevented) {
    struct Case {
        std::string key;
        bool ctrl;
        bool heard;
        bool prevented;
    };
    const std::vector<Case> cases{
        {"ArrowLeft", false, true, true},
        {"ArrowLeft", true, true, true}, // modifiers do not matter to a rule that does not ask
        {"Delete", false, true, false},
        {"z", false, false, false}, // asks for Control or Meta
        {"z", true, true, true},
        {"Z", true, false, false}, // keys are compared exactly
        {"Backspace", false, false, false},
        {"Tab", false, true, false}, // heard, never prevented
    };
    auto& bloc = by_testid("bloc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + (c.ctrl ? " with Control" : ""));
        log.clear();
        auto r = doc.dispatch(bloc, MemoryDocument::keydown(c.key, c.ctrl));
        EXPECT_EQ(r.handlers, c.heard ? 1U : 0U);
        EXPECT_EQ(log.size(), c.heard ? 1U : 0U);
        EXPECT_EQ(r.default_prevented, c.prevented);
    }
    // Meta counts as Control.
    auto meta = MemoryDocument::keydown("z");
    meta.meta = true;
    EXPECT_TRUE(doc.dispatch(bloc, meta).default_prevented);
}

TEST_F(Manipulation, MovesOfABusyHandlerWaitAndOnlyTheNewestIsSent) {
    pointer("boite", "pointerdown", 0, 0, 1);
    settle();
    log.clear();
    // The program answers nothing until settle(): the first move goes, the others wait, and
    // only the newest of them is kept.
    for (int i = 1; i <= 5; ++i) {
        pointer("feuille", "pointermove", i, i, 1);
    }
    EXPECT_THAT(log, ElementsAre("move 1,1 b1"));
    settle(); // answers the first move; the held one goes
    EXPECT_THAT(log, ElementsAre("move 1,1 b1", "move 5,5 b1"));
    settle(); // answers it; nothing is held any more
    EXPECT_EQ(log.size(), 2U);

    // A release never overtakes a held move.
    pointer("feuille", "pointermove", 6, 6, 1);
    pointer("feuille", "pointermove", 7, 7, 1);
    pointer("feuille", "pointerup", 7, 7, 0);
    EXPECT_THAT(log, ElementsAre("move 1,1 b1", "move 5,5 b1", "move 6,6 b1", "move 7,7 b1",
                                 "up 7,7 b0", "lost 7,7 b0"));
}

// The answer a held move waits for is a batch, sent even when the move changed nothing.
TEST_F(Manipulation, AMoveThatChangesNothingIsStillAnswered) {
    pointer("feuille", "pointermove", 1, 1, 0);
    doc.clear_batches();
    settle();
    ASSERT_EQ(doc.batches().size(), 1U);
    EXPECT_TRUE(doc.batches().back().edits.empty());
    // Other events that change nothing send nothing.
    doc.clear_batches();
    pointer("boite", "pointerdown", 1, 1, 1);
    settle();
    EXPECT_TRUE(doc.batches().empty());
}

// --- controlled fields while typed into -------------------------------------------------------

struct NumberProps {
    Signal<double> model;
    bool operator==(const NumberProps&) const = default;
};

std::string shortest(double v) {
    return fmt::format("{}", v);
}

// A number field as the element panel has them: unreadable text is ignored, a number is
// clamped to [5, 210].
Node NumberField(Scope&, const NumberProps& p) {
    return el("input")
        .testid("nombre")
        .attr("type", "number")
        .attr("value", shortest(p.model.get()))
        .on("input", [model = p.model](const Event& e) {
            const auto& text = e.value.value_or("");
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            if (text.empty() || end != text.c_str() + text.size()) {
                return;
            }
            model.set(std::clamp(v, 5.0, 210.0));
        });
}

TEST_F(UiTest, AFocusedFieldKeepsWhatIsTypedAndShowsTheModelWhenLeft) {
    Signal<double> model(12.0);
    renderer.mount(component(NumberField, NumberProps{model}));
    auto& field = by_testid("nombre");
    doc.focus(field);

    // Emptied: the model keeps 12, the field stays empty while it has the focus.
    doc.input(field, "");
    settle();
    EXPECT_EQ(field.value, "");
    doc.blur();
    EXPECT_EQ(field.value, "12");

    // 2 on the way to 25: the clamp to 5 does not land under the fingers.
    doc.focus(field);
    doc.input(field, "2");
    doc.input(field, "25");
    settle();
    EXPECT_EQ(model.peek(), 25.0);
    EXPECT_EQ(field.value, "25");

    // 250, clamped: shown once the field is changed.
    doc.input(field, "250");
    settle();
    EXPECT_EQ(field.value, "250");
    doc.change(field, "250");
    EXPECT_EQ(field.value, "210");

    // Not being typed into, a focused field shows what the program writes.
    model.set(30.0);
    settle();
    EXPECT_EQ(field.value, "30");
}

TEST_F(UiTest, AFieldLeftBeforeTheProgramAnswersShowsTheAnswerWhenItLands) {
    Signal<double> model(12.0);
    renderer.mount(component(NumberField, NumberProps{model}));
    auto& field = by_testid("nombre");
    doc.focus(field);
    doc.input(field, "250");
    doc.blur(); // the answer (210) is not there yet
    EXPECT_EQ(field.value, "250");
    settle();
    EXPECT_EQ(field.value, "210");
}

// Batches written by hand, as a program whose listener sits above the field sends them: its
// value written before it saw the typing, then its answer to that typing, which does not write
// the value again since it has not changed.
TEST_F(UiTest, AValueWrittenBeforeTheTypingWasSeenShowsOnceTheTypingIsAnswered) {
    auto edit = [](Edit::Op op, std::uint32_t id, std::string name = {}, std::string value = {}) {
        Edit e;
        e.op = op;
        e.id = id;
        e.name = std::move(name);
        e.value = std::move(value);
        return e;
    };
    Edit into_main = edit(Edit::Op::Insert, 1);
    Edit listen = edit(Edit::Op::Listen, 1, "input");
    listen.handler = 1;
    doc.apply({0,
               {edit(Edit::Op::CreateElement, 1, "input"), into_main, listen,
                edit(Edit::Op::SetProp, 1, "value", "a")}});
    auto& field = *doc.node(1);
    ASSERT_EQ(field.value, "a");

    doc.input(field, "ab");
    doc.apply({0, {edit(Edit::Op::SetProp, 1, "value", "")}});
    EXPECT_EQ(field.value, "ab"); // the program has not seen "ab" yet
    doc.apply({1, {edit(Edit::Op::SetAttr, 1, "title", "vu")}});
    EXPECT_EQ(field.value, "");
}

// --- resize -------------------------------------------------------------------------------

struct MeasureProps {
    Signal<std::optional<Rect>> rect;
    bool operator==(const MeasureProps&) const = default;
};

Node Measured(Scope&, const MeasureProps& p) {
    return el("div").testid("mesure").on("resize",
                                         [rect = p.rect](const Event& e) { rect.set(e.rect); });
}

TEST_F(UiTest, ResizeGivesTheElementsBox) {
    Signal<std::optional<Rect>> rect(std::nullopt);
    renderer.mount(component(Measured, MeasureProps{rect}));
    doc.resize(by_testid("mesure"), Rect{10, 20, 400, 565.5});
    EXPECT_EQ(rect.peek(), (Rect{10, 20, 400, 565.5}));
}

// --- use_unmount ------------------------------------------------------------------------------

struct LeaverProps {
    Log* log;
    Signal<int> parent_count;
    bool operator==(const LeaverProps&) const = default;
};

Node Leaver(Scope& s, const LeaverProps& p) {
    auto own = use_signal(s, 0);
    // The latest render's function runs: it reads the props as they were last given.
    auto n = p.parent_count.get();
    use_unmount(s, [log = p.log, n, own, parent = p.parent_count] {
        log->push_back(fmt::format("parti après {}", n));
        own.set(1);        // inert: the component is gone
        parent.set(n + 1); // the parent's state still takes writes
    });
    return el("p").text("là");
}

struct KeeperProps {
    Log* log;
    Signal<bool> shown;
    Signal<int> count;
    bool operator==(const KeeperProps&) const = default;
};

Node Keeper(Scope&, const KeeperProps& p) {
    return el("div").testid("garde").child(p.shown.get()
                                               ? component(Leaver, LeaverProps{p.log, p.count})
                                               : text(fmt::format("compte {}", p.count.get())));
}

TEST_F(UiTest, UseUnmountRunsOnceWhenTheComponentIsDropped) {
    Log log;
    Signal<bool> shown(true);
    Signal<int> count(0);
    renderer.mount(component(Keeper, KeeperProps{&log, shown, count}));
    count.set(4);
    settle();
    EXPECT_TRUE(log.empty());
    shown.set(false);
    settle();
    EXPECT_THAT(log, ElementsAre("parti après 4"));
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("garde")), "compte 5");
    renderer.unmount();
    EXPECT_EQ(log.size(), 1U);
}

// The window closing destroys the renderer with the tree still mounted.
TEST_F(UiTest, UseUnmountRunsWhenTheWindowCloses) {
    Log log;
    Signal<bool> shown(true);
    Signal<int> count(0);
    {
        MemoryDocument window_doc;
        Renderer window(io.get_executor(), window_doc);
        window.mount(component(Keeper, KeeperProps{&log, shown, count}));
    }
    EXPECT_THAT(log, ElementsAre("parti après 0"));
}

// --- after_render ---------------------------------------------------------------------------

struct Seen {
    std::string before;
    std::string after;
};

asio::awaitable<void> write_then_look(Signal<int> value, MemoryDocument* doc, Seen* seen) {
    value.set(1);
    seen->before = MemoryDocument::text_content(*doc->find_testid("valeur"));
    co_await after_render();
    seen->after = MemoryDocument::text_content(*doc->find_testid("valeur"));
}

struct WriterProps {
    MemoryDocument* doc;
    Seen* seen;
    bool operator==(const WriterProps&) const = default;
};

Node Writer(Scope& s, const WriterProps& p) {
    auto value = use_signal(s, 0);
    use_effect(s, [&s, value, p] { spawn(s, write_then_look(value, p.doc, p.seen)); });
    return el("p").testid("valeur").text(std::to_string(value.get()));
}

TEST_F(UiTest, AfterRenderSendsTheWritesOfATaskBeforeItGoesOn) {
    Seen seen;
    renderer.mount(component(Writer, WriterProps{&doc, &seen}));
    settle();
    EXPECT_EQ(seen.before, "0");
    EXPECT_EQ(seen.after, "1");
}

} // namespace
} // namespace ormelis::ui::manipulation
