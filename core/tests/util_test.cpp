/*
 * Checks small helpers from util.hpp against fixed cases: a byte-for-byte string comparison,
 * reading a JSON member as a double only when it is a number, a minimum that drops a NaN operand,
 * and a deep copy of an optional JSON value. Inputs are built inline, JSON through json::parse,
 * and compared with gtest expectations.
 */
#include "util.hpp"

#include "json/reader.hpp"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ormelis {
namespace {

TEST(Util, StringsDifferComparesBytes) {
    EXPECT_FALSE(strings_differ("section", "section"));
    EXPECT_TRUE(strings_differ("section", "Section"));
    EXPECT_TRUE(strings_differ("section", "section "));
    EXPECT_TRUE(strings_differ("é", "e\xCC\x81")); // no normalisation
    EXPECT_FALSE(strings_differ("", ""));
}

// Integers and fractions both come back as doubles; a digit string, a boolean, null, an array, an
// absent key and a non-object value all give no value.
TEST(Util, JsonF64TakesNumbersOnly) {
    json::Value v =
        json::parse(R"({"i":12,"n":-3,"f":2.5,"s":"12","b":true,"z":null,"a":[1]})").value();
    EXPECT_EQ(json_f64(v, "i"), 12.0);
    EXPECT_EQ(json_f64(v, "n"), -3.0);
    EXPECT_EQ(json_f64(v, "f"), 2.5);
    for (const char* key : {"s", "b", "z", "a", "missing"})
        EXPECT_FALSE(json_f64(v, key).has_value()) << key;
    EXPECT_FALSE(json_f64(json::Value::array({1}), "i").has_value());
}

TEST(Util, MinIgnoringNanTakesTheOtherSide) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a, b, min;
    };
    // EXPECT_EQ compares with ==, under which -0.0 equals 0.0, so the last case holds for either
    // zero.
    const Case cases[] = {{1, 2, 1},         {2, 1, 1},   {nan, 2, 2},      {3, nan, 3},
                          {-inf, nan, -inf}, {inf, 4, 4}, {-0.0, 0.0, -0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(min_ignoring_nan(c.a, c.b), c.min) << c.a << " " << c.b;
    // With NaN on both sides there is no other side to take, so the result stays NaN.
    EXPECT_TRUE(std::isnan(min_ignoring_nan(nan, nan)));
}

TEST(Util, CloneOptValueIsADeepCopy) {
    json::Value v = json::parse(R"({"a":{"b":[1,2]}})").value();
    auto copy = clone_opt_value(&v);
    ASSERT_TRUE(copy.has_value());
    // Growing the source's nested array after the copy shows that the copy does not share it.
    v["a"]["b"].push_back(3);
    EXPECT_EQ((*copy)["a"]["b"].size(), 2u);
    EXPECT_FALSE(clone_opt_value(nullptr).has_value());
}

} // namespace
} // namespace ormelis
