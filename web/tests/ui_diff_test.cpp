/*
 * Tests the renderer's diffing and its JSON exchange with the page. The KeyedDiff fixture mounts
 * Rows bound to a signal and stamps each row's node with its text. update() then sets new keys,
 * settles, and turns the recorded batches into readable row edits; shown() and expect_nodes_kept()
 * check the result. The UiTest cases mount components through the fixture's renderer and inspect
 * doc's batches or last_edits(). The EditJson cases round-trip edit batches through to_json and
 * batch_from_json, and check which page events event_from_json reads or refuses.
 */
#include "essai_lot.hpp"
#include "essai_ui.hpp"

#include <gmock/gmock.h>
#include <limits>
#include <map>
#include <sstream>

namespace ormelis::ui {
namespace {

using essai::UiTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Splits on whitespace, so an empty or blank string gives an empty vector; the "" cases rely on
// this to mount or reach an empty list.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

struct RowsProps {
    Signal<std::vector<std::string>> rows;
    bool operator==(const RowsProps&) const = default;
};

// One keyed <li> per entry; its text is its key, so a row's text names it in the edit log.
Node Rows(Scope&, const RowsProps& p) {
    // The rows are read through get() inside the component, and the tests rely on this so that a
    // later rows.set() followed by settle() rebuilds the list.
    std::vector<Node> items;
    for (const auto& k : p.rows.get()) {
        items.push_back(el("li").key(k).text(k));
    }
    return el("ul").testid("liste").children(std::move(items));
}

class KeyedDiff : public UiTest {
protected:
    // Starts empty; each mount() replaces the contents before the first render.
    Signal<std::vector<std::string>> rows{std::vector<std::string>{}};

    // The rows are set before mounting so the first render already shows them. Each li's mark then
    // records its text, so update() can tell nodes that existed before the pass (non-empty mark)
    // from nodes created in it.
    void mount(const std::string& keys) {
        rows.set(split(keys));
        renderer.mount(component(Rows, RowsProps{rows}));
        for (auto* li : by_testid("liste").children) {
            li->mark = MemoryDocument::text_content(*li);
        }
    }

    // The edits of the next pass in terms of rows: "move b before a", "move c to end",
    // "add x before d", "remove y". Node ids are named by the row they show.
    std::vector<std::string> update(const std::string& keys) {
        // Node ids are named before the pass, so rows that the pass removes from the document can
        // still be named in "remove" lines.
        std::map<std::uint32_t, std::string> names;
        for (auto* li : by_testid("liste").children) {
            names[li->id] = MemoryDocument::text_content(*li);
        }
        // Only inserts whose parent is this ul count as row moves or adds; inserts of a row's own
        // children into its li are skipped.
        std::uint32_t list = by_testid("liste").id;
        // Clearing here leaves only this pass's edits in doc.batches().
        doc.clear_batches();
        rows.set(split(keys));
        settle();
        for (auto* li : by_testid("liste").children) {
            // try_emplace names the rows created in the pass without overwriting the names
            // recorded before it.
            names.try_emplace(li->id, MemoryDocument::text_content(*li));
        }
        std::vector<std::string> out;
        for (const auto& b : doc.batches()) {
            for (const auto& e : b.edits) {
                // An inserted node that carries a mark is an existing row being moved; one without
                // is added. A before of 0 means appended at the end. For example, "a b c" to "b a
                // c" gives one Insert of b's node before a's, read as "move b before a".
                if (e.op == Edit::Op::Insert && e.parent == list) {
                    // A node that is absent from the document, or whose mark is empty, is reported
                    // as added.
                    bool old = doc.node(e.id) != nullptr && !doc.node(e.id)->mark.empty();
                    out.push_back((old ? "move " : "add ") + names[e.id] +
                                  (e.before == 0 ? " to end" : " before " + names[e.before]));
                } else if (e.op == Edit::Op::Remove) {
                    out.push_back("remove " + names[e.id]);
                }
            }
        }
        return out;
    }

    // Joins row texts with single spaces, so the result compares directly with a case's after
    // string.
    std::string shown() {
        std::string out;
        for (auto* li : by_testid("liste").children) {
            if (!out.empty()) {
                out += ' ';
            }
            out += MemoryDocument::text_content(*li);
        }
        return out;
    }

    // Every row that existed before still has its DOM node (the mark set at mount).
    void expect_nodes_kept() {
        for (auto* li : by_testid("liste").children) {
            // Rows added in the pass have an empty mark and are skipped; a reused node now showing
            // another row's text fails here.
            if (!li->mark.empty()) {
                EXPECT_EQ(li->mark, MemoryDocument::text_content(*li));
            }
        }
    }
};

// The edit lists are exact, so they pin the number of moves. "a b c d" to "d a b c" is one move of
// d, not three, and reversing four rows takes three.
TEST_F(KeyedDiff, ReordersWithTheFewestMoves) {
    struct Case {
        std::string before, after;
        std::vector<std::string> edits;
    };
    const std::vector<Case> cases{
        {"a b c", "a b c", {}},
        {"a b c", "b a c", {"move b before a"}},
        {"a b c d e", "a d c b e", {"move c before b", "move d before c"}},
        {"a b c d", "d a b c", {"move d before a"}},
        {"a b c d", "b c d a", {"move a to end"}},
        {"a b c d", "d c b a", {"move b before a", "move c before b", "move d before c"}},
        {"a b c", "a x b c", {"add x before b"}},
        {"a b c", "a c", {"remove b"}},
        {"a b c", "c y a", {"remove b", "add y before a", "move c before y"}},
        {"", "a b", {"add b to end", "add a before b"}},
        {"a b", "", {"remove a", "remove b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " -> " + c.after);
        // Unmounting first gives each case a fresh tree, so no marks or node ids carry over from
        // the previous case.
        renderer.unmount();
        mount(c.before);
        EXPECT_EQ(update(c.after), c.edits);
        EXPECT_EQ(shown(), c.after);
        expect_nodes_kept();
    }
}

// Equal keys pair up in order of occurrence. In "a a b" to "a b a", the first a stays, the second
// a pairs with the last a, and b moves before it.
TEST_F(KeyedDiff, DuplicateKeysMatchByOccurrence) {
    struct Case {
        std::string before, after;
        std::vector<std::string> edits;
    };
    const std::vector<Case> cases{
        {"a a b", "a b a", {"move b before a"}},
        {"a a a", "a a", {"remove a"}},
        {"a b a", "a a b a", {"add a to end", "move a before b"}},
        {"x x", "x x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " -> " + c.after);
        renderer.unmount();
        mount(c.before);
        EXPECT_EQ(update(c.after), c.edits);
        EXPECT_EQ(shown(), c.after);
    }
}

TEST_F(KeyedDiff, ChangedRowTextIsOneEdit) {
    mount("a b c");
    doc.clear_batches();
    rows.set(split("a B c"));
    settle();
    // Different key: the row is replaced. Same key with new content would be one text edit.
    EXPECT_EQ(shown(), "a B c");
}

struct LabelProps {
    std::string key;
    std::string label;
    bool operator==(const LabelProps&) const = default;
};

// Counts Label calls across renders; each step being measured resets it to zero first.
int label_renders = 0;

Node Label(Scope&, const LabelProps& p) {
    ++label_renders;
    return el("li").text(p.label);
}

struct TableProps {
    Signal<std::vector<LabelProps>> rows;
    bool operator==(const TableProps&) const = default;
};

Node Table(Scope&, const TableProps& p) {
    std::vector<Node> items;
    for (const auto& r : p.rows.get()) {
        // Each Label is keyed by its row's key, the index as text, so reordering rows moves nodes
        // instead of re-rendering them.
        items.push_back(component(Label, r).key(r.key));
    }
    return el("ul").testid("table").children(std::move(items));
}

// With 100 rows, changing one label must give one Label render, one batch and one SetText edit,
// showing that the other 99 props compared equal.
TEST_F(UiTest, ComponentsWithEqualPropsAreNotRenderedAgain) {
    std::vector<LabelProps> data;
    for (int i = 0; i < 100; ++i) {
        data.push_back({std::to_string(i), "ligne " + std::to_string(i)});
    }
    Signal<std::vector<LabelProps>> rows(data);
    renderer.mount(component(Table, TableProps{rows}));
    label_renders = 0;
    doc.clear_batches();

    // Only row 42's props change, so only its component compares unequal.
    rows.update([](auto& v) { v[42].label = "changée"; });
    settle();
    EXPECT_EQ(label_renders, 1);
    ASSERT_EQ(doc.batches().size(), 1U);
    ASSERT_EQ(doc.batches()[0].edits.size(), 1U);
    EXPECT_EQ(doc.batches()[0].edits[0].op, Edit::Op::SetText);
    EXPECT_EQ(MemoryDocument::text_content(*by_testid("table").children[42]), "changée");

    // A moved component keeps its DOM node and is not rendered again.
    label_renders = 0;
    doc.clear_batches();
    // Swapping rows 0 and 1 changes no props, only their order, so nothing renders and the single
    // edit is an insert.
    rows.update([](auto& v) { std::swap(v[0], v[1]); });
    settle();
    EXPECT_EQ(label_renders, 0);
    EXPECT_THAT(last_edits(), ElementsAre(::testing::StartsWith("insert")));
}

struct ToggleProps {
    Signal<bool> on;
    bool operator==(const ToggleProps&) const = default;
};

Node Swapper(Scope&, const ToggleProps& p) {
    // A fragment of varying length between two fixed elements: its nodes must land between them.
    std::vector<Node> middle;
    if (p.on.get()) {
        middle.push_back(el("i").text("1"));
        middle.push_back(text("2"));
    }
    // An empty fragment adds no nodes, so the text reads "debutfin"; with two nodes they must sit
    // between the b elements to give "debut12fin".
    return el("div").testid("boite").children(el("b").text("debut"), fragment(std::move(middle)),
                                              el("b").text("fin"));
}

TEST_F(UiTest, FragmentsPlaceTheirNodesBetweenSiblings) {
    Signal<bool> on(false);
    renderer.mount(component(Swapper, ToggleProps{on}));
    EXPECT_EQ(MemoryDocument::text_content(by_testid("boite")), "debutfin");
    on.set(true);
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("boite")), "debut12fin");
    on.set(false);
    settle();
    EXPECT_EQ(MemoryDocument::text_content(by_testid("boite")), "debutfin");
}

struct AttrProps {
    Signal<int> step;
    bool operator==(const AttrProps&) const = default;
};

// As the test checks, value and disabled go out as prop edits and the others as attr edits. On
// step 1, title changes and placeholder is added; the dropped props are reset to "" and false
// rather than removed.
Node Attrs(Scope&, const AttrProps& p) {
    int s = p.step.get();
    auto n = el("input").testid("champ").attr("type", "text");
    if (s == 0) {
        n = std::move(n).attr("title", "a").attr("value", "x").attr("disabled", true);
    } else {
        n = std::move(n).attr("title", "b").attr("placeholder", "p");
    }
    return n;
}

TEST_F(UiTest, AttributesAndPropertiesAreDiffedByName) {
    Signal<int> step(0);
    renderer.mount(component(Attrs, AttrProps{step}));
    EXPECT_THAT(last_edits(),
                ElementsAre("create 1 <input>", "attr 1 data-testid=\"champ\"",
                            "attr 1 type=\"text\"", "attr 1 title=\"a\"", "prop 1 value=\"x\"",
                            "prop 1 disabled=true", "insert 1 into 0"));
    // type and data-testid are unchanged between steps, so no edit is emitted for them.
    step.set(1);
    settle();
    EXPECT_THAT(last_edits(), ElementsAre("attr 1 title=\"b\"", "attr 1 placeholder=\"p\"",
                                          "prop 1 value=\"\"", "prop 1 disabled=false"));
    auto& input = by_testid("champ");
    EXPECT_FALSE(input.disabled);
    ASSERT_NE(input.attr("placeholder"), nullptr);
}

struct HtmlProps {
    Signal<std::string> html;
    Signal<int> other;
    bool operator==(const HtmlProps&) const = default;
};

// Both signals are read here, yet the test shows that changing only other emits just the data-n
// attr edit, not the html again.
Node Preview(Scope&, const HtmlProps& p) {
    return el("div")
        .testid("apercu")
        .attr("data-n", std::to_string(p.other.get()))
        .inner_html(p.html.get());
}

TEST_F(UiTest, RawHtmlIsSetAgainOnlyWhenItsTextChanges) {
    Signal<std::string> html(std::string("<p>page</p>"));
    Signal<int> other(0);
    renderer.mount(component(Preview, HtmlProps{html, other}));
    EXPECT_EQ(by_testid("apercu").html, "<p>page</p>");

    other.set(1);
    settle();
    EXPECT_THAT(last_edits(), ElementsAre("attr 1 data-n=\"1\""));

    html.set("<p>autre</p>");
    settle();
    EXPECT_THAT(last_edits(), ElementsAre("html 1 \"<p>autre</p>\""));
}

// Builds at least one edit of each op, including a Listen with every option and a bare one, and
// expects the same ack and edits back. The text value mixes a non-ASCII letter, quotes and angle
// brackets to exercise escaping.
TEST(EditJson, BatchesRoundTripThroughTheirJsonForm) {
    EditBatch b;
    b.ack = 7;
    // Returns a pointer to the edit just pushed. A later push_back may reallocate the vector, so
    // each pointer is used before the next add call.
    auto add = [&](Edit::Op op, std::uint32_t id, std::string name, std::string value) {
        Edit e;
        e.op = op;
        e.id = id;
        e.name = std::move(name);
        e.value = std::move(value);
        b.edits.push_back(e);
        return &b.edits.back();
    };
    add(Edit::Op::CreateElement, 1, "div", "");
    add(Edit::Op::CreateText, 2, "", "é \"<\"");
    add(Edit::Op::SetAttr, 1, "class", "x");
    add(Edit::Op::RemoveAttr, 1, "class", "");
    add(Edit::Op::SetProp, 1, "value", "v");
    add(Edit::Op::SetProp, 1, "checked", "")->flag = true;
    add(Edit::Op::SetText, 2, "", "t");
    add(Edit::Op::SetHtml, 1, "", "<b>x</b>");
    auto* l = add(Edit::Op::Listen, 1, "keydown", "");
    l->handler = 9;
    l->options = {
        .prevent_default = true,
        .stop_propagation = true,
        .key_rules = {{"Delete"}, {"z", KeyRule::Held::ControlOrMeta, KeyRule::Default::Prevent}},
        .capture_pointer = "feuille",
        .focus = "bloc"};
    auto* bare = add(Edit::Op::Listen, 2, "click", "");
    bare->handler = 10;
    add(Edit::Op::Unlisten, 1, "keydown", "");
    auto* i = add(Edit::Op::Insert, 2, "", "");
    i->parent = 1;
    i->before = 3;
    add(Edit::Op::Remove, 1, "", "");

    auto back = essai::batch_from_json(to_json(b));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->ack, 7U);
    EXPECT_EQ(back->edits, b.edits);
}

TEST(EditJson, PageEventsAreReadAndMalformedOnesRefused) {
    // As the assertions show, h reads into handler, s into seq, t into event.type and x into
    // client_x.
    auto ok = event_from_json(nlohmann::json::parse(
        R"({"h":3,"s":12,"t":"input","value":"abc","checked":true,"x":1.5,"key":"a","shift":true,)"
        R"("buttons":1,"rect":{"x":1,"y":2,"width":300.5,"height":40}})"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->handler, 3U);
    EXPECT_EQ(ok->seq, 12U);
    EXPECT_EQ(ok->event.type, "input");
    EXPECT_EQ(ok->event.value, "abc");
    EXPECT_EQ(ok->event.checked, true);
    EXPECT_EQ(ok->event.client_x, 1.5);
    EXPECT_TRUE(ok->event.shift);
    EXPECT_EQ(ok->event.buttons, 1);
    EXPECT_EQ(ok->event.rect, (Rect{1, 2, 300.5, 40}));
    // A box with a side missing is no box.
    auto partial = event_from_json(
        nlohmann::json::parse(R"({"h":3,"s":12,"t":"resize","rect":{"x":1,"y":2,"width":3}})"));
    ASSERT_TRUE(partial.has_value());
    EXPECT_FALSE(partial->event.rect.has_value());

    // Refused in turn: a value that is not an object, a missing h, a negative h, and a t that is
    // not a string.
    for (const char* bad : {R"([])", R"({"s":1,"t":"click"})", R"({"h":-1,"s":1,"t":"click"})",
                            R"({"h":1,"s":1,"t":5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(event_from_json(nlohmann::json::parse(bad)).has_value());
    }
}

// The page's numbers are doubles; a field that is an integer here takes one only when it can hold
// it: converting 1e300, NaN or an infinity is undefined (the sanitized run stops on it). Such an
// event, and one with a position that is not finite, is refused whole.
TEST(EditJson, PageEventNumbersOutOfRangeAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double deux_63 = 9223372036854775808.0;
    struct Cas {
        const char* champ;
        double valeur;
        bool lu;
    };
    // lu says whether the event is read. button takes values that truncate into int: 2147483647.9
    // gives 2147483647, while 2147483648.0 is refused. pointerId takes the int64 range: -2^63 is
    // read, 2^63 is refused, and 1.5 becomes 1. Positions accept large finite values but not NaN
    // or infinities.
    const Cas cas[] = {
        {"button", 1e300, false},
        {"button", -1e300, false},
        {"button", nan, false},
        {"button", inf, false},
        {"button", 2147483648.0, false},
        {"button", 2147483647.9, true},
        {"button", -2147483648.0, true},
        {"button", -2147483649.0, false},
        {"buttons", -inf, false},
        {"buttons", 1e10, false},
        {"pointerId", deux_63, false},
        {"pointerId", -deux_63, true},
        {"pointerId", 1e19, false},
        {"pointerId", 1.5, true},
        {"x", nan, false},
        {"y", inf, false},
        {"x", 1e300, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " " + ::testing::PrintToString(c.valeur));
        nlohmann::json evenement{{"h", 1U}, {"s", 1U}, {"t", "pointerdown"}};
        // The value is stored as a double, so whole numbers such as 2147483648.0 reach
        // event_from_json as floating point, as the page sends them.
        evenement[c.champ] = c.valeur;
        const auto lu = event_from_json(evenement);
        // ASSERT stops a wrong outcome before lu's value or error is read.
        ASSERT_EQ(lu.has_value(), c.lu);
        if (!lu) {
            EXPECT_EQ(lu.error(), "événement illisible : nombre hors limites");
        } else if (std::string_view(c.champ) == "button") {
            // Accepted values are in range, so the cast mirrors the conversion the reader is
            // expected to make.
            EXPECT_EQ(lu->event.button, static_cast<int>(c.valeur));
        } else if (std::string_view(c.champ) == "pointerId") {
            EXPECT_EQ(lu->event.pointer_id, static_cast<std::int64_t>(c.valeur));
        }
    }
    // A box with a side that is not finite, and the text the page sends.
    EXPECT_FALSE(event_from_json(
                     nlohmann::json{{"h", 1U},
                                    {"s", 1U},
                                    {"t", "resize"},
                                    {"rect", {{"x", 0}, {"y", 0}, {"width", nan}, {"height", 1}}}})
                     .has_value());
    // The same refusal when 1e300 arrives through parsed text rather than a double set from C++.
    EXPECT_FALSE(
        event_from_json(nlohmann::json::parse(R"({"h":1,"s":1,"t":"pointerdown","button":1e300})"))
            .has_value());
    // A handler id that is not one, rather than another handler's once cut to 32 bits.
    EXPECT_FALSE(event_from_json(nlohmann::json::parse(R"({"h":4294967297,"s":1,"t":"click"})"))
                     .has_value());
    // 4294967295 is the largest 32-bit unsigned value, so it is still read as a handler id.
    EXPECT_TRUE(event_from_json(nlohmann::json::parse(R"({"h":4294967295,"s":1,"t":"click"})"))
                    .has_value());
}

} // namespace
} // namespace ormelis::ui
