#include "ui_test_support.hpp"

#include <gmock/gmock.h>

namespace ormelis::ui {
namespace {

using ::testing::ElementsAre;
using testing::UiTest;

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
    doc.clear_batches();

    doc.click(button);
    settle();
    EXPECT_EQ(MemoryDocument::text_content(button), "Clics : 1");
    ASSERT_EQ(doc.batches().size(), 1U);
    EXPECT_THAT(last_edits(), ElementsAre("text 2 \"Clics : 1\""));
}

} // namespace
} // namespace ormelis::ui
