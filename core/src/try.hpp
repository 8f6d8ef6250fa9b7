#pragma once

#include <expected>
#include <utility>

// Unwraps a std::expected or returns its error from the enclosing function. g++'s statement
// expressions keep early returns to one line; std::expected in g++ 12 has no and_then.
#define ORMELIS_TRY_CONCAT_(a, b) a##b
#define ORMELIS_TRY_NAME_(n) ORMELIS_TRY_CONCAT_(ormelis_try_, n)
// `name` is the variable the macro declares, which parentheses would not let it name.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ORMELIS_TRY_(expr, name)                                                                   \
    ({                                                                                             \
        auto&& name = (expr);                                                                      \
        if (!name.has_value())                                                                     \
            return std::unexpected(std::move(name).error());                                       \
        std::move(name).value();                                                                   \
    })
// NOLINTEND(bugprone-macro-parentheses)
#define TRY(expr) ORMELIS_TRY_(expr, ORMELIS_TRY_NAME_(__COUNTER__))
