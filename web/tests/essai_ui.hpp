#pragma once

#include "memory_document.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <asio/io_context.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ormelis::essai {

// A renderer over an in-memory document, driven by hand: settle() runs whatever is ready on
// the main loop (passes, task steps), as the program's loop would between two page events.
class UiTest : public ::testing::Test {
protected:
    asio::io_context io;
    ui::MemoryDocument doc;
    ui::Renderer renderer{io.get_executor(), doc};

    void settle() {
        io.restart();
        io.poll();
    }

    std::vector<std::string> last_edits() const {
        if (doc.batches().empty()) {
            return {};
        }
        return ui::describe(doc.batches().back().edits);
    }

    ui::MemoryDocument::Element& by_testid(std::string_view id) {
        auto* e = doc.find_testid(id);
        EXPECT_NE(e, nullptr) << "no element with data-testid " << id;
        if (e == nullptr) {
            throw std::runtime_error("missing element");
        }
        return *e;
    }

    void TearDown() override {
        for (const auto& e : doc.errors()) {
            ADD_FAILURE() << "edit the page could not apply: " << e;
        }
    }
};

} // namespace ormelis::essai
