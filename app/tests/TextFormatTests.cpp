#include "app/src/Support/TextFormat.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(TextFormatTests, FillsPlaceholders) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Convert to %@", {std::string("Lightroom")}, "Convert to Lightroom"},
        {"%d of %d", {std::int64_t(3), std::int64_t(10)}, "3 of 10"},
        {"%2$@ before %1$@", {std::string("a"), std::string("b")}, "b before a"},
        {"%1$@ and %1$@ again", {std::string("x")}, "x and x again"},
        {"100%% done", {}, "100% done"},
        {"%@%%", {std::string("50")}, "50%"},
        {"no placeholder", {}, "no placeholder"},
        // An argument is copied as it is: its own placeholders are never expanded.
        {"Catalog %@ (%d)",
         {std::string("My %@ %d %1$@ %%"), std::int64_t(-7)},
         "Catalog My %@ %d %1$@ %% (-7)"},
    };
    for (const auto& c : cases) {
        auto result = formatText(c.format, c.arguments);
        ASSERT_TRUE(result.has_value()) << c.format << ": " << result.error().reason;
        EXPECT_EQ(*result, c.expected) << c.format;
    }
}

TEST(TextFormatTests, RefusesMismatchedArguments) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
    };
    const std::vector<Case> cases = {
        {"%@ and %@", {std::string("one")}},                 // too few
        {"%@", {std::string("one"), std::string("two")}},    // too many
        {"%d", {std::string("text")}},                       // a text for a number
        {"%@", {std::int64_t(1)}},                           // a number for a text
        {"%1$@ %2$d", {std::string("a"), std::string("b")}}, // numbered, wrong type
        {"%2$@", {std::string("a"), std::string("b")}},      // argument 1 unused
        {"%1$@ %@", {std::string("a"), std::string("b")}},   // mixed forms
        {"%1$@ %1$d", {std::string("a")}},                   // one argument, two types
        {"%s", {std::string("a")}},                          // unknown placeholder
        {"50%", {}},                                         // a lone percent
        {"%3", {}},                                          // unfinished
    };
    for (const auto& c : cases)
        EXPECT_FALSE(formatText(c.format, c.arguments).has_value()) << c.format;
}

TEST(TextFormatTests, ACountedFormMayLeaveTheCountOut) {
    struct Case {
        std::int64_t count;
        const char* one;
        const char* other;
        const char* expected;
    };
    const Case cases[] = {
        {1, "Show the item", "Show the %d items", "Show the item"},
        {3, "Show the item", "Show the %d items", "Show the 3 items"},
        {1, "%d photo", "%d photos", "1 photo"},
        {0, "%d photo", "%d photos", "0 photos"},
        // A form that cannot be filled at all says the count alone.
        {2, "%d photo", "%@ photos", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countedText("TextFormatTests.NoSuchKey", c.count, c.one, c.other), c.expected)
            << c.expected;
}
